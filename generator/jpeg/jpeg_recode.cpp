#include "jpeg/jpeg_recode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "budget/page_memory.h"
#include "generate_font_previews.h"
#include "platform/per_thread.h"

namespace generate_font_previews::jpeg_recode {

void recode_failure(const char* what) {
  throw PreviewError(std::string("cannot optimise JPEG tables: ") + what);
}

namespace {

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

// A decoder for one table. The first LOOKAHEAD bits of the input index a table that
// answers every code at most that long, together with the symbol's extra bits where those
// fit in the lookahead too; longer codes take the search through the canonical code's
// limits, length by length.
constexpr unsigned LOOKAHEAD = 11;

// A symbol as the recoder keeps it: symbol in bits 0-7, table (class << 4 | id) in bits
// 8-12, its extra bits from bit 13. How many extra bits there are follows from the symbol.
constexpr unsigned ENTRY_EXTRA_SHIFT = 13;
constexpr std::uint32_t ENTRY_SYMBOL_MASK = 0x1FFF;  // table and symbol
// Table numbers 8 + component stand for a blank block of that component: a DC difference
// of 0 and an immediate end of block.
constexpr std::uint32_t BLANK_BLOCK_SLOT = 8;

struct Decoder {
  // The symbol's entry without its extra bits in bits 0-12, the number of extra bits in
  // bits 13-16, the code length in bits 17-21, code length plus extra bits in bits 22-26
  // when they fit the lookahead (else 0); all zero for a code longer than the lookahead.
  std::array<std::uint32_t, 1u << LOOKAHEAD> fast{};
  std::array<std::int32_t, 17> max_code{};     // largest code of each length, or -1
  std::array<std::int32_t, 17> first_index{};  // values[] index of the first such code
  std::array<std::int32_t, 17> first_code{};
  std::array<std::uint32_t, 256> entry_of_value{};  // the entry of values[i]
  bool present = false;
};

// A baseline scan's symbols: DC categories 0-11; AC run/size with sizes 1-10, end of
// block (0x00) and a run of sixteen zeros (0xF0).
bool usable_symbol(bool dc, unsigned symbol) {
  if (dc) return symbol <= 11;
  const unsigned size = symbol & 0x0F;
  return size != 0 ? size <= 10 : symbol == 0x00 || symbol == 0xF0;
}

void make_decoder(Decoder& d, const HuffmanTable& table, unsigned slot) {
  d = Decoder{};
  d.present = true;
  const bool dc = (slot >> 4) == 0;
  std::int32_t code = 0;
  std::int32_t index = 0;
  for (unsigned len = 1; len <= 16; ++len) {
    const int n = table.bits[len];
    if (code + n > (1 << len)) recode_failure("Huffman table is over-subscribed");
    d.first_index[len] = index;
    d.first_code[len] = code;
    d.max_code[len] = n > 0 ? code + n - 1 : -1;
    for (int i = 0; i < n; ++i) {
      const unsigned symbol = table.values[static_cast<std::size_t>(index + i)];
      if (!usable_symbol(dc, symbol)) recode_failure("Huffman table with an invalid symbol");
      const unsigned size = dc ? symbol : symbol & 0x0F;
      const std::uint32_t entry = size << 13 | slot << 8 | symbol;
      d.entry_of_value[static_cast<std::size_t>(index + i)] = entry;
      if (len > LOOKAHEAD) continue;
      const unsigned total = len + size <= LOOKAHEAD ? len + size : 0;
      const unsigned shift = LOOKAHEAD - len;
      const std::size_t from = static_cast<std::size_t>(code + i) << shift;
      std::fill_n(d.fast.begin() + static_cast<long>(from), std::size_t{1} << shift,
                  entry | len << 17 | total << 22);
    }
    code = (code + n) << 1;
    index += n;
  }
}

std::uint64_t to_big_endian(std::uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(w);
  return w;
}

// Reads the entropy-coded data with the stuffed zero bytes already removed; the data must be
// followed by READER_SLACK readable bytes (zeros), so that loading never checks the end.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size) : start_(data), next_(data), size_(size) {}

