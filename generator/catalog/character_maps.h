// The character maps of a catalogue's fonts, kept small enough for a hundred thousand of them:
// each distinct map is stored once, as the 256-character pages it touches, and each distinct
// page's bitmap once among all maps (fonts made for one character set share most pages).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace generate_font_previews {

class CharacterMaps {
 public:
  // The number of the map holding exactly these sorted code points; equal maps get one number.
  std::uint32_t add(std::span<const char32_t> code_points);

  std::size_t size() const noexcept { return maps_.size(); }
  std::size_t page_bitmaps() const noexcept { return bitmaps_.size(); }

  // The code points of map n, sorted.
  std::vector<char32_t> code_points(std::uint32_t n) const;

  // The maps as the catalogue page decodes them, both base64: `bitmaps`, 32 bytes for each
  // distinct page (bit c % 8 of byte c % 256 / 8 for character c); `maps`, for each map its
  // number of pages, then for each page the difference of its page number (c / 256) from the
  // last one's and its bitmap's number, each an unsigned LEB128 number.
  struct Encoded {
    std::string bitmaps, maps;
  };
  Encoded encoded() const;

 private:
  using Bitmap = std::array<std::uint64_t, 4>;
  struct Page {
    std::uint32_t number, bitmap;
    friend bool operator==(const Page&, const Page&) = default;
  };
  struct BitmapHash {
    std::size_t operator()(const Bitmap& b) const noexcept;
  };

  std::vector<Bitmap> bitmaps_;
  std::unordered_map<Bitmap, std::uint32_t, BitmapHash> bitmap_numbers_;
  std::vector<std::vector<Page>> maps_;
  std::unordered_multimap<std::size_t, std::uint32_t> map_numbers_;  // by the pages' hash
};

// Bytes as base64 with padding.
std::string base64(std::span<const std::uint8_t> bytes);

}  // namespace generate_font_previews
