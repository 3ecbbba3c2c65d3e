/*
 * Stores character maps without repeats. add splits sorted code points into 256-character pages
 * and numbers each distinct page bitmap once in bitmaps_. It numbers each distinct list of pages
 * once in maps_, found through a hash of its page and bitmap numbers. code_points rebuilds a map
 * from both tables, and encoded serialises them through put_leb128 and base64.
 */
#include "catalog/character_maps.h"

namespace generate_font_previews {

namespace {

// Folds value into seed; used both for bitmap hashing and for the page-list hash in add.
std::size_t mix(std::size_t seed, std::uint64_t value) {
  return seed ^
         (static_cast<std::size_t>(value) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

// Seven bits at a time, lowest first, the high bit set where more follow: 300 becomes 0xAC 0x02.
void put_leb128(std::vector<std::uint8_t>& out, std::uint32_t value) {
  do {
    const auto low = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
    out.push_back(value ? low | 0x80 : low);
  } while (value);
}

}  // namespace

std::size_t CharacterMaps::BitmapHash::operator()(const Bitmap& b) const noexcept {
  std::size_t seed = 0;
  for (std::uint64_t word : b) seed = mix(seed, word);
  return seed;
}

std::uint32_t CharacterMaps::add(std::span<const char32_t> code_points) {
  std::vector<Page> pages;
  std::size_t hash = 0;
  for (std::size_t at = 0; at < code_points.size();) {
    const std::uint32_t number = code_points[at] >> 8;
    Bitmap bits{};
    // Relies on sorted input: a page's code points must be consecutive, or the page is split into
    // several entries.
    for (; at < code_points.size() && code_points[at] >> 8 == number; ++at) {
      const unsigned low = code_points[at] & 0xFF;
      // low >> 6 picks the word and low & 63 the bit: U+4E2D is page 0x4E, low 45, so word 0, bit
      // 45.
      bits[low >> 6] |= std::uint64_t{1} << (low & 63);
    }
    // A known bitmap keeps its number; a new one gets the next index, which push_back then fills.
    const auto [it, added] =
        bitmap_numbers_.try_emplace(bits, static_cast<std::uint32_t>(bitmaps_.size()));
    if (added) bitmaps_.push_back(bits);
    pages.push_back({number, it->second});
    hash = mix(mix(hash, number), it->second);
  }
  const auto [first, last] = map_numbers_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    // Equal hashes are only candidates; the page lists themselves decide.
    if (maps_[it->second] == pages) return it->second;
  }
  const auto number = static_cast<std::uint32_t>(maps_.size());
  maps_.push_back(std::move(pages));
  map_numbers_.emplace(hash, number);
  return number;
}

std::vector<char32_t> CharacterMaps::code_points(std::uint32_t n) const {
  std::vector<char32_t> out;
  // at throws std::out_of_range for a number add never returned.
  for (const Page& page : maps_.at(n)) {
    const Bitmap& bits = bitmaps_[page.bitmap];
    for (unsigned low = 0; low < 256; ++low) {
      if (bits[low >> 6] >> (low & 63) & 1) out.push_back(page.number << 8 | low);
    }
  }
  return out;
}

CharacterMaps::Encoded CharacterMaps::encoded() const {
  std::vector<std::uint8_t> bitmaps;
  bitmaps.reserve(bitmaps_.size() * 32);
  for (const Bitmap& bits : bitmaps_) {
    for (std::uint64_t word : bits) {
      for (int byte = 0; byte < 8; ++byte)
        bitmaps.push_back(static_cast<std::uint8_t>(word >> (8 * byte)));
    }
  }
  std::vector<std::uint8_t> maps;
  for (const std::vector<Page>& pages : maps_) {
    put_leb128(maps, static_cast<std::uint32_t>(pages.size()));
    std::uint32_t last = 0;
    for (const Page& page : pages) {
      // Page numbers are sorted, so differences stay small; the first is measured from 0.
      put_leb128(maps, page.number - last);
      put_leb128(maps, page.bitmap);
      last = page.number;
    }
  }
  return {base64(bitmaps), base64(maps)};
}

std::string base64(std::span<const std::uint8_t> bytes) {
  static constexpr char DIGITS[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    // A last group of 1 or 2 bytes gives 2 or 3 digits padded with "=" to 4.
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - at);
    std::uint32_t v = std::uint32_t{bytes[at]} << 16;
    if (n > 1) v |= std::uint32_t{bytes[at + 1]} << 8;
    if (n > 2) v |= bytes[at + 2];
    out += DIGITS[v >> 18];
    out += DIGITS[(v >> 12) & 63];
    out += n > 1 ? DIGITS[(v >> 6) & 63] : '=';
    out += n > 2 ? DIGITS[v & 63] : '=';
  }
  return out;
}

}  // namespace generate_font_previews