  // Tops the accumulator up to at least 56 bits with one unaligned load.
  void refill() {
    std::uint64_t word;
    std::memcpy(&word, next_, 8);
    acc_ |= to_big_endian(word) >> count_;
    next_ += (63 - count_) >> 3;
    count_ |= 56;
  }
  // The next n bits (n <= 32, available after a refill).
  std::uint32_t peek(unsigned n) const {
    return n == 0 ? 0 : static_cast<std::uint32_t>(acc_ >> (64 - n));
  }
  void skip(unsigned n) {
    acc_ <<= n;
    count_ -= n;
  }
  // Whether the loads have gone well into the slack: the caller stops there, before a
  // load could leave the buffer.
  bool near_end() const { return next_ > start_ + size_ + 8; }
  // Whether more bits were taken than the data holds.
  bool overrun() const { return static_cast<std::size_t>(next_ - start_) * 8 - count_ > size_ * 8; }

 private:
  const std::uint8_t* start_;
  const std::uint8_t* next_;
  std::size_t size_;
  std::uint64_t acc_ = 0;
  unsigned count_ = 0;
};

// Takes the next symbol and its extra bits; the reader holds at least 27 bits.
inline std::uint32_t decode_entry(const Decoder& d, BitReader& in) {
  const std::uint32_t look = in.peek(LOOKAHEAD);
  const std::uint32_t fast = d.fast[look];
  const std::uint32_t total = fast >> 22;
  if (total != 0) [[likely]] {
    const std::uint32_t size = fast >> 13 & 0x0F;
    in.skip(total);
    const std::uint32_t extra = look >> (LOOKAHEAD - total) & ((1u << size) - 1);
    return (fast & ENTRY_SYMBOL_MASK) | extra << ENTRY_EXTRA_SHIFT;
  }
  std::uint32_t entry = fast & 0x1FFFF;
  unsigned len = fast >> 17 & 0x1F;
  if (len == 0) {
    const std::uint32_t bits16 = in.peek(16);
    len = LOOKAHEAD + 1;
    std::int32_t code = static_cast<std::int32_t>(bits16 >> (16 - len));
    while (code > d.max_code[len]) {
      ++len;
      if (len > 16) recode_failure("invalid Huffman code in the scan");
      code = static_cast<std::int32_t>(bits16 >> (16 - len));
    }
    entry =
        d.entry_of_value[static_cast<std::size_t>(d.first_index[len] + code - d.first_code[len])];
  }
  in.skip(len);
  const unsigned size = entry >> 13 & 0x0F;
  const std::uint32_t extra = in.peek(size);
  in.skip(size);
  return (entry & ENTRY_SYMBOL_MASK) | extra << ENTRY_EXTRA_SHIFT;
}

// Writes bits most significant first, without the zero bytes that must follow 0xFF bytes
// (append_stuffed adds them). Every put stores eight bytes and moves on by the whole bytes
// among them, so it takes no branch; the buffer needs 8 bytes of room beyond the data.
class BitWriter {
 public:
  // `lead` zero bits come first: room for the last bits of whatever precedes these.
  explicit BitWriter(std::uint8_t* out, unsigned lead = 0) : out_(out), start_(out), count_(lead) {}

  // n is 1 to 32; fewer than 8 bits wait from one put to the next.
  void put(std::uint32_t bits, unsigned n) {
    acc_ = acc_ << n | bits;
    count_ += n;
    const std::uint64_t big_endian = to_big_endian(acc_ << (64 - count_));
    std::memcpy(out_, &big_endian, 8);
    out_ += count_ >> 3;
    count_ &= 7;
  }
  std::uint64_t bits_written() const {
    return static_cast<std::uint64_t>(out_ - start_) * 8 + count_;
  }
  // Writes the last partial byte, its free low bits zero or, when padding the scan's end,
  // ones; returns the number of bytes.
  std::size_t finish(bool pad_with_ones) {
    if (count_ != 0) {
      const unsigned free = 8 - count_;
      put(pad_with_ones ? (1u << free) - 1 : 0, free);
    }
    return static_cast<std::size_t>(out_ - start_);
  }

