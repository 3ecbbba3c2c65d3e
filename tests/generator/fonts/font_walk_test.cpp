// The walk over a made-up tree, where folders reached twice through mount points or junctions
// can be described on any system (Wine cannot make junctions, and bind mounts need privileges).
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "fonts/font_discovery.h"
#include "generate_font_previews.h"

namespace generate_font_previews {
namespace {

// Folders by path, each with its files and sub-folders and, unless left out, its identity.
// Listing the same folder twice fails the test instead of walking for ever.
class MadeUpTree {
 public:
  void folder(const fs::path& dir, std::optional<FolderId> id,
              const std::vector<std::string>& files,
              const std::vector<std::pair<std::string, std::optional<FolderId>>>& sub_folders) {
    ids_[dir] = id;
    auto& listing = listings_[dir];
    for (const std::string& name : files) listing.push_back({dir / name, EntryKind::file, {}});
    for (const auto& [name, sub_id] : sub_folders) {
      listing.push_back({dir / name, EntryKind::folder, sub_id});
    }
  }

  FolderReader reader() {
    return {[this](const fs::path& dir) {
              if (++listed_[dir] > 1) {
                throw std::logic_error("listed again: " + dir.string());
              }
              const auto it = listings_.find(dir);
              return it == listings_.end() ? std::vector<FolderEntry>{} : it->second;
            },
            [this](const fs::path& dir) {
              const auto it = ids_.find(dir);
              return it == ids_.end() ? std::nullopt : it->second;
            }};
  }

  std::map<fs::path, int> listed_;

 private:
  std::map<fs::path, std::vector<FolderEntry>> listings_;
  std::map<fs::path, std::optional<FolderId>> ids_;
};

const fs::path ROOT = "r";
constexpr FolderId ROOT_ID{7, 1}, SUB_ID{7, 2}, ELSEWHERE_ID{9, 1};

TEST(find_font_files, a_junction_back_to_the_root_or_an_ancestor_is_not_searched_again) {
  MadeUpTree tree;
  tree.folder(ROOT, ROOT_ID, {"a.ttf"}, {{"sub", SUB_ID}});
  tree.folder(ROOT / "sub", SUB_ID, {"b.ttf"}, {{"to_root", ROOT_ID}, {"to_sub", SUB_ID}});
  EXPECT_EQ(find_font_files(ROOT, tree.reader()),
            (std::vector<fs::path>{ROOT / "a.ttf", ROOT / "sub" / "b.ttf"}));
}

TEST(find_font_files, a_folder_reached_twice_is_searched_where_the_walk_meets_it_first) {
  MadeUpTree tree;
  // Two junctions to one folder outside the tree: only the first in listing order is searched,
  // and the list is still sorted by path.
  tree.folder(ROOT, ROOT_ID, {}, {{"z_link", ELSEWHERE_ID}, {"a_link", ELSEWHERE_ID}});
  tree.folder(ROOT / "z_link", ELSEWHERE_ID, {"x.otf", "y.ttf"}, {});
  EXPECT_EQ(find_font_files(ROOT, tree.reader()),
            (std::vector<fs::path>{ROOT / "z_link" / "x.otf", ROOT / "z_link" / "y.ttf"}));
  EXPECT_EQ(tree.listed_.count(ROOT / "a_link"), 0u);
}

TEST(find_font_files, a_folder_whose_identity_cannot_be_read_is_still_searched) {
  MadeUpTree tree;
  tree.folder(ROOT, std::nullopt, {}, {{"one", std::nullopt}, {"two", std::nullopt}});
  tree.folder(ROOT / "one", std::nullopt, {"a.ttc"}, {});
  tree.folder(ROOT / "two", std::nullopt, {"b.ttc", "notes.txt"}, {});
  EXPECT_EQ(find_font_files(ROOT, tree.reader()),
            (std::vector<fs::path>{ROOT / "one" / "a.ttc", ROOT / "two" / "b.ttc"}));
}

}  // namespace
}  // namespace generate_font_previews
