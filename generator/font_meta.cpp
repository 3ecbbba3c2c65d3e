// Placeholder so that the library links while the naming-metadata reader is being written.
#include "generate_font_previews.h"

namespace generate_font_previews {

FontMeta read_font_meta(const fs::path&, int) { throw PreviewError("not built yet"); }

}  // namespace generate_font_previews
