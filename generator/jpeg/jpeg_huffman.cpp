#include "jpeg/jpeg_huffman.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <queue>
#include <string>

#include "jpeg/jpeg_recode.h"

namespace generate_font_previews {

namespace {

// Longest code the merging can produce before the length limit is applied: the counts of a
// single picture are far below the Fibonacci number that a deeper tree would need.
constexpr int MAX_TREE_DEPTH = 64;

}  // namespace

HuffmanTable symbol_code_table(bool dc) {
  HuffmanTable t;
  // Every DC category (0-11) as a 4-bit code; every AC byte but 0xFF as an 8-bit code, so
  // that no code is all ones.
  const int length = dc ? 4 : 8;
  const int symbols = dc ? 12 : 255;
  t.bits[static_cast<std::size_t>(length)] = static_cast<std::uint8_t>(symbols);
  for (int s = 0; s < symbols; ++s) t.values.push_back(static_cast<std::uint8_t>(s));
  return t;
}

HuffmanTable optimal_huffman_table(const std::array<std::uint32_t, 256>& counts) {
  // Symbol 256 is reserved with a count of one. Being among the rarest it ends up with one
  // of the longest codes, and its removal afterwards leaves no code made of ones only.
  constexpr int RESERVED = 256;
  std::array<std::uint64_t, 257> freq{};
  std::copy(counts.begin(), counts.end(), freq.begin());
  freq[RESERVED] = 1;
  std::array<int, 257> code_size{};
  std::array<int, 257> next_in_tree{};  // links the symbols of one subtree
  next_in_tree.fill(-1);

  // Repeatedly merge the two rarest subtrees. Among equal counts the higher symbol number
  // is taken first; the merged subtree is known by the first one's symbol.
  struct Node {
    std::uint64_t freq;
    int symbol;
  };
  const auto rarer_last = [](const Node& a, const Node& b) {
    return a.freq != b.freq ? a.freq > b.freq : a.symbol < b.symbol;
  };
  std::priority_queue<Node, std::vector<Node>, decltype(rarer_last)> heap(rarer_last);
  for (int s = 0; s <= RESERVED; ++s) {
    if (freq[static_cast<std::size_t>(s)] != 0) heap.push({freq[static_cast<std::size_t>(s)], s});
  }
  while (heap.size() > 1) {
    const Node c1 = heap.top();
    heap.pop();
    const Node c2 = heap.top();
    heap.pop();
    heap.push({c1.freq + c2.freq, c1.symbol});
    int s = c1.symbol;
    for (;;) {
      ++code_size[static_cast<std::size_t>(s)];
      if (next_in_tree[static_cast<std::size_t>(s)] < 0) break;
      s = next_in_tree[static_cast<std::size_t>(s)];
    }
    next_in_tree[static_cast<std::size_t>(s)] = c2.symbol;
    for (s = c2.symbol; s >= 0; s = next_in_tree[static_cast<std::size_t>(s)]) {
      ++code_size[static_cast<std::size_t>(s)];
    }
  }

  std::array<int, MAX_TREE_DEPTH + 1> bits{};
  for (int s = 0; s <= RESERVED; ++s) {
    const int size = code_size[static_cast<std::size_t>(s)];
    if (size > MAX_TREE_DEPTH) jpeg_recode::recode_failure("Huffman code too long");
    if (size > 0) ++bits[static_cast<std::size_t>(size)];
  }
  // Limit the lengths to 16: a pair of codes at the longest length becomes one code a bit
  // shorter plus, as the two children of a shorter code turned into a prefix, two codes one
  // bit longer than that shorter code.
  for (int len = MAX_TREE_DEPTH; len > 16; --len) {
    while (bits[static_cast<std::size_t>(len)] > 0) {
      int j = len - 2;
      while (bits[static_cast<std::size_t>(j)] == 0) --j;
      bits[static_cast<std::size_t>(len)] -= 2;
      bits[static_cast<std::size_t>(len - 1)] += 1;
      bits[static_cast<std::size_t>(j + 1)] += 2;
      bits[static_cast<std::size_t>(j)] -= 1;
    }
  }
  // Give up the reserved code: one of the longest.
  int longest = 16;
  while (longest > 0 && bits[static_cast<std::size_t>(longest)] == 0) --longest;
  if (longest > 0) --bits[static_cast<std::size_t>(longest)];

  HuffmanTable table;
  for (int len = 1; len <= 16; ++len) {
    table.bits[static_cast<std::size_t>(len)] =
        static_cast<std::uint8_t>(bits[static_cast<std::size_t>(len)]);
  }
  // The symbols by their unlimited code length, then by value, as the standard's procedure
  // lists them; the limited lengths above are handed out in this order.
  for (int s = 0; s < RESERVED; ++s) {
    if (code_size[static_cast<std::size_t>(s)] > 0)
      table.values.push_back(static_cast<std::uint8_t>(s));
  }
  std::stable_sort(table.values.begin(), table.values.end(),
                   [&](std::uint8_t a, std::uint8_t b) { return code_size[a] < code_size[b]; });
  return table;
}

}  // namespace generate_font_previews
