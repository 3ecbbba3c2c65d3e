// FreeType glue shared by the name reader and the page renderer: readable error texts, status
// checks that throw, and faces that own the file or bytes they are read from.
#pragma once

#include <ft2build.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include FT_FREETYPE_H
#include FT_SYSTEM_H

#include "budget/ft_library.h"
#include "c_handles.h"
#include "platform/font_file.h"

namespace generate_font_previews {

// An open file FreeType reads from by offset. FreeType reads a file in many small pieces close
// to each other (dictionaries, index entries, one glyph's outline), so the last few 4 KiB blocks
// read stay at hand for as long as the face is open.
struct FaceStream {
  static constexpr std::size_t BLOCK = 4096;
  static constexpr std::size_t BLOCKS = 8;

  FT_StreamRec stream{};
  FontFile file;
  std::unique_ptr<unsigned char[]> blocks{new unsigned char[BLOCK * BLOCKS]};
  std::array<std::uint64_t, BLOCKS> block_at{};
  std::array<std::size_t, BLOCKS> block_size{};  // 0: not read
  std::size_t next_block = 0;

  // Reads count bytes at offset, as many as the file has; returns how many.
  std::size_t read(std::uint64_t offset, unsigned char* out, std::size_t count);
};

// A face with what it reads from: a packed font's whole file, or a stream over the open file.
// Both are declared before the face, which reads from them, so that it is destroyed first.
struct FontFace {
  std::vector<std::uint8_t> packed;
  std::unique_ptr<FaceStream> stream;
  FtFace face;
};

// Opens face `index` of the font file at path, read through a stream. A file that is not a
// font, or an index beyond a collection's faces, is a PreviewError naming the file. Mapping the
// file instead costs, for every page, page-table updates for each part touched and, on
// unmapping, flushing the address caches of every processor running the process; with several
// threads drawing pages that cost most of what the threads gained. Reading copies only what
// FreeType asks for (for a 20 MB CJK collection, a few hundred kilobytes). A packed font (WOFF,
// WOFF2), which FreeType unpacks whole, is read whole into memory first, within what a page may
// hold. A named instance (1 for the first the face lists, 0 for the face's default) beyond the
// face's named instances is a PreviewError too.
FontFace open_face(FT_Library library, const std::filesystem::path& path, int index,
                   int instance = 0);

}  // namespace generate_font_previews
