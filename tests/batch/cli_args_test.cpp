/*
 * Checks parse_args and the help formatter. Each test passes argument lists through the local
 * parse helper, which runs the parser at a fixed width of 78 columns with a default of 6 jobs and
 * captures what it prints. The tests then compare the parsed fields, the exit status and the exact
 * text. USAGE and HELP hold the expected output at that width. A normal parse prints nothing, help
 * goes to standard output with EXIT_OK, and usage errors go to standard error after the usage text
 * with EXIT_USAGE.
 */
#include "cli_args.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace gfp = generate_font_previews;

namespace {

// USAGE and HELP below are wrapped at this width, so changing it changes every expected text in
// the file.
constexpr int WIDTH = 78;  // an 80-column terminal, or none

// The first line stops at [--force], column 68, because adding " [--inplace]" would reach column
// 80, past 78. Continuation lines are indented 30 columns, to sit under the text after "usage:
// generate_font_previews ".
const std::string USAGE =
    "usage: generate_font_previews [-h] [-o OUTPUT] [--one ONE] [--force]\n"
    "                              [--inplace] [-j JOBS] [--catalog] [--all-faces]\n"
    "                              [--match PICTURE] [--text TEXT] [--box X,Y,W,H]\n"
    "                              [input]\n";

// Help text starts at column 24. "-j JOBS, --jobs JOBS" is 20 characters, so its help fits on the
// same line. "-o OUTPUT, --output OUTPUT" is longer and pushes its help onto the next line. The
// --catalog and later entries are split into several literals only to keep the source lines short.
const std::string HELP = USAGE +
                         "\n"
                         "批量生成 Windows 字体预览图\n"
                         "\n"
                         "positional arguments:\n"
                         "  input                 字体文件夹（默认：八大分类字体）\n"
                         "\n"
                         "options:\n"
                         "  -h, --help            show this help message and exit\n"
                         "  -o OUTPUT, --output OUTPUT\n"
                         "                        预览图输出目录\n"
                         "  --one ONE             只处理文件名包含该字符串的字体，用于试生成\n"
                         "  --force               覆盖已有 JPG\n"
                         "  --inplace             JPG 直接写到字体同一目录\n"
                         "  -j JOBS, --jobs JOBS  同时渲染的字体数（默认：CPU 核心数）\n"
                         "  --catalog             "
                         "完成后写入可搜索的字体索引（index.html 和 index.json）\n"
                         "  --all-faces           "
                         "另为字体集合的每个字体和可变字体的每个命名实例各生成一张预览图\n"
                         "  --match PICTURE       "
                         "识别图片（PNG、JPEG 或 BMP）中的文字是哪个字体写的，列出最像的 20 个\n"
                         "  --text TEXT           图片中的文字（与 --match 一起用）\n"
                         "  --box X,Y,W,H         只看图片中的这一块（与 --match 一起用）\n";

// Keeps the parse result together with both captured streams, so a test can check that nothing
// unexpected was printed.
struct Parsed {
  gfp::ParsedArgs parsed;
  std::string out;
  std::string err;
};

Parsed parse(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  // The two empty strings are placeholders. The streams are read only after parse_args has
  // returned and written everything.
  Parsed r{gfp::parse_args(args, out, err, WIDTH, 6), "", ""};
  r.out = out.str();
  r.err = err.str();
  return r;
}

}  // namespace

