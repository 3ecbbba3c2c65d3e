/*
 * Tests three readers of a font's name records. searchable_names gathers the search terms,
 * chinese_family_name picks a family name written in hanzi, and pinyin_of turns hanzi into
 * toneless syllables. Windows records come from the sfnt_writer helper, and Macintosh Roman ones
 * are built by hand.
 */
#include "names/search_names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sfnt_writer.h"

namespace gfp = generate_font_previews;
using test_fonts::windows_name;
using testing::ElementsAre;

namespace {

// Windows language IDs of the sfnt name table.
constexpr std::uint16_t EN_US = 0x0409, ZH_CN = 0x0804, ZH_TW = 0x0404, ZH_HK = 0x0C04, JA = 0x0411;

// In the name table, platform 1 with encoding 0 is Macintosh Roman.
gfp::NameRecord mac_roman(std::uint16_t language, std::uint16_t name_id, std::string text) {
  return {1, 0, language, name_id, std::move(text)};
}

}  // namespace

TEST(searchable_names, holds_every_language_of_the_searched_ids_once) {
  const std::vector<gfp::NameRecord> records = {
      windows_name(EN_US, 1, u"LXGW WenKai"),
      windows_name(EN_US, 2, u"Bold"),
      windows_name(EN_US, 4, u"LXGW WenKai Bold"),
      windows_name(EN_US, 5, u"Version 1.0"),      // not a name
      windows_name(EN_US, 6, u"LXGWWenKai-Bold"),  // not searched
      windows_name(ZH_CN, 1, u"霞鹜文楷"),
      windows_name(ZH_TW, 1, u"霞鶩文楷"),
      windows_name(ZH_HK, 1, u"霞鶩文楷"),  // the same text again
      windows_name(JA, 16, u"IPA明朝"),
      windows_name(JA, 17, u"Regular"),
      windows_name(EN_US, 17, u"regular"),  // differs only in case
      mac_roman(0, 4, "LXGW WenKai Bold"),
      windows_name(ZH_CN, 4, u"  "),  // nothing after trimming
  };
  // Names keep the order they first appear in. IDs 5 and 6 drop out, as do the Hong Kong copy,
  // "regular" after "Regular" since case is ignored, the Mac copy of the full name and the blank
  // Chinese name.
  EXPECT_THAT(gfp::searchable_names(records),
              ElementsAre("LXGW WenKai", "Bold", "LXGW WenKai Bold", "霞鹜文楷", "霞鶩文楷",
                          "IPA明朝", "Regular"));
}

TEST(chinese_family_name, prefers_simplified_and_typographic_names_written_in_hanzi) {
  struct Case {
    const char* label;
    std::vector<gfp::NameRecord> records;
    std::optional<std::string> want;
  };
  // A Chinese-language record counts only when its text holds hanzi, and Japanese is not a Chinese
  // language, so those cases give nullopt.
  const Case cases[] = {
      {"Simplified before Traditional, whatever the order",
       {windows_name(EN_US, 1, u"AR PL UMing"), windows_name(ZH_TW, 1, u"文鼎ＰＬ細上海宋"),
        windows_name(ZH_CN, 1, u"文鼎ＰＬ细上海宋")},
       "文鼎ＰＬ细上海宋"},
      {"typographic family before legacy",
       {windows_name(ZH_CN, 1, u"霞鹜文楷 Bold"), windows_name(ZH_CN, 16, u"霞鹜文楷")},
       "霞鹜文楷"},
      {"Hong Kong when that is all",
       {windows_name(EN_US, 1, u"X"), windows_name(ZH_HK, 1, u"香港字")},
       "香港字"},
      {"a Chinese record in Latin letters is no Chinese name",
       {windows_name(ZH_CN, 1, u"Noto Sans"), windows_name(ZH_TW, 1, u"思源黑體")},
       "思源黑體"},
      {"Japanese names are not Chinese", {windows_name(JA, 1, u"IPA明朝")}, std::nullopt},
      {"none", {windows_name(EN_US, 1, u"DejaVu Sans")}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(gfp::chinese_family_name(c.records), c.want);
  }
}

TEST(pinyin_of, reads_hanzi_as_whole_toneless_syllables) {
  struct Case {
    std::string text, want;
  };
  // Characters that are not hanzi are not read but split the hanzi into words, so the full-width
  // ＰＬ yields "wending xishanghaisong". Text without hanzi, or ill-formed UTF-8, yields "".
  const Case cases[] = {
      {"霞鹜文楷", "xiawuwenkai"},
      {"霞鶩文楷", "xiawuwenkai"},  // Traditional reads the same
      {"文鼎ＰＬ细上海宋", "wending xishanghaisong"},
      {"LXGW 文楷 Bold 黑体", "wenkai heiti"},
      {"女", "nv"},  // ü as v
      {"𠀀", "he"},  // beyond the BMP
      {"DejaVu Sans", ""},
      {"\xff\xfe", ""},  // ill-formed UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(gfp::pinyin_of(c.text), c.want);
  }
}
