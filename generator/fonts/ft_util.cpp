#include "fonts/ft_util.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include FT_MULTIPLE_MASTERS_H

#include "budget/page_budget.h"
#include "generate_font_previews.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

// FreeType's face index holds the face in its low 16 bits and the named instance above them.
constexpr int MAX_FACE_INDEX = 0xFFFF;
constexpr int MAX_INSTANCE = 0x7FFF;

// FreeType's stream callback: a read of count bytes at offset, or, with count 0, a seek that
// fails (non-zero) past the end.
unsigned long read_stream(FT_Stream stream, unsigned long offset, unsigned char* out,
                          unsigned long count) {
  if (count == 0) return offset > stream->size ? 1 : 0;
  auto* source = static_cast<FaceStream*>(stream->descriptor.pointer);
  return source->read(offset, out, count);
}

// Opens face `index` (or, with -1, only counts the faces) from the packed bytes or, when source
// is given, through stream over its file; stream must outlive the face.
FT_Error open_raw(FT_Library library, const std::vector<std::uint8_t>& packed, FaceStream* source,
                  FT_StreamRec& stream, FT_Long index, FT_Face* face) {
  if (!source) {
    return FT_New_Memory_Face(library, packed.data(), static_cast<FT_Long>(packed.size()), index,
                              face);
  }
  stream = FT_StreamRec{};
  stream.size = source->file.size();
  stream.descriptor.pointer = source;
  stream.read = read_stream;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = &stream;
  return FT_Open_Face(library, &args, index, face);
}

bool is_packed(const FontFile& file) {
  unsigned char signature[4] = {};
  return file.read_at(0, signature, 4) == 4 &&
         (std::memcmp(signature, "wOFF", 4) == 0 || std::memcmp(signature, "wOF2", 4) == 0);
}

// FreeType 2.12 reads a named instance's coordinates without their sign where a long has 64
// bits (Linux, not Windows): a negative one, such as the slant -10 of an italic, becomes a huge
// positive one, clamped to the axis, and the italic is drawn upright. The instance is set again
// from its coordinates with their sign, as FreeType sets a named instance; where none was read
// wrong, nothing changes.
void restore_coordinate_signs(FT_Face face, int instance) {
  struct Variations {
    FT_Library library;
    FT_MM_Var* held = nullptr;
    ~Variations() { FT_Done_MM_Var(library, held); }
  } owner{face->glyph->library};
  if (FT_Get_MM_Var(face, &owner.held) != 0) return;
  const FT_MM_Var* variations = owner.held;
  if (static_cast<FT_UInt>(instance) > variations->num_namedstyles) return;
  const FT_Var_Named_Style& style = variations->namedstyle[instance - 1];
  std::vector<FT_Fixed> coordinates(style.coords, style.coords + variations->num_axis);
  bool restored = false;
  for (FT_Fixed& c : coordinates) {
    if (static_cast<std::int64_t>(c) > std::numeric_limits<std::int32_t>::max()) {
      c = static_cast<FT_Fixed>(static_cast<std::int32_t>(static_cast<std::uint32_t>(c)));
      restored = true;
    }
  }
  if (restored) {
    FT_Set_Var_Design_Coordinates(face, variations->num_axis, coordinates.data());
  }
}

}  // namespace

std::size_t FaceStream::read(std::uint64_t offset, unsigned char* out, std::size_t count) {
  // Whole tables (the character map, the metrics) are large reads and skip the blocks.
  if (count > BLOCK) return file.read_at(offset, out, count);
  std::size_t done = 0;
  while (done < count) {
    const std::uint64_t at = offset + done;
    const std::uint64_t start = at - at % BLOCK;
    std::size_t b = 0;
    while (b < BLOCKS && !(block_size[b] > 0 && block_at[b] == start)) ++b;
    if (b == BLOCKS) {
      b = next_block;
      next_block = (next_block + 1) % BLOCKS;
      block_at[b] = start;
      block_size[b] = file.read_at(start, blocks.get() + b * BLOCK, BLOCK);
    }
    if (at >= start + block_size[b]) break;  // the end of the file, or a failed read
    const std::size_t n = std::min<std::size_t>(count - done, start + block_size[b] - at);
    std::memcpy(out + done, blocks.get() + b * BLOCK + (at - start), n);
    done += n;
  }
  return done;
}

FontFace open_face(FT_Library library, const std::filesystem::path& path, int index, int instance) {
  FontFace font;
  FontFile file(path);
  if (index < 0) {
    throw PreviewError(path_text(path) + ": face index " + std::to_string(index) + " is not valid");
  }
  if (instance < 0 || instance > MAX_INSTANCE) {
    throw PreviewError(path_text(path) + ": named instance " + std::to_string(instance) +
                       " is not valid");
  }
  // FreeType unpacks a packed font whole into memory, and with a stream of ours it then never
  // frees its own stream record over the unpacked bytes; such fonts are read from memory.
  if (is_packed(file)) {
    if (file.size() > PageBudget::MAX_TABLE_BYTES) {
      throw PreviewError(path_text(path) + ": the packed font is " +
                         std::to_string(file.size() >> 20) + " MB, more than the " +
                         std::to_string(PageBudget::MAX_TABLE_BYTES >> 20) + " MB a page may hold");
    }
    font.packed = file.read_all(path);
  } else {
    font.stream.reset(new FaceStream{{}, std::move(file)});
  }
  FaceStream* source = font.stream.get();
  FT_StreamRec probe_stream{};
  // FreeType takes the face from the low 16 bits and the named instance from the bits above.
  auto open = [&](FT_Long ft_index, FT_StreamRec& stream, FT_Face* face) {
    return open_raw(library, font.packed, source, stream, ft_index, face);
  };
  // Counts what FreeType finds at ft_index (a negative one only counts), or nothing.
  auto count = [&](FT_Long ft_index, auto&& what) -> std::optional<FT_Long> {
    FT_Face probe = nullptr;
    if (open(ft_index, probe_stream, &probe) != 0) return std::nullopt;
    const FtFace counted(probe);
    return what(*probe);
  };
  auto outside_faces = [&] {
    const auto faces = count(-1, [](const FT_FaceRec& f) { return f.num_faces; });
    if (faces && index >= *faces) {
      throw PreviewError(path_text(path) + ": face index " + std::to_string(index) +
                         " is outside the font's " + std::to_string(*faces) + " face(s)");
    }
  };
  if (index > MAX_FACE_INDEX) {
    outside_faces();
    throw PreviewError(path_text(path) + ": face index " + std::to_string(index) + " is not valid");
  }
  FT_Face raw = nullptr;
  const FT_Error error = open(static_cast<FT_Long>(instance) << 16 | index,
                              source ? source->stream : probe_stream, &raw);
  font.face.reset(raw);
  if (error == FT_Err_Invalid_Argument && (index > 0 || instance > 0)) {
    // FreeType says only "invalid argument" for an index beyond the faces or the instances.
    outside_faces();
    const auto instances = count(index, [](const FT_FaceRec& f) { return f.style_flags >> 16; });
    if (instance > 0 && instances) {
      throw PreviewError(path_text(path) + ": face " + std::to_string(index) +
                         " has no named instance " + std::to_string(instance) + " (it has " +
                         std::to_string(*instances) + ")");
    }
  }
  if (error) {
    throw PreviewError(path_text(path) + ": cannot be read as a font (" + ft_error_text(error) +
                       ")");
  }
  if (instance > 0) restore_coordinate_signs(font.face.get(), instance);
  return font;
}

}  // namespace generate_font_previews
