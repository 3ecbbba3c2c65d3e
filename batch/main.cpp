/*
 * Forwards the process arguments and the standard streams to the batch tool's main.
 */
#include <iostream>

#include "batch_run.h"

int main(int argc, char** argv) {
  return generate_font_previews::main(generate_font_previews::program_arguments(argc, argv),
                                      std::cout, std::cerr);
}