TEST(parse_args, reads_every_form_of_each_option) {
  struct Case {
    std::vector<std::string> args;
    std::string input, output;
    std::optional<std::string> one;
    bool force, inplace;
    int jobs;
  };
  const std::string in(gfp::default_font_folder()), out(gfp::default_output_folder());
  // Notable cases: an empty positional "" is kept as the input and does not fall back to the
  // default. "-od" and "-o=d" attach the value to the option. Any unambiguous long prefix works,
  // such as "--out" or "--outp=d". A repeated -o keeps the last value. Values after -o may begin
  // with "-", such as "-1". --jobs accepts "+12", and " 1_0 " parses as 10. After "--" every
  // argument is positional, and a trailing "--" is dropped.
  const Case cases[] = {
      {{}, in, out, std::nullopt, false, false, 6},
      {{"fonts"}, "fonts", out, std::nullopt, false, false, 6},
      {{""}, "", out, std::nullopt, false, false, 6},
      {{"-o", "d"}, in, "d", std::nullopt, false, false, 6},
      {{"-od"}, in, "d", std::nullopt, false, false, 6},
      {{"-o=d"}, in, "d", std::nullopt, false, false, 6},
      {{"--output", "d"}, in, "d", std::nullopt, false, false, 6},
      {{"--output=d"}, in, "d", std::nullopt, false, false, 6},
      {{"--out", "d"}, in, "d", std::nullopt, false, false, 6},
      {{"--outp=d"}, in, "d", std::nullopt, false, false, 6},
      {{"--output="}, in, "", std::nullopt, false, false, 6},
      {{"-o", "a", "-o", "b"}, in, "b", std::nullopt, false, false, 6},
      {{"-o", "-1"}, in, "-1", std::nullopt, false, false, 6},
      {{"-o", "-my dir"}, in, "-my dir", std::nullopt, false, false, 6},
      {{"--one", "KAI"}, in, out, "KAI", false, false, 6},
      {{"--on=KAI"}, in, out, "KAI", false, false, 6},
      {{"--one", ""}, in, out, "", false, false, 6},
      {{"--force", "--inp"}, in, out, std::nullopt, true, true, 6},
      {{"--fo", "--inplace"}, in, out, std::nullopt, true, true, 6},
      {{"-j", "3"}, in, out, std::nullopt, false, false, 3},
      {{"-j3"}, in, out, std::nullopt, false, false, 3},
      {{"--jobs=+12"}, in, out, std::nullopt, false, false, 12},
      {{"--j", " 1_0 "}, in, out, std::nullopt, false, false, 10},
      {{"a", "-o", "d", "--force"}, "a", "d", std::nullopt, true, false, 6},
      {{"-o", "d", "a"}, "a", "d", std::nullopt, false, false, 6},
      {{"--", "-x"}, "-x", out, std::nullopt, false, false, 6},
      {{"--force", "--", "--one"}, "--one", out, std::nullopt, true, false, 6},
      {{"a", "--"}, "a", out, std::nullopt, false, false, 6},
  };
  for (const Case& c : cases) {
    std::string label;
    // Each argument is wrapped in brackets, so empty strings and spaces stay visible in failure
    // traces, as in [--j][ 1_0 ].
    for (const std::string& a : c.args) label += "[" + a + "]";
    SCOPED_TRACE(label);
    const Parsed r = parse(c.args);
    ASSERT_FALSE(r.parsed.exit_status) << r.err;
    // A successful parse must write nothing to either stream.
    EXPECT_EQ(r.out + r.err, "");
    const gfp::CliArgs& a = r.parsed.args;
    EXPECT_EQ(a.input, c.input);
    EXPECT_EQ(a.output, c.output);
    EXPECT_EQ(a.one, c.one);
    EXPECT_EQ(a.force, c.force);
    EXPECT_EQ(a.inplace, c.inplace);
    EXPECT_EQ(a.jobs, c.jobs);
    // None of the cases above name --catalog or --all-faces, so both must stay off.
    EXPECT_FALSE(a.catalog);
    EXPECT_FALSE(a.all_faces);
  }
  // "--c" is accepted because --catalog is the only long option starting with c. In the third
  // list, "in" is just the positional input.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--catalog"}, {"--cat"}, {"--c", "in"}, {"-j2", "--catalog", "--force"}}) {
    SCOPED_TRACE(args.front());
    const Parsed r = parse(args);
    ASSERT_FALSE(r.parsed.exit_status) << r.err;
    EXPECT_TRUE(r.parsed.args.catalog);
  }
  // "--a" is unambiguous for --all-faces, and "--f" for --force, because no other long option
  // starts with those letters.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--all-faces"}, {"--a"}, {"--al", "--f", "in"}}) {
    SCOPED_TRACE(args.front());
    const Parsed r = parse(args);
    ASSERT_FALSE(r.parsed.exit_status) << r.err;
    EXPECT_TRUE(r.parsed.args.all_faces);
  }
}

