// Optimal Huffman tables for baseline JPEG, and recoding a finished file with them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace generate_font_previews {

// A table as a DHT segment holds it: how many codes of each length 1..16, then the symbols
// in order of code length.
struct HuffmanTable {
  std::array<std::uint8_t, 17> bits{};  // bits[n] = number of codes n bits long; bits[0] unused
  std::vector<std::uint8_t> values;
};

// The optimal code lengths for the symbol counts, in the form the JPEG standard's procedure
// builds them: no code of all one bits, no code longer than 16 bits, and symbols of equal
// length in ascending order. Symbols with a count of 0 get no code.
HuffmanTable optimal_huffman_table(const std::array<std::uint32_t, 256>& counts);

// Tables under which a code is the symbol itself: 4-bit DC categories, 8-bit AC run/size
// bytes. Wasteful as a file's tables, but a scan written with them reads back without any
// table lookup, which makes it the cheapest input for recode_with_optimal_tables.
HuffmanTable symbol_code_table(bool dc);

}  // namespace generate_font_previews
