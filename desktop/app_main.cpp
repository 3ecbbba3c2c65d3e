#include "font_preview_gui.h"
#include "generate_font_previews.h"

int main(int argc, char** argv) {
  const int status = font_preview_gui::main(argc, argv);
  // A job's worker thread may still be drawing a page when the window closes. End the process
  // now, without waiting for it and without running static destructors under its feet.
  generate_font_previews::end_process(status);
}