 private:
  std::uint8_t* out_;
  std::uint8_t* start_;
  std::uint64_t acc_ = 0;
  unsigned count_ = 0;
};

// Appends entropy-coded bytes with a zero byte after each 0xFF byte.
void append_stuffed(std::vector<unsigned char>& out, const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* end = data + size;
  while (data < end) {
    const void* ff = std::memchr(data, 0xFF, static_cast<std::size_t>(end - data));
    const std::uint8_t* stop = ff == nullptr ? end : static_cast<const std::uint8_t*>(ff) + 1;
    out.insert(out.end(), data, stop);
    if (ff != nullptr) out.push_back(0);
    data = stop;
  }
}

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

template <class T>
void grow_to(std::vector<T>& v, std::size_t size) {
  if (v.size() < size) v.resize(size);
}

}  // namespace

Headers read_headers(std::span<const unsigned char> jpg) {
  if (jpg.size() < 4 || jpg[0] != 0xFF || jpg[1] != 0xD8) recode_failure("not a JPEG file");
  Headers h;
  std::array<int, 4> frame_ids{};
  std::size_t i = 2;
  while (h.data_start == 0) {
    if (i + 4 > jpg.size() || jpg[i] != 0xFF) recode_failure("broken marker structure");
    Segment seg;
    seg.start = i;
    seg.marker = jpg[i + 1];
    const std::size_t length = be16(jpg, i + 2);
    seg.end = i + 2 + length;
    if (length < 2 || seg.end > jpg.size()) recode_failure("bad segment length");
    const std::size_t payload = i + 4;
    switch (seg.marker) {
      case 0xC4:
        for (std::size_t p = payload; p < seg.end;) {
          const int slot = jpg[p++];
          if ((slot & 0xEC) != 0) recode_failure("bad Huffman table number");
          const auto s = static_cast<std::size_t>(slot);
          h.tables[s] = parse_table(jpg, p, seg.end);
          const HuffmanTable own = symbol_code_table((slot >> 4) == 0);
          h.symbol_coded[s] = h.tables[s].bits == own.bits && h.tables[s].values == own.values;
          if (!h.symbol_coded[s]) {
            // A table that cannot decode fails here, whether the scan uses it or not.
            Decoder check;
            make_decoder(check, h.tables[s], static_cast<unsigned>(slot));
          }
          h.defined[s] = true;
          seg.tables.push_back(slot);
        }
        break;
      case 0xC0: {
        if (seg.end - payload < 6) recode_failure("short frame header");
        if (jpg[payload] != 8) recode_failure("not 8-bit samples");
        h.scan.height = be16(jpg, payload + 1);
        h.scan.width = be16(jpg, payload + 3);
        h.scan.components = jpg[payload + 5];
        if (h.scan.components < 1 || h.scan.components > 4 ||
            seg.end - payload != 6 + 3u * static_cast<unsigned>(h.scan.components)) {
          recode_failure("bad frame header");
        }
        for (int c = 0; c < h.scan.components; ++c) {
          frame_ids[static_cast<std::size_t>(c)] =
              jpg[payload + 6 + 3 * static_cast<std::size_t>(c)];
          if (jpg[payload + 7 + 3 * static_cast<std::size_t>(c)] != 0x11) {
            recode_failure("subsampled components");
          }
        }
        break;
      }
      case 0xDA: {
        if (seg.end - payload < 4) recode_failure("short scan header");
        const std::size_t ns = jpg[payload];
        if (h.scan.components == 0 || ns != static_cast<std::size_t>(h.scan.components) ||
            seg.end - payload != 4 + 2 * ns) {
          recode_failure("the scan does not hold every component");
        }
        for (std::size_t c = 0; c < ns; ++c) {
          if (jpg[payload + 1 + 2 * c] != frame_ids[c]) recode_failure("scan order");
          const int sel = jpg[payload + 2 + 2 * c];
          h.scan.dc_slot[c] = sel >> 4;
          h.scan.ac_slot[c] = 0x10 | (sel & 0x0F);
          if (!h.defined[static_cast<std::size_t>(h.scan.dc_slot[c])] ||
              !h.defined[static_cast<std::size_t>(h.scan.ac_slot[c])]) {
            recode_failure("the scan uses an undefined Huffman table");
          }
        }
        if (jpg[seg.end - 3] != 0 || jpg[seg.end - 2] != 63 || jpg[seg.end - 1] != 0) {
          recode_failure("not a sequential scan");
        }
        h.data_start = seg.end;
        break;
      }
      case 0xDD:
        if (seg.end - payload < 2 || be16(jpg, payload) != 0) recode_failure("restart markers");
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
    i = seg.end;
    h.segments.push_back(std::move(seg));
  }
  return h;
}

UnstuffedScan unstuff_scan(std::span<const unsigned char> jpg, std::size_t data_start,
                           std::vector<std::uint8_t>& data) {
  grow_to(data, jpg.size() - data_start + READER_SLACK);
  UnstuffedScan scan{0, data_start};
  for (;;) {
    const void* ff = std::memchr(jpg.data() + scan.end, 0xFF, jpg.size() - scan.end);
    const std::size_t at =
        ff == nullptr
            ? jpg.size()
            : static_cast<std::size_t>(static_cast<const unsigned char*>(ff) - jpg.data());
    std::memcpy(data.data() + scan.size, jpg.data() + scan.end, at - scan.end);
    scan.size += at - scan.end;
    if (at + 1 >= jpg.size()) recode_failure("the scan has no end marker");
    if (jpg[at + 1] != 0) {
      scan.end = at;
      break;
    }
    data[scan.size++] = 0xFF;
    scan.end = at + 2;
  }
  std::fill_n(data.begin() + static_cast<long>(scan.size), READER_SLACK, 0);
  return scan;
}

namespace {

constexpr std::size_t MAX_BLOCK_ENTRIES = 64;  // a DC symbol and at most 63 AC symbols

// The scan coded with symbol_code_table's tables: the code is the symbol, so its length is known
// and the extra bits follow it directly.
std::size_t count_symbol_coded(const ScanLayout& scan, std::size_t blocks, BitReader& in,
                               std::vector<std::uint32_t>& symbols, SymbolCounts& counts) {
  std::size_t n = 0;
  bool bad_run = false;
  std::array<std::uint32_t, 4> blank_blocks{};
  for (std::size_t b = 0; b < blocks; ++b) {
    for (int c = 0; c < scan.components; ++c) {
      if (symbols.size() - n < MAX_BLOCK_ENTRIES) symbols.resize(n * 2 + MAX_BLOCK_ENTRIES);
      if (in.near_end()) recode_failure("the scan ends early");
      std::uint32_t* entry = symbols.data() + n;
      const auto ci = static_cast<std::size_t>(c);
      const auto dc_slot = static_cast<std::uint32_t>(scan.dc_slot[ci]) << 8;
      const auto ac_slot = static_cast<std::uint32_t>(scan.ac_slot[ci]) << 8;
      in.refill();
      // A block with the same DC as the one before and no AC coefficient is 12 zero bits
      // (category 0, end of block). Most blocks of a page are such blank paper.
      if (in.peek(12) == 0) {
        in.skip(12);
        ++blank_blocks[ci];
        *entry = (BLANK_BLOCK_SLOT + static_cast<std::uint32_t>(c)) << 8;
        ++n;
        continue;
      }
      // Symbols no baseline scan has (a category above 11, say) are counted like any
      // other and rejected from the counts afterwards.
      const std::uint32_t category = in.peek(4);
      const std::uint32_t dc_extra = in.peek(4 + category) & ((1u << category) - 1);
      in.skip(4 + category);
      std::uint32_t e = dc_extra << ENTRY_EXTRA_SHIFT | dc_slot | category;
      ++counts[e & ENTRY_SYMBOL_MASK];
      *entry++ = e;
      // An AC symbol with its extra bits takes at most 8 + 15 bits, so one refill serves
      // two symbols.
      unsigned k = 1;
      const auto ac_symbol = [&]() {
        const std::uint32_t rs = in.peek(8);
        const std::uint32_t size = rs & 0x0F;
        const std::uint32_t extra = in.peek(8 + size) & ((1u << size) - 1);
        in.skip(8 + size);
        const std::uint32_t ac_entry = extra << ENTRY_EXTRA_SHIFT | ac_slot | rs;
        ++counts[ac_entry & ENTRY_SYMBOL_MASK];
        *entry++ = ac_entry;
        k += (rs >> 4) + 1;  // 0xF0, sixteen zeros, moves on by 16; the end of block by 1
        return rs != 0x00;   // false at the end of block
      };
      for (;;) {
        in.refill();
        if (!ac_symbol() || k >= 64) break;
        if (!ac_symbol() || k >= 64) break;
      }
      bad_run |= k > 64;
      n = static_cast<std::size_t>(entry - symbols.data());
    }
  }
  if (bad_run) recode_failure("zero run past the end of a block");
  for (int c = 0; c < scan.components; ++c) {
    const auto ci = static_cast<std::size_t>(c);
    counts[static_cast<std::size_t>(scan.dc_slot[ci]) << 8] += blank_blocks[ci];
    counts[static_cast<std::size_t>(scan.ac_slot[ci]) << 8] += blank_blocks[ci];
  }
  return n;
}

// The scan coded with any other tables, decoded code by code.
std::size_t count_huffman_coded(const Headers& headers, std::size_t blocks, BitReader& in,
                                std::vector<std::uint32_t>& symbols, SymbolCounts& counts) {
  const ScanLayout& scan = headers.scan;
  // Kept per thread: each decoder's lookup table is 8 kB.
  struct Decoders {
    std::vector<Decoder> tables = std::vector<Decoder>(32);
  };
  std::vector<Decoder>& decoders = per_thread<Decoders>().tables;
  for (int c = 0; c < scan.components; ++c) {
    for (int slot :
         {scan.dc_slot[static_cast<std::size_t>(c)], scan.ac_slot[static_cast<std::size_t>(c)]}) {
      const auto s = static_cast<std::size_t>(slot);
      make_decoder(decoders[s], headers.tables[s], static_cast<unsigned>(slot));
    }
  }
  std::size_t n = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    for (int c = 0; c < scan.components; ++c) {
      if (symbols.size() - n < MAX_BLOCK_ENTRIES) symbols.resize(n * 2 + MAX_BLOCK_ENTRIES);
      if (in.near_end()) recode_failure("the scan ends early");
      std::uint32_t* entry = symbols.data() + n;
      const auto ci = static_cast<std::size_t>(c);
      const Decoder& dc = decoders[static_cast<std::size_t>(scan.dc_slot[ci])];
      const Decoder& ac = decoders[static_cast<std::size_t>(scan.ac_slot[ci])];
      in.refill();
      std::uint32_t e = decode_entry(dc, in);
      ++counts[e & ENTRY_SYMBOL_MASK];
      *entry++ = e;
      for (unsigned k = 1; k < 64;) {
        in.refill();
        e = decode_entry(ac, in);
        ++counts[e & ENTRY_SYMBOL_MASK];
        *entry++ = e;
        const unsigned rs = e & 0xFF;
        if (rs == 0x00) break;  // end of block
        k += (rs >> 4) + 1;     // a run of sixteen zeros (0xF0) moves on by 16
        if (k > 64) recode_failure("zero run past the end of a block");
      }
      n = static_cast<std::size_t>(entry - symbols.data());
    }
  }
  return n;
}

}  // namespace

