// How the catalogue links to pictures, fonts and folders: relative URLs that survive a copied or
// moved folder, and file URLs only where no relative one leads.
#pragma once

#include <filesystem>
#include <string>

namespace generate_font_previews {

// A relative path as a URL: its components joined by "/", every byte of them but letters,
// digits and "-._~" percent-encoded, so that "#", "?", "%", ":" and spaces stay in the name.
std::string relative_url(const std::filesystem::path& rel);

// The file or folder `target` as a URL relative to the folder `from`, each name compared as the
// system compares names: "../in/a%20b.ttf", "" for the folder itself. Where no relative URL
// leads there (another drive), an absolute file URL: "file:///D:/fonts/a.ttf". Both paths are
// absolute.
std::string link_from(const std::filesystem::path& from, const std::filesystem::path& target);

}  // namespace generate_font_previews