// Scripts written for the original five options keep working whatever options are added: each
// prefix those options accept alone still means the same option.
TEST(parse_args, every_prefix_of_the_first_options_keeps_its_meaning) {
  struct Option {
    std::string long_name;
    std::string first_prefix;  // the shortest prefix that is not ambiguous among the five
    // Tells whether the option's effect shows in the parsed arguments, given the value "V" where
    // one is needed.
    std::function<bool(const gfp::CliArgs&)> set;
    bool takes_value;
  };
  const Option options[] = {
      {"--output", "--ou", [](const gfp::CliArgs& a) { return a.output == "V"; }, true},
      {"--one", "--on", [](const gfp::CliArgs& a) { return a.one == "V"; }, true},
      {"--force", "--f", [](const gfp::CliArgs& a) { return a.force; }, false},
      {"--inplace", "--i", [](const gfp::CliArgs& a) { return a.inplace; }, false},
  };
  for (const Option& o : options) {
    // Tries every prefix from the shortest unambiguous one up to the full name. For --output that
    // means --ou, --out, --outp, --outpu and --output.
    for (std::size_t n = o.first_prefix.size(); n <= o.long_name.size(); ++n) {
      const std::string prefix = o.long_name.substr(0, n);
      std::vector<std::vector<std::string>> forms = {{prefix}};
      // Options that take a value are tried both with a separate argument and with the value
      // attached after "=".
      if (o.takes_value) forms = {{prefix, "V"}, {prefix + "=V"}};
      for (const std::vector<std::string>& args : forms) {
        SCOPED_TRACE(args.front());
        const Parsed r = parse(args);
        ASSERT_FALSE(r.parsed.exit_status) << r.err;
        EXPECT_TRUE(o.set(r.parsed.args));
      }
    }
  }
  // "--h" is already unambiguous, since only --help starts with h, so every longer prefix must
  // print the full help too.
  for (const std::string help : {"--h", "--he", "--hel", "--help"}) {
    SCOPED_TRACE(help);
    const Parsed r = parse({help});
    EXPECT_EQ(r.parsed.exit_status, gfp::EXIT_OK);
    EXPECT_EQ(r.out, HELP);
  }
}

// Help is acted on even after an unknown option ("--bogus") and before a missing value ("-h -o").
// The bundle "-hj4" shows that j4 is a valid -j value. Compare "-ho" and "-hx" in the error test:
// there the whole bundle is resolved before help runs.
TEST(parse_args, writes_help_to_standard_output_with_status_0) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-h"}, {"--help"}, {"--he"}, {"x", "--bogus", "-h"}, {"-hj4"}, {"-h", "-o"}}) {
    SCOPED_TRACE(args.front());
    const Parsed r = parse(args);
    EXPECT_EQ(r.parsed.exit_status, gfp::EXIT_OK);
    EXPECT_EQ(r.out, HELP);
    EXPECT_EQ(r.err, "");
  }
}