std::size_t count_symbols(const Headers& headers, const std::vector<std::uint8_t>& data,
                          std::size_t size, std::vector<std::uint32_t>& symbols,
                          SymbolCounts& counts) {
  if (data.size() < size + READER_SLACK) recode_failure("the scan's data lacks its slack");
  const ScanLayout& scan = headers.scan;
  const std::size_t blocks = static_cast<std::size_t>((scan.width + 7) / 8) *
                             static_cast<std::size_t>((scan.height + 7) / 8);
  const std::size_t coded_blocks = blocks * static_cast<std::size_t>(scan.components);
  // Every block takes at least two bits (a DC code and an end of block), so a frame larger
  // than its data is refused before anything is set aside for its blocks.
  if (coded_blocks > size * 4) recode_failure("the scan ends early");
  grow_to(symbols, std::max(size / 2, coded_blocks) + MAX_BLOCK_ENTRIES);
  BitReader in(data.data(), size);
  bool all_symbol_coded = true;
  for (int c = 0; c < scan.components; ++c) {
    const auto ci = static_cast<std::size_t>(c);
    all_symbol_coded = all_symbol_coded &&
                       headers.symbol_coded[static_cast<std::size_t>(scan.dc_slot[ci])] &&
                       headers.symbol_coded[static_cast<std::size_t>(scan.ac_slot[ci])];
  }
  const std::size_t n = all_symbol_coded
                            ? count_symbol_coded(scan, blocks, in, symbols, counts)
                            : count_huffman_coded(headers, blocks, in, symbols, counts);
  if (in.overrun()) recode_failure("the scan ends early");

  for (int c = 0; c < scan.components; ++c) {
    const auto ci = static_cast<std::size_t>(c);
    for (unsigned symbol = 0; symbol < 256; ++symbol) {
      const auto dc = static_cast<std::size_t>(scan.dc_slot[ci]);
      const auto ac = static_cast<std::size_t>(scan.ac_slot[ci]);
      if ((counts[dc << 8 | symbol] != 0 && !usable_symbol(true, symbol)) ||
          (counts[ac << 8 | symbol] != 0 && !usable_symbol(false, symbol))) {
        recode_failure("invalid symbol in the scan");
      }
    }
  }
  return n;
}

