// The optimal Huffman recoder, and its phases: reading the headers, unstuffing the scan,
// counting its symbols and rewriting the file. Each phase takes what the one before gives and
// fails with a PreviewError on input it cannot take, so each can be read, tested and fuzzed
// alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "jpeg/jpeg_huffman.h"

namespace generate_font_previews {

// Rewrites a baseline sequential JPEG of one interleaved scan, 1x1 sampling and no restart
// markers (what the plain encoder writes) with Huffman tables optimal for its own symbols.
// Every other byte of the file is kept; the coefficients are untouched.
std::vector<unsigned char> recode_with_optimal_tables(std::span<const unsigned char> jpg);

}  // namespace generate_font_previews

namespace generate_font_previews::jpeg_recode {

// Throws the recoder's PreviewError.
[[noreturn]] void recode_failure(const char* what);

// A marker segment: from the marker's 0xFF byte up to the end of its payload.
struct Segment {
  std::size_t start = 0, end = 0;
  int marker = 0;
  std::vector<int> tables;  // for DHT: class << 4 | id of each table, in order
};

struct ScanLayout {
  int width = 0, height = 0;
  int components = 0;
  std::array<int, 4> dc_slot{}, ac_slot{};  // per scan component: class << 4 | id
};

// What the segments between the start of the file and the start of its scan say.
struct Headers {
  std::vector<Segment> segments;
  std::array<HuffmanTable, 32> tables;  // by class << 4 | id, as last defined
  std::array<bool, 32> defined{};
  std::array<bool, 32> symbol_coded{};  // the table is symbol_code_table's
  ScanLayout scan;
  std::size_t data_start = 0;  // the scan's first entropy-coded byte
};

// Reads and checks the segments of a baseline JPEG of one interleaved scan, 1x1 sampling and no
// restart markers, up to its start of scan.
Headers read_headers(std::span<const unsigned char> jpg);

// Zero bytes that follow the unstuffed data, so that the decoder may load without checking.
inline constexpr std::size_t READER_SLACK = 512;

struct UnstuffedScan {
  std::size_t size = 0;  // bytes of entropy-coded data, without the slack
  std::size_t end = 0;   // where the data ends in the file: its first marker
};

// Copies the entropy-coded data from data_start up to the first marker into data, without the
// zero bytes stuffed after 0xFF bytes, and adds READER_SLACK zero bytes.
UnstuffedScan unstuff_scan(std::span<const unsigned char> jpg, std::size_t data_start,
                           std::vector<std::uint8_t>& data);

// Symbol counts by table slot << 8 | symbol.
using SymbolCounts = std::array<std::uint32_t, 32 * 256>;

// Decodes every block of the scan in data (size bytes followed by READER_SLACK zeros): adds
// each symbol to counts and keeps it, with its extra bits, in symbols. Returns how many symbols
// were kept. A scan that ends early, runs past a block or holds symbols no baseline scan has
// fails.
std::size_t count_symbols(const Headers& headers, const std::vector<std::uint8_t>& data,
                          std::size_t size, std::vector<std::uint32_t>& symbols,
                          SymbolCounts& counts);

// The file again: its segments with the tables the scan uses replaced by ones optimal for the
// counts, the symbols coded with them, then everything from data_end on.
std::vector<unsigned char> rewrite(std::span<const unsigned char> jpg, const Headers& headers,
                                   const SymbolCounts& counts,
                                   std::span<const std::uint32_t> symbols, std::size_t data_end);

}  // namespace generate_font_previews::jpeg_recode