// Every error output is the usage text, then "generate_font_previews: error: ", then the message,
// all on standard error.
TEST(parse_args, reports_usage_errors_on_standard_error_with_status_2) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // "--o" is ambiguous between --output and --one, and the candidates are listed in declaration
  // order. Flags reject an attached "=value". Unrecognized arguments from the whole line are
  // reported together, for example "--bogus -x". -o does not take "--force" or "--" as its value.
  // A bad value containing a single quote is shown in double quotes, as with "it's". Zero and
  // negative job counts are rejected.
  const Case cases[] = {
      {{"--o", "x"}, "ambiguous option: --o could match --output, --one"},
      {{"--o=x"}, "ambiguous option: --o=x could match --output, --one"},
      {{"--all-faces=1"}, "argument --all-faces: ignored explicit argument '1'"},
      {{"a", "b"}, "unrecognized arguments: b"},
      {{"a", "--", "b"}, "unrecognized arguments: b"},
      {{"--bogus", "a", "-x"}, "unrecognized arguments: --bogus -x"},
      {{"-o"}, "argument -o/--output: expected one argument"},
      {{"-o", "--force"}, "argument -o/--output: expected one argument"},
      {{"-o", "--", "d"}, "argument -o/--output: expected one argument"},
      {{"--one"}, "argument --one: expected one argument"},
      {{"-ho"}, "argument -o/--output: expected one argument"},
      {{"--force=1"}, "argument --force: ignored explicit argument '1'"},
      {{"--catalog=yes"}, "argument --catalog: ignored explicit argument 'yes'"},
      {{"-hx"}, "argument -h/--help: ignored explicit argument 'x'"},
      {{"-j", "0"}, "argument -j/--jobs: invalid positive int value: '0'"},
      {{"-j", "-2"}, "argument -j/--jobs: invalid positive int value: '-2'"},
      {{"--jobs=x"}, "argument -j/--jobs: invalid positive int value: 'x'"},
      {{"-j", "it's"}, "argument -j/--jobs: invalid positive int value: \"it's\""},
      {{"-j", ""}, "argument -j/--jobs: invalid positive int value: ''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Parsed r = parse(c.args);
    EXPECT_EQ(r.parsed.exit_status, gfp::EXIT_USAGE);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, USAGE + "generate_font_previews: error: " + c.message + "\n");
  }
}

// At width 200 the whole usage fits on one line. At 38 the program name leaves no room, so the
// items go on lines indented 7 columns. Each character counts as one column, CJK ones included:
// the --one line is 18 columns of indent plus 19 characters, 37 in all. An option longer than the
// help column minus four, like "--match PICTURE" (15 > 14), gets a line of its own.
TEST(format_help, wraps_to_the_terminal_width) {
  EXPECT_EQ(gfp::format_usage(200),
            "usage: generate_font_previews [-h] [-o OUTPUT] [--one ONE] [--force] [--inplace] "
            "[-j JOBS] [--catalog] [--all-faces] [--match PICTURE] [--text TEXT] "
            "[--box X,Y,W,H] [input]\n");
  EXPECT_EQ(gfp::format_help(38),
            "usage: generate_font_previews\n"
            "       [-h] [-o OUTPUT] [--one ONE]\n"
            "       [--force] [--inplace] [-j JOBS]\n"
            "       [--catalog] [--all-faces]\n"
            "       [--match PICTURE] [--text TEXT]\n"
            "       [--box X,Y,W,H]\n"
            "       [input]\n"
            "\n"
            "批量生成 Windows 字体预览图\n"
            "\n"
            "positional arguments:\n"
            "  input           字体文件夹（默认：八大分类字体）\n"
            "\n"
            "options:\n"
            "  -h, --help      show this help\n"
            "                  message and exit\n"
            "  -o OUTPUT, --output OUTPUT\n"
            "                  预览图输出目录\n"
            "  --one ONE       只处理文件名包含该字符串的字体，用于试生\n"
            "                  成\n"
            "  --force         覆盖已有 JPG\n"
            "  --inplace       JPG 直接写到字体同一目录\n"
            "  -j JOBS, --jobs JOBS\n"
            "                  同时渲染的字体数（默认：CPU 核心数）\n"
            "  --catalog       完成后写入可搜索的字体索引（index.\n"
            "                  html 和 index.json）\n"
            "  --all-faces     另为字体集合的每个字体和可变字体的每个命\n"
            "                  名实例各生成一张预览图\n"
            "  --match PICTURE\n"
            "                  识别图片（PNG、JPEG 或 BMP）\n"
            "                  中的文字是哪个字体写的，列出最像的 20\n"
            "                  个\n"
            "  --text TEXT     图片中的文字（与 --match\n"
            "                  一起用）\n"
            "  --box X,Y,W,H   只看图片中的这一块（与 --match\n"
            "                  一起用）\n");
}
