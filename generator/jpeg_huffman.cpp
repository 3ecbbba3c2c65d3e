#include "jpeg_huffman.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <queue>
#include <string>

#include "generate_font_previews.h"

namespace generate_font_previews {

namespace {

[[noreturn]] void recode_failure(const char* what) {
  throw PreviewError(std::string("cannot optimise JPEG tables: ") + what);
}

// Longest code the merging can produce before the length limit is applied: the counts of a
// single picture are far below the Fibonacci number that a deeper tree would need.
constexpr int MAX_TREE_DEPTH = 64;

// ---------------------------------------------------------------------------------------
// Codes from a table: the canonical assignment, shortest codes first, counting upwards.

struct Codes {
  std::array<std::uint16_t, 256> code{};
  std::array<std::uint8_t, 256> length{};  // 0: the symbol has no code
};

Codes canonical_codes(const HuffmanTable& table) {
  Codes codes;
  unsigned code = 0;
  std::size_t k = 0;
  for (int len = 1; len <= 16; ++len) {
    for (int i = 0; i < table.bits[static_cast<std::size_t>(len)]; ++i, ++k) {
      if (k >= table.values.size()) recode_failure("Huffman table lists too few symbols");
      const std::uint8_t symbol = table.values[k];
      codes.code[symbol] = static_cast<std::uint16_t>(code++);
      codes.length[symbol] = static_cast<std::uint8_t>(len);
    }
    if (code > (1u << len)) recode_failure("Huffman table is over-subscribed");
    code <<= 1;
  }
  return codes;
}

// A decoder for one table: the first LOOKAHEAD bits of the input index a table that gives
// the symbol and code length of every code at most that long; longer codes take the
// length-by-length search of the canonical code's limits.
constexpr int LOOKAHEAD = 10;

struct Decoder {
  std::array<std::uint16_t, 1u << LOOKAHEAD> fast{};  // length << 8 | symbol; 0: longer code
  std::array<std::int32_t, 18> max_code{};            // largest code of each length, or -1
  std::array<std::int32_t, 17> first_index{};         // values[] index of the first such code
  std::array<std::int32_t, 17> first_code{};
  std::vector<std::uint8_t> values;
  bool present = false;
};

Decoder make_decoder(const HuffmanTable& table) {
  Decoder d;
  d.present = true;
  d.values = table.values;
  std::int32_t code = 0;
  std::int32_t index = 0;
  for (int len = 1; len <= 16; ++len) {
    const int n = table.bits[static_cast<std::size_t>(len)];
    d.first_index[static_cast<std::size_t>(len)] = index;
    d.first_code[static_cast<std::size_t>(len)] = code;
    d.max_code[static_cast<std::size_t>(len)] = n > 0 ? code + n - 1 : -1;
    if (len <= LOOKAHEAD) {
      for (int i = 0; i < n; ++i) {
        const int shift = LOOKAHEAD - len;
        const std::uint16_t entry = static_cast<std::uint16_t>(
            len << 8 | table.values[static_cast<std::size_t>(index + i)]);
        const std::size_t from = static_cast<std::size_t>(code + i) << shift;
        std::fill_n(d.fast.begin() + static_cast<long>(from), std::size_t{1} << shift, entry);
      }
    }
    code = (code + n) << 1;
    index += n;
  }
  d.max_code[17] = 0x7FFFFFFF;  // guarantees the search ends; a code found there is invalid
  return d;
}

// Reads the entropy-coded data with the stuffed zero bytes already removed.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size) : data_(data), end_(data + size) {}

  std::uint32_t peek(int n) {
    if (count_ < n) refill();
    return static_cast<std::uint32_t>(acc_ >> (64 - n));
  }
  void skip(int n) {
    acc_ <<= n;
    count_ -= n;
  }
  // Whether the reader has run past the data into the zero padding after it.
  bool overrun() const { return past_end_ > 0 && static_cast<int>(past_end_ * 8) > count_; }

 private:
  void refill() {
    while (count_ <= 56) {
      std::uint64_t byte = 0;
      if (data_ < end_) {
        byte = *data_++;
      } else {
        ++past_end_;
      }
      acc_ |= byte << (56 - count_);
      count_ += 8;
    }
  }

