/*
 * Parses the batch tool's command line in the manner of a classic option parser, with one OPTIONS
 * table giving each option's names, placeholder, help and the function that stores its value into
 * CliArgs. parse_args first classifies every argument with read_option, then walks them in order:
 * the first run of plain values feeds the one positional input, options apply their values, and
 * leftovers become errors. format_usage and format_help lay out the same table for a width using
 * wrap and usage_lines. Usage errors are thrown as PreviewError and caught once in parse_args,
 * which prints the usage and sets status 2.
 */
#include "cli_args.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <ostream>
#include <thread>
#include <vector>

#include "generate_font_previews.h"

namespace generate_font_previews {

namespace {

// Applies an option's value; returns an error text, empty when the value is fine.
using Apply = std::string (*)(CliArgs&, const std::string& value);

// One row of the option table; the same row drives parsing, the usage line and the help entry.
struct OptionSpec {
  std::string_view short_name;  // empty when there is none
  std::string_view long_name;
  std::string_view metavar;  // empty for a flag
  std::string_view help;
  Apply apply;  // nullptr for help itself
};

// Declared ahead of the table so that its rows can point at them.
std::string parse_jobs(CliArgs& a, const std::string& value);
std::string parse_box(CliArgs& a, const std::string& value);

// Table order is the order of usage parts, help entries and ambiguity lists. Each lambda stores
// its value with the comma operator and returns an empty string, meaning no error; a repeated
// option keeps its last value.
const OptionSpec OPTIONS[] = {
    {"-h", "--help", "", "show this help message and exit", nullptr},
    {"-o", "--output", "OUTPUT", "预览图输出目录",
     [](CliArgs& a, const std::string& v) { return a.output = v, std::string(); }},
    {"", "--one", "ONE", "只处理文件名包含该字符串的字体，用于试生成",
     [](CliArgs& a, const std::string& v) { return a.one = v, std::string(); }},
    {"", "--force", "", "覆盖已有 JPG",
     [](CliArgs& a, const std::string&) { return a.force = true, std::string(); }},
    {"", "--inplace", "", "JPG 直接写到字体同一目录",
     [](CliArgs& a, const std::string&) { return a.inplace = true, std::string(); }},
    {"-j", "--jobs", "JOBS", "同时渲染的字体数（默认：CPU 核心数）", parse_jobs},
    {"", "--catalog", "", "完成后写入可搜索的字体索引（index.html 和 index.json）",
     [](CliArgs& a, const std::string&) { return a.catalog = true, std::string(); }},
    {"", "--all-faces", "", "另为字体集合的每个字体和可变字体的每个命名实例各生成一张预览图",
     [](CliArgs& a, const std::string&) { return a.all_faces = true, std::string(); }},
    {"", "--match", "PICTURE",
     "识别图片（PNG、JPEG 或 BMP）中的文字是哪个字体写的，列出最像的 20 个",
     [](CliArgs& a, const std::string& v) { return a.match = v, std::string(); }},
    {"", "--text", "TEXT", "图片中的文字（与 --match 一起用）",
     [](CliArgs& a, const std::string& v) { return a.text = v, std::string(); }},
    {"", "--box", "X,Y,W,H", "只看图片中的这一块（与 --match 一起用）", parse_box},
};

// The positional's name appears both as "[input]" in the usage and as the header of its help
// entry.
constexpr std::string_view INPUT_NAME = "input";
constexpr std::string_view INPUT_HELP = "字体文件夹（默认：八大分类字体）";
constexpr std::string_view DESCRIPTION = "批量生成 Windows 字体预览图";

// Every option string in table order, which is also the order ambiguity messages list them in.
std::vector<std::pair<std::string_view, const OptionSpec*>> option_strings() {
  // A short name comes before its long one, so "-j" precedes "--jobs"; options without a short
  // name add only the long string.
  std::vector<std::pair<std::string_view, const OptionSpec*>> all;
  for (const OptionSpec& o : OPTIONS) {
    if (!o.short_name.empty()) all.emplace_back(o.short_name, &o);
    all.emplace_back(o.long_name, &o);
  }
  return all;
}

// Linear search over a freshly built list; returns nullptr unless some option string equals s
// exactly.
const OptionSpec* find_exact(std::string_view s) {
  for (const auto& [name, option] : option_strings()) {
    if (name == s) return option;
  }
  return nullptr;
}

// Width in code points, not bytes: a three-byte UTF-8 character counts as 1.
std::size_t text_len(std::string_view utf8) { return utf8_to_u32(utf8).size(); }

// The length of the UTF-8 sequence that starts text (at least 1 byte).
std::size_t first_char_len(std::string_view text) {
  // Counts the lead byte plus the continuation bytes (10xxxxxx) that follow it, so the bytes 0xC3
  // 0xA9 give 2 and an ASCII byte gives 1; callers pass nonempty text.
  std::size_t n = 1;
  while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
  return n;
}

// Names for error messages, such as "-j/--jobs" or just "--force".
std::string names_of(const OptionSpec& o) {
  std::string s(o.short_name);
  if (!s.empty()) s += '/';
  return s += o.long_name;
}

// The header of a help entry, such as "-j JOBS, --jobs JOBS" or "--force".
std::string invocation(const OptionSpec& o) {
  auto with_value = [&](std::string_view name) {
    std::string s(name);
    if (!o.metavar.empty()) (s += ' ') += o.metavar;
    return s;
  };
  std::string s;
  if (!o.short_name.empty()) s = with_value(o.short_name) + ", ";
  return s + with_value(o.long_name);
}

// A value quoted the way the parser's messages quote it: 'x', or "x" when it holds only ' quotes.
std::string py_quoted(std::string_view v) {
  // Double quotes are chosen only when the value holds a single quote and no double quote: it's
  // becomes "it's", while a"b stays 'a"b'.
  const bool dq = v.find('\'') != v.npos && v.find('"') == v.npos;
  const char q = dq ? '"' : '\'';
  std::string s(1, q);
  for (char c : v) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\' || c == q) {
      (s += '\\') += c;
    } else if (c == '\n') {
      s += "\\n";
    } else if (c == '\r') {
      s += "\\r";
    } else if (c == '\t') {
      s += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      // Other control bytes become two lowercase hex digits, so 0x1B gives \x1b; bytes from 0x80
      // up pass through unchanged.
      static constexpr char hex[] = "0123456789abcdef";
      ((s += "\\x") += hex[u >> 4]) += hex[u & 15];
    } else {
      s += c;
    }
  }
  return s += q;
}

