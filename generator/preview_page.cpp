// Placeholder so that the library links while the page renderer is being written.
#include "generate_font_previews.h"

namespace generate_font_previews {

void render_preview(const fs::path&, const fs::path&, int) { throw PreviewError("not built yet"); }

}  // namespace generate_font_previews