  const std::uint8_t* data_;
  const std::uint8_t* end_;
  std::uint64_t acc_ = 0;
  int count_ = 0;
  std::size_t past_end_ = 0;
};

int decode_symbol(const Decoder& d, BitReader& in) {
  const std::uint32_t look = in.peek(LOOKAHEAD);
  const std::uint16_t entry = d.fast[look];
  if (entry != 0) {
    in.skip(entry >> 8);
    return entry & 0xFF;
  }
  const std::uint32_t bits16 = in.peek(16);
  int len = LOOKAHEAD + 1;
  std::int32_t code = static_cast<std::int32_t>(bits16 >> (16 - len));
  while (code > d.max_code[static_cast<std::size_t>(len)]) {
    ++len;
    if (len > 16) recode_failure("invalid Huffman code in the scan");
    code = static_cast<std::int32_t>(bits16 >> (16 - len));
  }
  in.skip(len);
  const std::int32_t k = d.first_index[static_cast<std::size_t>(len)] + code -
                         d.first_code[static_cast<std::size_t>(len)];
  return d.values[static_cast<std::size_t>(k)];
}

// Writes bits most significant first, a zero byte after every 0xFF byte.
class BitWriter {
 public:
  explicit BitWriter(std::uint8_t* out) : out_(out), start_(out) {}

  // n is at most 27, so the 64-bit accumulator never holds more than 58 pending bits.
  void put(std::uint32_t bits, int n) {
    acc_ = acc_ << n | bits;
    count_ += n;
    if (count_ >= 32) flush();
  }
  // Pads the last byte with one bits and writes everything out.
  std::size_t finish() {
    if (count_ % 8 != 0) {
      const int pad = 8 - count_ % 8;
      acc_ = acc_ << pad | ((1u << pad) - 1);
      count_ += pad;
    }
    flush();
    return static_cast<std::size_t>(out_ - start_);
  }

 private:
  void flush() {
    while (count_ >= 8) {
      count_ -= 8;
      const std::uint8_t b = static_cast<std::uint8_t>(acc_ >> count_);
      *out_++ = b;
      if (b == 0xFF) *out_++ = 0;
    }
  }

  std::uint8_t* out_;
  std::uint8_t* start_;
  std::uint64_t acc_ = 0;
  int count_ = 0;
};

// ---------------------------------------------------------------------------------------
// The file's structure.

struct Segment {
  std::size_t start = 0, end = 0;  // the marker's 0xFF byte up to the end of its payload
  int marker = 0;
  std::vector<int> tables;  // for DHT: class << 4 | id of each table, in order
};

struct ScanLayout {
  int width = 0, height = 0;
  int components = 0;
  std::array<int, 4> dc_slot{}, ac_slot{};  // per scan component: class << 4 | id
};

std::uint16_t be16(std::span<const unsigned char> b, std::size_t i) {
  return static_cast<std::uint16_t>(b[i] << 8 | b[i + 1]);
}

HuffmanTable parse_table(std::span<const unsigned char> jpg, std::size_t& i, std::size_t end) {
  HuffmanTable t;
  if (i + 16 > end) recode_failure("short DHT segment");
  std::size_t total = 0;
  for (int len = 1; len <= 16; ++len) {
    t.bits[static_cast<std::size_t>(len)] = jpg[i + static_cast<std::size_t>(len) - 1];
    total += t.bits[static_cast<std::size_t>(len)];
  }
  i += 16;
  if (total > 256 || i + total > end) recode_failure("short DHT segment");
  t.values.assign(jpg.begin() + static_cast<long>(i), jpg.begin() + static_cast<long>(i + total));
  i += total;
  return t;
}

}  // namespace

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
    if (size > MAX_TREE_DEPTH) recode_failure("Huffman code too long");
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
  // Symbols by their unlimited code length, then by value: the limiting above moved whole
  // counts between lengths, so this order hands the shortest codes to the commonest symbols.
  for (int len = 1; len <= MAX_TREE_DEPTH; ++len) {
    for (int s = 0; s < RESERVED; ++s) {
      if (code_size[static_cast<std::size_t>(s)] == len) {
        table.values.push_back(static_cast<std::uint8_t>(s));
      }
    }
  }
  return table;
}