namespace {

// Where the recoded scan's bytes are, before the zero bytes after 0xFF bytes are stuffed in.
struct CodedScan {
  const std::uint8_t* first;
  std::size_t first_size;
  const std::uint8_t* second;
  std::size_t second_size;
};

// Codes the symbols by the flat table code_of (see rewrite) into scratch.
CodedScan code_scan(std::span<const std::uint32_t> symbols,
                    const std::vector<std::uint64_t>& code_of, std::vector<std::uint8_t>& scratch) {
  const std::size_t n = symbols.size();
  // Two halves of the symbols are coded side by side, into two places: each half's coding
  // is one long chain of dependent steps, and two chains keep the processor twice as busy.
  // The first half's length in bits, known from the code lengths, tells the second where
  // in its first byte to start.
  const std::size_t half = n / 2;
  std::uint64_t first_bits = 0;
  for (std::size_t k = 0; k < half; ++k)
    first_bits += code_of[symbols[k] & ENTRY_SYMBOL_MASK] & 0x3F;
  const std::size_t second_at = first_bits / 8 + 16;  // past the first half's 8-byte stores
  // Each entry codes to at most 32 bits.
  grow_to(scratch, second_at + (n - half) * 4 + 16);
  BitWriter first(scratch.data());
  BitWriter second(scratch.data() + second_at, static_cast<unsigned>(first_bits % 8));
  const auto put = [&](BitWriter& out, std::uint32_t e) {
    const std::uint64_t code = code_of[e & ENTRY_SYMBOL_MASK];
    out.put(static_cast<std::uint32_t>(code >> 6) | e >> ENTRY_EXTRA_SHIFT,
            static_cast<unsigned>(code & 0x3F));
  };
  for (std::size_t k = 0; k < half; ++k) {
    put(first, symbols[k]);
    put(second, symbols[half + k]);
  }
  if (n % 2 != 0) put(second, symbols[n - 1]);
  if (first.bits_written() != first_bits) recode_failure("internal length mismatch");
  std::size_t first_size = first.finish(false);
  const std::size_t second_size = second.finish(true);
  std::uint8_t* second_data = scratch.data() + second_at;
  if (first_bits % 8 != 0) {
    // The byte where the halves meet holds the end of one and the start of the other.
    second_data[0] |= scratch[first_size - 1];
    --first_size;
  }

  return {scratch.data(), first_size, second_data, second_size};
}

}  // namespace