std::string parse_jobs(CliArgs& a, const std::string& value) {
  // Whole numbers as the classic parser reads them: surrounding spaces, a sign, digits with
  // single underscores between them.
  std::string_view v = value;
  // The same six whitespace characters are stripped at both ends.
  while (!v.empty() && std::string_view(" \t\n\r\f\v").find(v.front()) != v.npos)
    v.remove_prefix(1);
  while (!v.empty() && std::string_view(" \t\n\r\f\v").find(v.back()) != v.npos) v.remove_suffix(1);
  bool negative = false;
  if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
    negative = v.front() == '-';
    v.remove_prefix(1);
  }
  long long n = 0;
  // Underscores may stand only between digits: "1_000" passes, while "_1", "1_" and "1__0" fail.
  bool ok = !v.empty() && v.front() != '_' && v.back() != '_';
  for (std::size_t i = 0; ok && i < v.size(); ++i) {
    if (v[i] == '_') {
      // v[i + 1] exists here because the last character is not '_'.
      ok = v[i + 1] != '_';
    } else if (v[i] >= '0' && v[i] <= '9') {
      // The value is capped at INT_MAX after each digit, so n * 10 never overflows a long long and
      // a very large number reads as INT_MAX.
      n = std::min<long long>(n * 10 + (v[i] - '0'), INT_MAX);
    } else {
      ok = false;
    }
  }
  // The sign is accepted by the grammar, but "-3", "0" and "-0" fail as not positive; the message
  // quotes the raw value, spaces included.
  if (!ok || negative || n < 1) return "invalid positive int value: " + py_quoted(value);
  a.jobs = static_cast<int>(n);
  return {};
}

