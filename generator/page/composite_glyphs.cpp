#include "page/composite_glyphs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include FT_FONT_FORMATS_H

#include "generate_font_previews.h"

namespace generate_font_previews {

namespace {

// Counting stops here: whatever lies beyond is too many.
constexpr std::int64_t PAST_MAX_COMPONENTS = CompositeGlyphs::MAX_COMPONENTS + 1;

std::int64_t add_components(std::int64_t a, std::int64_t b) {
  return std::min(a + b, PAST_MAX_COMPONENTS);
}

}  // namespace

CompositeGlyphs::CompositeGlyphs(FT_Face face)
    : face_(face), truetype_(std::strcmp(FT_Get_Font_Format(face), "TrueType") == 0) {}

std::int64_t CompositeGlyphs::components(unsigned glyph, std::string_view file_text) {
  if (!truetype_) return 0;
  const auto known = known_.find(glyph);
  const Shape shape = known != known_.end() ? known->second : walk(glyph);
  if (shape.depth > MAX_DEPTH) {
    throw PreviewError(std::string(file_text) + ": glyph " + std::to_string(glyph) +
                       " is a composite nested " + std::to_string(shape.depth) +
                       " levels deep, more than the " + std::to_string(MAX_DEPTH) +
                       " that can be drawn");
  }
  if (shape.expansion > MAX_COMPONENTS) {
    throw PreviewError(std::string(file_text) + ": glyph " + std::to_string(glyph) +
                       " is a composite of more than " + std::to_string(MAX_COMPONENTS) +
                       " components, too many to draw");
  }
  return shape.expansion;
}

bool CompositeGlyphs::read_parts(unsigned glyph, std::vector<unsigned>& parts) {
  parts.clear();
  // Unscaled and without its components, a composite comes back as its list of parts. A glyph
  // FreeType cannot read counts as simple here; loading it fails later with FreeType's reason.
  if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_RECURSE | FT_LOAD_NO_SCALE) != 0) return false;
  const FT_GlyphSlot slot = face_->glyph;
  if (slot->format != FT_GLYPH_FORMAT_COMPOSITE) return false;
  for (FT_UInt i = 0; i < slot->num_subglyphs; ++i) {
    FT_Int index = 0;
    FT_UInt flags = 0;
    FT_Int x = 0, y = 0;
    FT_Matrix transform{};
    if (FT_Get_SubGlyph_Info(slot, i, &index, &flags, &x, &y, &transform) == 0) {
      parts.push_back(static_cast<unsigned>(index));
    }
  }
  return true;
}

CompositeGlyphs::Shape CompositeGlyphs::walk(unsigned root) {
  // Depth first, with a stack of our own. A part still on the stack closes a cycle, which adds
  // nothing here: FreeType refuses every glyph that leads to one as soon as it meets it, after
  // no more work than was counted on the way.
  struct Frame {
    unsigned glyph;
    std::vector<unsigned> parts;
    std::size_t next = 0;
    Shape shape{1, 0};
  };
  std::vector<Frame> stack;
  std::vector<unsigned> parts;
  if (!read_parts(root, parts)) return known_[root] = {0, 0};
  // Every reference on the stack is a distinct use of a component within the root, so their
  // number alone may already say that the root expands to too many.
  std::int64_t held = static_cast<std::int64_t>(parts.size());
  stack.push_back({root, std::move(parts)});
  const auto too_many = [&] { return known_[root] = {1, PAST_MAX_COMPONENTS}; };
  if (held > MAX_COMPONENTS) return too_many();
  for (;;) {
    Frame& top = stack.back();
    if (top.next == top.parts.size()) {
      const Shape done = known_[top.glyph] = top.shape;
      held -= static_cast<std::int64_t>(top.parts.size());
      stack.pop_back();
      if (stack.empty()) return done;
      Frame& parent = stack.back();
      parent.shape.depth = std::max(parent.shape.depth, done.depth + 1);
      parent.shape.expansion = add_components(parent.shape.expansion, done.expansion);
      if (parent.shape.expansion > MAX_COMPONENTS) return too_many();
      continue;
    }
    const unsigned part = top.parts[top.next++];
    top.shape.expansion = add_components(top.shape.expansion, 1);
    if (top.shape.expansion > MAX_COMPONENTS) return too_many();
    if (const auto known = known_.find(part); known != known_.end()) {
      top.shape.depth = std::max(top.shape.depth, known->second.depth + 1);
      top.shape.expansion = add_components(top.shape.expansion, known->second.expansion);
      if (top.shape.expansion > MAX_COMPONENTS) return too_many();
      continue;
    }
    if (std::any_of(stack.begin(), stack.end(), [&](const Frame& f) { return f.glyph == part; })) {
      continue;
    }
    if (!read_parts(part, parts)) {
      known_[part] = {0, 0};
      continue;
    }
    if (stack.size() == static_cast<std::size_t>(MAX_DEPTH)) {
      // Too deep already; only the depth to report is left to find. It is kept for each glyph
      // on the stack that is too deep whatever else it holds, so that another way into the
      // same chain costs nothing.
      const int depth = static_cast<int>(stack.size()) + depth_along_first_parts(part);
      for (std::size_t i = 0; i < stack.size(); ++i) {
        const int from_here = depth - static_cast<int>(i);
        if (from_here > MAX_DEPTH) known_[stack[i].glyph] = {from_here, 0};
      }
      return known_[root];
    }
    held += static_cast<std::int64_t>(parts.size());
    if (held > MAX_COMPONENTS) return too_many();
    stack.push_back({part, std::move(parts)});
  }
}

int CompositeGlyphs::depth_along_first_parts(unsigned glyph) {
  // Each glyph is read once: one met again closes a cycle, where FreeType stops.
  std::unordered_set<unsigned> seen;
  std::vector<unsigned> path;
  std::vector<unsigned> parts;
  int below = 0;
  while (seen.insert(glyph).second) {
    if (const auto known = known_.find(glyph); known != known_.end()) {
      below = known->second.depth;
      break;
    }
    if (!read_parts(glyph, parts) || parts.empty()) break;
    path.push_back(glyph);
    glyph = parts.front();
  }
  const int depth = static_cast<int>(path.size()) + below;
  // Lower bounds, kept only where they are too deep whatever else the glyph holds.
  for (std::size_t i = 0; i < path.size(); ++i) {
    const int from_here = depth - static_cast<int>(i);
    if (from_here > MAX_DEPTH) known_[path[i]] = {from_here, 0};
  }
  return depth;
}

}  // namespace generate_font_previews