std::vector<unsigned char> recode_with_optimal_tables(std::span<const unsigned char> jpg) {
  if (jpg.size() < 4 || jpg[0] != 0xFF || jpg[1] != 0xD8) recode_failure("not a JPEG file");

  // Walk the marker segments up to the start of scan.
  std::vector<Segment> segments;
  std::array<Decoder, 32> decoders{};  // index: class << 4 | id
  std::array<HuffmanTable, 32> original;
  ScanLayout scan;
  std::array<int, 4> frame_ids{};
  std::size_t i = 2;
  std::size_t data_start = 0;
  for (;;) {
    if (i + 4 > jpg.size() || jpg[i] != 0xFF) recode_failure("broken marker structure");
    Segment seg;
    seg.start = i;
    seg.marker = jpg[i + 1];
    seg.end = i + 2 + be16(jpg, i + 2);
    if (seg.end > jpg.size()) recode_failure("segment runs past the end of the file");
    const std::size_t payload = i + 4;
    switch (seg.marker) {
      case 0xC4:
        for (std::size_t p = payload; p < seg.end;) {
          const int slot = jpg[p++];
          if ((slot & 0xEC) != 0) recode_failure("bad Huffman table number");
          original[static_cast<std::size_t>(slot)] = parse_table(jpg, p, seg.end);
          decoders[static_cast<std::size_t>(slot)] =
              make_decoder(original[static_cast<std::size_t>(slot)]);
          seg.tables.push_back(slot);
        }
        break;
      case 0xC0: {
        if (seg.end - payload < 6) recode_failure("short frame header");
        if (jpg[payload] != 8) recode_failure("not 8-bit samples");
        scan.height = be16(jpg, payload + 1);
        scan.width = be16(jpg, payload + 3);
        scan.components = jpg[payload + 5];
        if (scan.components < 1 || scan.components > 4 ||
            seg.end - payload != 6 + 3u * static_cast<unsigned>(scan.components)) {
          recode_failure("bad frame header");
        }
        for (int c = 0; c < scan.components; ++c) {
          frame_ids[static_cast<std::size_t>(c)] =
              jpg[payload + 6 + 3 * static_cast<std::size_t>(c)];
          if (jpg[payload + 7 + 3 * static_cast<std::size_t>(c)] != 0x11) {
            recode_failure("subsampled components");
          }
        }
        break;
      }
      case 0xDA: {
        const std::size_t ns = jpg[payload];
        if (scan.components == 0 || ns != static_cast<std::size_t>(scan.components) ||
            seg.end - payload != 4 + 2 * ns) {
          recode_failure("the scan does not hold every component");
        }
        for (std::size_t c = 0; c < ns; ++c) {
          if (jpg[payload + 1 + 2 * c] != frame_ids[c]) recode_failure("scan order");
          const int sel = jpg[payload + 2 + 2 * c];
          scan.dc_slot[c] = sel >> 4;
          scan.ac_slot[c] = 0x10 | (sel & 0x0F);
          if (!decoders[static_cast<std::size_t>(scan.dc_slot[c])].present ||
              !decoders[static_cast<std::size_t>(scan.ac_slot[c])].present) {
            recode_failure("the scan uses an undefined Huffman table");
          }
        }
        if (jpg[seg.end - 3] != 0 || jpg[seg.end - 2] != 63 || jpg[seg.end - 1] != 0) {
          recode_failure("not a sequential scan");
        }
        data_start = seg.end;
        break;
      }
      case 0xDD:
        if (be16(jpg, payload) != 0) recode_failure("restart markers");
        break;
      case 0xC1:
      case 0xC2:
      case 0xC3:
      case 0xC9:
      case 0xCA:
      case 0xCB:
        recode_failure("not a baseline JPEG");
      default:
        break;
    }
    segments.push_back(std::move(seg));
    if (data_start != 0) break;
    i = segments.back().end;
  }

  // The entropy-coded data runs up to the first marker; take the stuffed zeros out.
  std::vector<std::uint8_t> data;
  data.reserve(jpg.size() - data_start);
  std::size_t data_end = data_start;
  for (;;) {
    const void* ff = std::memchr(jpg.data() + data_end, 0xFF, jpg.size() - data_end);
    const std::size_t at =
        ff == nullptr
            ? jpg.size()
            : static_cast<std::size_t>(static_cast<const unsigned char*>(ff) - jpg.data());
    data.insert(data.end(), jpg.begin() + static_cast<long>(data_end),
                jpg.begin() + static_cast<long>(at));
    if (at + 1 >= jpg.size()) recode_failure("the scan has no end marker");
    if (jpg[at + 1] != 0) {
      data_end = at;
      break;
    }
    data.push_back(0xFF);
    data_end = at + 2;
  }
  const std::span<const unsigned char> tail = jpg.subspan(data_end);  // EOI and anything after

  // Decode every symbol once: count it, and keep it with its extra bits for the rewrite.
  // An entry holds the symbol in bits 0-7, the table (class << 4 | id) in bits 8-12, the
  // count of extra bits in bits 13-16 and the extra bits themselves from bit 17.
  const std::size_t blocks = static_cast<std::size_t>((scan.width + 7) / 8) *
                             static_cast<std::size_t>((scan.height + 7) / 8);
  std::vector<std::uint32_t> symbols;
  symbols.reserve(blocks * static_cast<std::size_t>(scan.components) * 3 + data.size());
  std::array<std::array<std::uint32_t, 256>, 32> counts{};
  BitReader in(data.data(), data.size());
  for (std::size_t b = 0; b < blocks; ++b) {
    for (int c = 0; c < scan.components; ++c) {
      const std::uint32_t dc_slot =
          static_cast<std::uint32_t>(scan.dc_slot[static_cast<std::size_t>(c)]);
      const Decoder& dc = decoders[dc_slot];
      const int category = decode_symbol(dc, in);
      if (category > 11) recode_failure("DC difference out of range");
      const std::uint32_t extra = category ? in.peek(category) : 0;
      in.skip(category);
      ++counts[dc_slot][static_cast<std::size_t>(category)];
      symbols.push_back(extra << 17 | static_cast<std::uint32_t>(category) << 13 | dc_slot << 8 |
                        static_cast<std::uint32_t>(category));

      const std::uint32_t ac_slot =
          static_cast<std::uint32_t>(scan.ac_slot[static_cast<std::size_t>(c)]);
      const Decoder& ac = decoders[ac_slot];
      for (int k = 1; k < 64;) {
        const int rs = decode_symbol(ac, in);
        const int size = rs & 0x0F;
        ++counts[ac_slot][static_cast<std::size_t>(rs)];
        if (size == 0) {
          if (rs == 0x00) {  // end of block
            symbols.push_back(ac_slot << 8);
            break;
          }
          if (rs != 0xF0) recode_failure("invalid AC symbol");
          k += 16;
          if (k > 64) recode_failure("zero run past the end of a block");
          symbols.push_back(ac_slot << 8 | 0xF0);
          continue;
        }
        if (size > 10) recode_failure("AC coefficient out of range");
        k += (rs >> 4) + 1;
        if (k > 64) recode_failure("zero run past the end of a block");
        const std::uint32_t bits = in.peek(size);
        in.skip(size);
        symbols.push_back(bits << 17 | static_cast<std::uint32_t>(size) << 13 | ac_slot << 8 |
                          static_cast<std::uint32_t>(rs));
      }
      if (in.overrun()) recode_failure("the scan ends early");
    }
  }

  // Optimal tables for the slots the scan uses, and their codes.
  std::array<HuffmanTable, 32> tables;
  std::array<Codes, 32> codes;
  std::array<bool, 32> used{};
  for (int c = 0; c < scan.components; ++c) {
    used[static_cast<std::size_t>(scan.dc_slot[static_cast<std::size_t>(c)])] = true;
    used[static_cast<std::size_t>(scan.ac_slot[static_cast<std::size_t>(c)])] = true;
  }
  for (std::size_t s = 0; s < 32; ++s) {
    if (!used[s]) continue;
    tables[s] = optimal_huffman_table(counts[s]);
    codes[s] = canonical_codes(tables[s]);
  }

  // A table the scan does not use (libjpeg writes none) keeps its definition.
  const auto table_for = [&](int slot) -> const HuffmanTable& {
    const auto s = static_cast<std::size_t>(slot);
    return used[s] ? tables[s] : original[s];
  };

  // Assemble: the segments as they were, tables replaced, then the recoded scan.
  std::size_t header_size = 0;
  for (const Segment& seg : segments) header_size += seg.end - seg.start + 17 * seg.tables.size();
  // Each symbol takes at most 16 + 11 bits; stuffing can at most double the bytes.
  const std::size_t data_bound = symbols.size() * 8 + 16;
  std::unique_ptr<std::uint8_t[]> scratch(new std::uint8_t[data_bound]);
  BitWriter out(scratch.get());
  for (const std::uint32_t e : symbols) {
    const std::uint32_t slot = e >> 8 & 0x1F;
    const std::uint32_t symbol = e & 0xFF;
    const int extra_size = static_cast<int>(e >> 13 & 0x0F);
    const int len = codes[slot].length[symbol];
    out.put(static_cast<std::uint32_t>(codes[slot].code[symbol]) << extra_size | e >> 17,
            len + extra_size);
  }
  const std::size_t data_size = out.finish();

  std::vector<unsigned char> result;
  result.reserve(header_size + data_size + tail.size());
  result.insert(result.end(), jpg.begin(), jpg.begin() + static_cast<long>(segments[0].start));
  for (const Segment& seg : segments) {
    if (seg.marker != 0xC4) {
      result.insert(result.end(), jpg.begin() + static_cast<long>(seg.start),
                    jpg.begin() + static_cast<long>(seg.end));
      continue;
    }
    std::size_t length = 2;
    for (int slot : seg.tables) {
      length += 17 + table_for(slot).values.size();
    }
    result.insert(result.end(), {0xFF, 0xC4, static_cast<unsigned char>(length >> 8),
                                 static_cast<unsigned char>(length & 0xFF)});
    for (int slot : seg.tables) {
      result.push_back(static_cast<unsigned char>(slot));
      const HuffmanTable& t = table_for(slot);
      result.insert(result.end(), t.bits.begin() + 1, t.bits.end());
      result.insert(result.end(), t.values.begin(), t.values.end());
    }
  }
  result.insert(result.end(), scratch.get(), scratch.get() + data_size);
  result.insert(result.end(), tail.begin(), tail.end());
  return result;
}

}  // namespace generate_font_previews