// Four whole numbers separated by commas: the box's left, top, width and height, the size
// positive.
std::string parse_box(CliArgs& a, const std::string& value) {
  // Each of the first three parts must end at a comma and the fourth takes the rest, so
  // "1,2,3,4,5" fails because "4,5" is not a number.
  std::array<int, 4> n{};
  std::string_view v = value;
  for (std::size_t i = 0; i < n.size(); ++i) {
    // For a part that must end at a comma but finds none, comma is npos: substr takes the whole
    // remainder and the npos test below rejects it, as with "1,2,3".
    const std::size_t comma = i + 1 < n.size() ? v.find(',') : v.size();
    const std::string_view part = v.substr(0, comma);
    // from_chars takes a leading '-' but no '+' or spaces, and an out-of-range number sets ec, so
    // both are rejected here.
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n[i]);
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() ||
        comma == std::string_view::npos) {
      return "invalid box value (X,Y,W,H): " + py_quoted(value);
    }
    // min keeps comma + 1 from running past the end after the last part, where comma equals
    // v.size().
    v.remove_prefix(std::min(v.size(), comma + 1));
  }
  // X and Y may be 0; width and height must be at least 1.
  if (n[0] < 0 || n[1] < 0 || n[2] < 1 || n[3] < 1) {
    return "invalid box value (X,Y,W,H): " + py_quoted(value);
  }
  a.box = PictureBox{n[0], n[1], n[2], n[3]};
  return {};
}

