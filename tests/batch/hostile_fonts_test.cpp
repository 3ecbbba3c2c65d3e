// Fonts that are hostile from the start, or turn hostile between the listing and their turn: each
// gets its failure line, and the run goes on to draw the rest.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "batch_run.h"
#include "face_fonts.h"
#include "generate_font_previews.h"
#include "small_fonts.h"
#include "test_platform.h"
#include "test_support.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

std::vector<test_fonts::CharRange> all_to(std::uint16_t glyph) { return {{0x20, 0x10FFFF, glyph}}; }

// How much of each packed font is left when its turn comes.
const std::map<std::string, std::size_t> WOFF_CUT_TO = {
    {"w1.woff", 12}, {"w2.woff", 200}, {"w3.woff", 3000}, {"w4.woff", 30000}};

struct HostileRun {
  std::string out;
  gfp::BatchCounts counts;
  bool has_pipe;
};

HostileRun run_hostile_batch(const test_support::TempFolder& dir, int jobs) {
  const fs::path in = dir / "in";
  fs::create_directories(in);
  test_fonts::write_sfnt(
      in / "chain-5000.ttf",
      test_fonts::truetype_font(test_fonts::composite_chain(5000), all_to(5001)));
  test_fonts::write_sfnt(
      in / "chain-20000.ttf",
      test_fonts::truetype_font(test_fonts::composite_chain(20000), all_to(20001)));
  fs::copy_file(test_support::DEJAVU_SANS, in / "pipe.ttf");
  const test_fonts::Bytes woff =
      test_fonts::woff_bytes(test_fonts::read_sfnt(test_support::DEJAVU_SANS));
  for (const auto& [name, size] : WOFF_CUT_TO) {
    test_fonts::write_bytes(in / name, woff);
    EXPECT_LT(size, woff.size());
  }
  fs::copy_file(test_support::DEJAVU_SANS, in / "z-real.ttf");
  // Listed as they are now; the folder walk collects only the font extensions.
  std::vector<fs::path> fonts = gfp::iter_font_files(in);
  for (const auto& [name, size] : WOFF_CUT_TO) fonts.push_back(in / name);

  std::optional<test_tool::ScopedFifo> pipe;
  const auto render = [&](const fs::path& font, const gfp::FacePage&, const fs::path& out) {
    const std::string name = font.filename().string();
    if (name == "pipe.ttf") {
      fs::remove(font);
      pipe.emplace(font);
    } else if (WOFF_CUT_TO.count(name)) {
      fs::resize_file(font, WOFF_CUT_TO.at(name));
    }
    gfp::render_preview(font, out);
  };
  std::ostringstream out, err;
  const gfp::BatchCounts counts =
      gfp::run_batch(fonts, in, dir / "out", false, jobs, out, err, gfp::PagesFn(), render).counts;
  return {out.str(), counts, pipe && pipe->made()};
}

}  // namespace

TEST(run_batch, hostile_fonts_each_end_with_a_failure_line_and_the_run_goes_on) {
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    const test_support::TempFolder dir("hostile_batch");
    const HostileRun run = run_hostile_batch(dir, jobs);
    const std::string n = std::to_string(3 + WOFF_CUT_TO.size() + 1);
    EXPECT_THAT(run.out,
                HasSubstr("[1/" + n + "] 失败 chain-20000.ttf: " +
                          gfp::path_text(dir / "in" / "chain-20000.ttf") +
                          ": glyph 20001 is a composite nested 20000 levels deep, more than the "
                          "100 that can be drawn\n"));
    EXPECT_THAT(run.out, HasSubstr("[2/" + n + "] 失败 chain-5000.ttf: "));
    if (run.has_pipe) {
      EXPECT_THAT(run.out,
                  HasSubstr("[3/" + n + "] 失败 pipe.ttf: cannot read " +
                            gfp::path_text(dir / "in" / "pipe.ttf") + ": not a regular file\n"));
    }
    EXPECT_THAT(run.out, HasSubstr("[4/" + n + "] 完成 z-real.ttf -> z-real.JPG\n"));
    int line = 5;
    for (const auto& [name, size] : WOFF_CUT_TO) {
      EXPECT_THAT(run.out, HasSubstr("[" + std::to_string(line++) + "/" + n + "] 失败 " + name +
                                     ": " + gfp::path_text(dir / "in" / name) + ": "));
    }
    EXPECT_EQ(run.counts.ok, run.has_pipe ? 1u : 2u);
    EXPECT_EQ(run.counts.ok + run.counts.failed, 3 + WOFF_CUT_TO.size() + 1);
    // Nothing but the real font's page was written, and no temporary file stayed.
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "out")) {
      written.push_back(entry.path().filename().string());
    }
    std::vector<std::string> want = {"z-real.JPG"};
    if (!run.has_pipe) want.insert(want.begin(), "pipe.JPG");  // no pipes in this file system
    EXPECT_THAT(written, ::testing::UnorderedElementsAreArray(want));
  }
}

// The pictures beyond a font's own go the same way: a collection's deep face and a colour glyph
// whose layer is a deep chain fail with their lines, in the whole program with its own threads,
// and the collection's sound face is drawn.
TEST(run_batch, deep_composites_in_faces_and_colour_layers_fail_with_their_lines) {
  const test_support::TempFolder t("hostile_faces");
  const test_fonts::SfntTables faces[] = {
      test_fonts::square_font(u"Mixed", u"Mixed A"),
      test_fonts::truetype_font(test_fonts::composite_chain(20000), all_to(20001))};
  test_fonts::write_collection(t.file("in/mixed.ttc"), faces);
  test_fonts::write_sfnt(t.file("in/layer.ttf"), test_fonts::chained_layer_font(20000));
  const std::string deep =
      ": glyph 20001 is a composite nested 20000 levels deep, more than the 100 that can be drawn";
  const test_tool::ToolRun r =
      test_tool::run_tool({"in", "-o", "out", "--all-faces", "--force", "-j", "2"}, t.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("[1/2] 失败 layer.ttf: " +
                               gfp::path_text(t.path() / "in" / "layer.ttf") + deep + "\n"));
  EXPECT_THAT(r.out, HasSubstr("[2/2] 完成 mixed.ttc -> mixed.JPG\n"));
  EXPECT_THAT(r.out, HasSubstr("[2/2] 失败 mixed.ttc#1: " +
                               gfp::path_text(t.path() / "in" / "mixed.ttc") + deep + "\n"));
}