std::vector<unsigned char> rewrite(std::span<const unsigned char> jpg, const Headers& headers,
                                   const SymbolCounts& counts,
                                   std::span<const std::uint32_t> symbols, std::size_t data_end) {
  const ScanLayout& scan = headers.scan;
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
    std::array<std::uint32_t, 256> slot_counts;
    std::copy_n(counts.begin() + static_cast<long>(s * 256), 256, slot_counts.begin());
    tables[s] = optimal_huffman_table(slot_counts);
    codes[s] = canonical_codes(tables[s]);
  }

  // A table the scan does not use (libjpeg writes none) keeps its definition.
  const auto table_for = [&](int slot) -> const HuffmanTable& {
    const auto s = static_cast<std::size_t>(slot);
    return used[s] ? tables[s] : headers.tables[s];
  };

  // Working memory is kept per thread, like the symbols': fresh pages for each page would cost
  // more in page faults than the coding itself.
  struct RewriteBuffers {
    std::vector<std::uint64_t> code_of;  // only used tables' rows are read
    std::vector<std::uint8_t> scratch;
  };
  RewriteBuffers& buffers = per_thread<RewriteBuffers>();
  std::vector<std::uint64_t>& code_of = buffers.code_of;
  // One flat table for the rewrite, by slot << 8 | symbol: the code shifted to make room
  // for the symbol's extra bits, << 6, | code length plus extra bits. A blank block's entry
  // gives its two codes in one.
  grow_to(code_of, 32 * 256);
  for (std::size_t slot = 0; slot < 32; ++slot) {
    if (!used[slot]) continue;
    for (unsigned sym = 0; sym < 256; ++sym) {
      const unsigned size = slot < 16 ? sym : sym & 0x0F;
      if (size > 15) continue;  // counts were checked: never in the scan
      code_of[slot << 8 | sym] = static_cast<std::uint64_t>(codes[slot].code[sym]) << size << 6 |
                                 (codes[slot].length[sym] + size);
    }
  }
  for (int c = 0; c < scan.components; ++c) {
    const auto ci = static_cast<std::size_t>(c);
    const Codes& dc = codes[static_cast<std::size_t>(scan.dc_slot[ci])];
    const Codes& ac = codes[static_cast<std::size_t>(scan.ac_slot[ci])];
    const std::uint64_t both = static_cast<std::uint64_t>(dc.code[0]) << ac.length[0] | ac.code[0];
    code_of[(BLANK_BLOCK_SLOT + ci) << 8] = both << 6 | (dc.length[0] + ac.length[0]);
  }
  const CodedScan coded = code_scan(symbols, code_of, buffers.scratch);

  // Assemble: the segments as they were, tables replaced, then the recoded scan.
  const std::span<const unsigned char> tail = jpg.subspan(data_end);  // EOI and anything after
  std::size_t header_size = 0;
  for (const Segment& seg : headers.segments) {
    header_size += seg.end - seg.start + 17 * seg.tables.size();
  }
  std::vector<unsigned char> result = take_page_buffer(PageBuffer::jpeg_file);
  result.reserve(header_size + coded.first_size + coded.second_size + coded.second_size / 64 +
                 tail.size());
  result.insert(result.end(), jpg.begin(),
                jpg.begin() + static_cast<long>(headers.segments[0].start));
  for (const Segment& seg : headers.segments) {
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
  append_stuffed(result, coded.first, coded.first_size);
  append_stuffed(result, coded.second, coded.second_size);
  result.insert(result.end(), tail.begin(), tail.end());
  return result;
}

}  // namespace generate_font_previews::jpeg_recode

namespace generate_font_previews {

std::vector<unsigned char> recode_with_optimal_tables(std::span<const unsigned char> jpg) {
  using namespace jpeg_recode;
  const Headers headers = read_headers(jpg);
  // Working memory is kept per thread: fresh pages for each page's megabyte of symbols would
  // cost more in page faults than the recoding itself.
  struct ScanBuffers {
    std::vector<std::uint8_t> data;
    std::vector<std::uint32_t> symbols;
  };
  auto& [data, symbols] = per_thread<ScanBuffers>();
  const UnstuffedScan scan = unstuff_scan(jpg, headers.data_start, data);
  SymbolCounts counts{};
  const std::size_t n = count_symbols(headers, data, scan.size, symbols, counts);
  return rewrite(jpg, headers, counts, std::span<const std::uint32_t>(symbols.data(), n), scan.end);
}

}  // namespace generate_font_previews