// Greedy word wrap by characters; a word longer than a line is cut.
std::vector<std::string> wrap(std::string_view text, std::size_t width) {
  // Splits on spaces and the controls 0x09 to 0x0D, so runs of whitespace collapse and empty text
  // gives no lines.
  std::vector<std::u32string> words;
  std::u32string word;
  for (char32_t c : utf8_to_u32(text)) {
    if (c == U' ' || (c >= 0x09 && c <= 0x0D)) {
      if (!word.empty()) words.push_back(std::move(word)), word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  std::vector<std::string> lines;
  std::u32string line;
  for (std::u32string& w : words) {
    while (!w.empty()) {
      const std::size_t gap = line.empty() ? 0 : 1;
      if (line.size() + gap + w.size() <= width) {
        if (gap) line += U' ';
        line += w;
        w.clear();
      } else if (w.size() > width && line.size() + gap < width) {
        const std::size_t take = width - line.size() - gap;
        if (gap) line += U' ';
        line += w.substr(0, take);
        w.erase(0, take);
        lines.push_back(u32_to_utf8(line)), line.clear();
      } else {
        // Otherwise the line is closed and the same word is tried again on an empty line.
        lines.push_back(u32_to_utf8(line)), line.clear();
      }
    }
  }
  if (!line.empty()) lines.push_back(u32_to_utf8(line));
  return lines;
}

// Lays out usage parts after a first-line prefix, breaking before a part that would not fit.
std::vector<std::string> usage_lines(const std::vector<std::string>& parts,
                                     const std::string& indent, std::size_t width,
                                     std::optional<std::size_t> prefix_len) {
  std::vector<std::string> lines;
  std::vector<std::string> line;
  // Starts one below the starting column because each check adds a column for a separating space,
  // which the first part on a line does not have.
  std::size_t line_len = (prefix_len ? *prefix_len : indent.size()) - 1;
  auto flush = [&] {
    std::string s = indent;
    for (std::size_t i = 0; i < line.size(); ++i) (s += i ? " " : "") += line[i];
    lines.push_back(s);
    line.clear();
  };
  for (const std::string& part : parts) {
    // A part wider than the width still goes onto an empty line, so the loop always moves on.
    if (line_len + 1 + text_len(part) > width && !line.empty()) {
      flush();
      line_len = indent.size() - 1;
    }
    line.push_back(part);
    line_len += text_len(part) + 1;
  }
  if (!line.empty()) flush();
  // Every line got the indent from flush; the first one loses it because the caller puts "usage: "
  // in front of it.
  if (prefix_len && !lines.empty()) lines.front().erase(0, indent.size());
  return lines;
}

// One argument as read_option read it; explicit_arg is the text after "=" or after a short
// option's character.
struct Token {
  const OptionSpec* option;  // nullptr: looks like an option but is none
  std::string option_string;
  std::optional<std::string> explicit_arg;
};

// Such arguments count as plain values: "-5", "-.5" and "-1.5" qualify, while "-5." and a lone "-"
// do not.
bool looks_negative_number(std::string_view s) {
  // -5, -.5, -1.5
  if (s.size() < 2 || s[0] != '-') return false;
  s.remove_prefix(1);
  const std::size_t dot = s.find('.');
  auto digits = [](std::string_view d) {
    return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (dot == s.npos) return digits(s);
  return digits(s.substr(0, dot)) && dot + 1 < s.size() && digits(s.substr(dot + 1));
}

// How one argument reads: an option (known or not) or, as nullopt, a plain value. An
// abbreviation that fits several options is a usage error.
std::optional<Token> read_option(const std::string& arg) {
  // An exact option string wins before any prefix rule, so "--one" is never ambiguous with
  // "--output".
  if (arg.empty() || arg[0] != '-') return std::nullopt;
  if (const OptionSpec* option = find_exact(arg)) return Token{option, arg, std::nullopt};
  // A lone "-" is a plain value.
  if (arg.size() == 1) return std::nullopt;
  // An "=" after an exact option string splits off the value: "--jobs=4" and "-j=4" both give "4".
  if (const std::size_t eq = arg.find('='); eq != arg.npos) {
    if (const OptionSpec* option = find_exact(std::string_view(arg).substr(0, eq))) {
      return Token{option, arg.substr(0, eq), arg.substr(eq + 1)};
    }
  }
  std::vector<Token> matches;
  // A long option may be shortened to any prefix: "--fo" means --force, but "--o" fits both
  // --output and --one and is an error.
  if (arg[1] == '-') {
    const std::size_t eq = arg.find('=');
    const std::string prefix = arg.substr(0, eq);
    std::optional<std::string> value;
    if (eq != arg.npos) value = arg.substr(eq + 1);
    for (const auto& [name, option] : option_strings()) {
      if (name.starts_with(prefix)) matches.push_back({option, std::string(name), value});
    }
  } else {
    // With a single dash the option is the dash plus one whole UTF-8 character, and what follows
    // is its attached text: "-j4" gives "-j" with "4".
    const std::string_view short_prefix =
        std::string_view(arg).substr(0, 1 + first_char_len(arg.substr(1)));
    for (const auto& [name, option] : option_strings()) {
      if (name == short_prefix) {
        matches.push_back({option, std::string(name), arg.substr(short_prefix.size())});
      } else if (name.starts_with(arg)) {
        matches.push_back({option, std::string(name), std::nullopt});
      }
    }
  }
  // The list follows table order, as in "ambiguous option: --o could match --output, --one".
  if (matches.size() > 1) {
    std::string list;
    for (const Token& t : matches) (list += list.empty() ? "" : ", ") += t.option_string;
    throw PreviewError("ambiguous option: " + arg + " could match " + list);
  }
  if (matches.size() == 1) return matches.front();
  // Unmatched negative numbers and arguments holding a space stay plain values; any other dash
  // argument becomes an unknown option, later reported as unrecognized.
  if (looks_negative_number(arg) || arg.find(' ') != arg.npos) return std::nullopt;
  return Token{nullptr, arg, std::nullopt};
}

}  // namespace

// Only a positive leading number in COLUMNS counts; unset, zero, negative or non-numeric gives 80.
// COLUMNS=120 thus gives 118.
int help_width() {
  const char* columns = std::getenv("COLUMNS");
  int n = 0;
  if (columns) std::from_chars(columns, columns + std::char_traits<char>::length(columns), n);
  return (n > 0 ? n : 80) - 2;
}

std::string format_usage(int width) {
  const std::string prefix = "usage: ";
  const std::string prog(PROG);
  std::vector<std::string> opt_parts;
  for (const OptionSpec& o : OPTIONS) {
    // Each option shows its short name when it has one, so the one-line form reads "usage:
    // generate_font_previews [-h] [-o OUTPUT] ... [input]".
    std::string part = "[" + std::string(o.short_name.empty() ? o.long_name : o.short_name);
    if (!o.metavar.empty()) (part += ' ') += o.metavar;
    opt_parts.push_back(part + "]");
  }
  const std::vector<std::string> pos_parts = {"[" + std::string(INPUT_NAME) + "]"};
  std::string usage = prog;
  for (const std::string& p : opt_parts) (usage += ' ') += p;
  for (const std::string& p : pos_parts) (usage += ' ') += p;
  // A width below 1 is treated as 1.
  const auto text_width = static_cast<std::size_t>(std::max(width, 1));
  if (prefix.size() + text_len(usage) > text_width) {
    std::vector<std::string> lines;
    // If "usage: " and the program name take at most three quarters of the width, the options wrap
    // in a column after the name and the positional starts on a new line at the same indent.
    // Otherwise everything goes below the name, indented by the prefix width.
    if (prefix.size() + prog.size() <= 0.75 * static_cast<double>(text_width)) {
      // At the default width this is 7 + 22 + 1 = 30 spaces, and 29 <= 0.75 * 78 = 58.5 selects
      // this branch.
      const std::string indent(prefix.size() + prog.size() + 1, ' ');
      std::vector<std::string> first = {prog};
      first.insert(first.end(), opt_parts.begin(), opt_parts.end());
      lines = usage_lines(first, indent, text_width, prefix.size());
      for (std::string& l : usage_lines(pos_parts, indent, text_width, std::nullopt)) {
        lines.push_back(std::move(l));
      }
    } else {
      const std::string indent(prefix.size(), ' ');
      std::vector<std::string> all = opt_parts;
      all.insert(all.end(), pos_parts.begin(), pos_parts.end());
      lines = usage_lines(all, indent, text_width, std::nullopt);
      // When all parts do not fit on one line, the options and the positional are laid out as
      // separate groups of lines.
      if (lines.size() > 1) {
        lines = usage_lines(opt_parts, indent, text_width, std::nullopt);
        for (std::string& l : usage_lines(pos_parts, indent, text_width, std::nullopt)) {
          lines.push_back(std::move(l));
        }
      }
      lines.insert(lines.begin(), prog);
    }
    usage.clear();
    for (const std::string& l : lines) (usage += usage.empty() ? "" : "\n") += l;
  }
  return prefix + usage + "\n";
}

std::string format_help(int width) {
  // At width 78 the cap is min(24, 58) = 24; the longest header, "-o OUTPUT, --output OUTPUT" with
  // 26 characters, wants 30, so help starts at column 24.
  const std::size_t max_help_position = std::min(24, std::max(width - 20, 4));
  std::size_t longest = text_len(INPUT_NAME);
  for (const OptionSpec& o : OPTIONS) longest = std::max(longest, text_len(invocation(o)));
  const std::size_t help_position = std::min(longest + 4, max_help_position);
  // Help text wraps at no fewer than 11 characters, even on very narrow terminals.
  const auto help_width =
      static_cast<std::size_t>(std::max(width - static_cast<int>(help_position), 11));
  const std::size_t action_width = help_position >= 4 ? help_position - 4 : 0;

  auto item = [&](const std::string& header, std::string_view help) {
    std::string s = "  " + header;
    const std::vector<std::string> lines = wrap(help, help_width);
    // A header that fits action_width is padded so its help starts at help_position; a longer one
    // puts its help on the next line, indented to help_position.
    if (text_len(header) <= action_width) {
      s += std::string(action_width - text_len(header) + 2, ' ');
    } else {
      (s += '\n') += std::string(help_position, ' ');
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i) s += std::string(help_position, ' ');
      (s += lines[i]) += '\n';
    }
    return s;
  };

  std::string help = format_usage(width) + "\n";
  for (const std::string& line : wrap(DESCRIPTION, static_cast<std::size_t>(std::max(width, 11)))) {
    (help += line) += '\n';
  }
  help += "\npositional arguments:\n";
  help += item(std::string(INPUT_NAME), INPUT_HELP);
  help += "\noptions:\n";
  for (const OptionSpec& o : OPTIONS) help += item(invocation(o), o.help);
  return help;
}

ParsedArgs parse_args(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                      int width, int jobs_default) {
  ParsedArgs parsed;
  parsed.args.jobs = jobs_default;
  CliArgs& a = parsed.args;
  try {
    // 'O' an option, 'A' a value, '-' the "--" that ends the options.
    std::vector<std::optional<Token>> tokens(args.size());
    std::string kinds(args.size(), 'A');
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
      // After "--" every argument stays 'A' and read_option is not called on it, so a later "--"
      // is an ordinary value.
      if (options_ended) continue;
      if (args[i] == "--") {
        kinds[i] = '-';
        options_ended = true;
      } else if ((tokens[i] = read_option(args[i]))) {
        kinds[i] = 'O';
      }
    }

    std::vector<std::string> extras;
    bool input_taken = false;
    for (std::size_t i = 0; i < args.size();) {
      if (kinds[i] != 'O') {
        std::size_t end = i;
        while (end < args.size() && kinds[end] != 'O') ++end;
        // Only the first run can fill the positional; each later run goes wholly to extras, so "a
        // -j 2 b" leaves "b" unrecognized.
        if (!input_taken) {
          // The one positional takes a single value; a "--" next to it is dropped.
          input_taken = true;
          while (i < end && kinds[i] == '-') ++i;
          if (i < end && kinds[i] == 'A') a.input = args[i++];
          while (i < end && kinds[i] == '-') ++i;
        }
        extras.insert(extras.end(), args.begin() + static_cast<std::ptrdiff_t>(i),
                      args.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
        continue;
      }
      Token t = *tokens[i];
      // An unknown option such as "--nope" is not reported at once but gathered with the extras.
      if (!t.option) {
        extras.push_back(args[i++]);
        continue;
      }
      // One argument may hold several short flags ("-hj4"); their actions run once all are read.
      std::vector<std::pair<const OptionSpec*, std::string>> actions;
      std::size_t next = i + 1;
      for (;;) {
        const OptionSpec& o = *t.option;
        const bool flag = o.metavar.empty();
        // A flag with attached text starts a cluster when it is short: "-hj4" is -h, then -j with
        // "4". A long flag ("--force=x"), an empty rest ("-h=") or a following character that is
        // no short option is an error.
        if (t.explicit_arg && flag) {
          const std::string& rest = *t.explicit_arg;
          if (t.option_string[1] == '-' || rest.empty()) {
            throw PreviewError("argument " + names_of(o) + ": ignored explicit argument " +
                               py_quoted(rest));
          }
          actions.emplace_back(&o, "");
          const std::size_t len = first_char_len(rest);
          const std::string cluster_next = "-" + rest.substr(0, len);
          const OptionSpec* option = find_exact(cluster_next);
          if (!option) {
            throw PreviewError("argument " + names_of(o) + ": ignored explicit argument " +
                               py_quoted(rest));
          }
          // The next character becomes the token and its remainder, if any, its attached value;
          // the loop then handles it like a fresh option.
          t = {option, cluster_next,
               rest.size() > len ? std::optional<std::string>(rest.substr(len)) : std::nullopt};
          continue;
        }
        if (t.explicit_arg) {
          actions.emplace_back(&o, *t.explicit_arg);
        } else if (flag) {
          actions.emplace_back(&o, "");
        } else if (next < args.size() && kinds[next] == 'A') {
          actions.emplace_back(&o, args[next++]);
        } else {
          throw PreviewError("argument " + names_of(o) + ": expected one argument");
        }
        break;
      }
      // Within one argument, help stops everything after it: "-hj0" prints help without checking
      // the 0, while "-j0 -h" fails on -j first because arguments are handled left to right.
      for (const auto& [option, value] : actions) {
        if (!option->apply) {
          out << format_help(width) << std::flush;
          // Help ends parsing at once with status 0, and the arguments after it are not examined.
          parsed.exit_status = EXIT_OK;
          return parsed;
        }
        if (std::string problem = option->apply(a, value); !problem.empty()) {
          throw PreviewError("argument " + names_of(*option) + ": " + problem);
        }
      }
      i = next;
    }
    // Unrecognized arguments are reported only after every option has been applied, so a bad
    // option value is reported first.
    if (!extras.empty()) {
      std::string list;
      for (const std::string& e : extras) (list += list.empty() ? "" : " ") += e;
      throw PreviewError("unrecognized arguments: " + list);
    }
    // --text and --box are allowed only with --match, which in turn needs --text; when both are
    // given, --text is named.
    if (!a.match && (a.text || a.box)) {
      throw PreviewError(std::string("argument ") + (a.text ? "--text" : "--box") +
                         ": only with --match");
    }
    if (a.match && !a.text) throw PreviewError("argument --match: needs --text");
  } catch (const PreviewError& e) {
    // The usage lines go first, then the program name and the message, all on err, and the status
    // becomes 2.
    err << format_usage(width) << PROG << ": error: " << printable_text(e.what()) << '\n'
        << std::flush;
    parsed.exit_status = EXIT_USAGE;
  }
  return parsed;
}

}  // namespace generate_font_previews
