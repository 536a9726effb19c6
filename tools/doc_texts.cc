#include "tools/doc_texts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

namespace doc_texts {
namespace {

// The lines of a text without their line ends; a last line may lack its line end.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

bool starts_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

template <typename Set>
bool is_one_of(std::string_view character, const Set& set) {
  for (std::string_view member : set) {
    if (character == member) return true;
  }
  return false;
}

// ---- The Japanese manual ------------------------------------------------------------------------
// Japanese puts no spaces between words, and neither groff nor mandoc breaks a line between two
// Japanese characters of its own accord: mandoc breaks only at spaces (its -T utf8 output takes
// no \:), and shows every space where it does not break. So the build breaks the Japanese lines
// itself, as a Japanese reader would, and both show the same lines with no space added: each
// paragraph is cut into lines that fit 78 columns at the paragraph's indent, each line but the
// last followed by .br. The paragraph stays in fill mode, so that on a terminal narrower than
// that a line still breaks at the source's own spaces.
//
// Where a line breaks, best first: at a space, after 、 and 。, after ・, before an opening
// bracket and after a closing one (the pauses); then where hiragana meets a kanji or a katakana,
// where a phrase most often begins; last, between any two Japanese characters. A line breaks
// late at a lesser place only when the better one would leave it much shorter. It never breaks
// before what Japanese does not begin a line with (、。）」, the prolonged sound mark, small kana
// and the like), after an opening bracket, inside brackets of up to 24 columns (「UTF-8 (BOM
// 付き)」), inside a word in katakana, between a number and the Japanese word after it (1 か月分,
// 54 文字), or between Japanese and Latin characters that no space parts; and a space before a
// particle (MOSDAK.TEL は) is the last place to break.
//
// Only the text lines of the sections after NAME (which man-db's index reads) are broken; not
// the requests and macros, the tables, the examples (.EX, .nf) nor .TP's tags.

constexpr std::string_view kNoBreakBefore[] = {
    "、", "。", "，", "．", "・", "：", "；", "？", "！", "）", "」", "』", "】", "〕", "］", "｝",
    "〉", "》", "ー", "～", "々", "ぁ", "ぃ", "ぅ", "ぇ", "ぉ", "っ", "ゃ", "ゅ", "ょ", "ゎ", "ァ",
    "ィ", "ゥ", "ェ", "ォ", "ッ", "ャ", "ュ", "ョ", "ヮ", "ヵ", "ヶ"};
constexpr std::string_view kOpening[] = {"（", "「", "『", "【", "〔", "［", "｛", "〈", "《"};
constexpr std::string_view kClosing[] = {"）", "」", "』", "】", "〕", "］", "｝", "〉", "》"};
constexpr std::string_view kPauseAfter[] = {"、", "。", "・"};
constexpr int kWidth = 78;         // columns, as man shows a manual on a terminal of 80
constexpr int kIndent = 7;         // man's margin, and its indent for .TP, .IP and .RS
constexpr int kShortBracket = 24;  // columns inside brackets that stay on one line

// Where a line may end, from none to the best.
enum Rank { kNever, kAnyCharacter, kPhrase, kPause };

// A piece of a paragraph's text: a character, or an escape, with the columns it takes.
struct Piece {
  std::string_view text;
  int columns = 1;
  bool space = false;  // a space, where a line may break, and which it drops then
};

char32_t code_point(std::string_view character) {
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(character[i] & 0x3F); };
  const auto lead = static_cast<unsigned char>(character[0]);
  switch (character.size()) {
    case 2: return (lead & 0x1F) << 6 | byte(1);
    case 3: return (lead & 0x0F) << 12 | byte(1) << 6 | byte(2);
    case 4: return (lead & 0x07) << 18 | byte(1) << 12 | byte(2) << 6 | byte(3);
    default: return lead;
  }
}

// Two columns for the characters that a terminal shows wide (East Asian Wide and Fullwidth).
int columns_of(char32_t c) {
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6);
  return wide ? 2 : 1;
}

std::vector<Piece> pieces_of(std::string_view text) {
  std::vector<Piece> pieces;
  std::size_t i = 0;
  while (i < text.size()) {
    Piece piece;
    std::size_t end = i + 1;
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\\' && i + 1 < text.size()) {
      const char escape = text[i + 1];
      end = i + 2;
      if (escape == 'f' || escape == '*' || escape == '(' || escape == '[') {
        // \fB, \f(CW, \f[B], \*(xx; \(bu, \[em]: a font or a string takes no column, a named
        // character one.
        piece.columns = escape == '(' || escape == '[' ? 1 : 0;
        const std::size_t name = escape == '(' || escape == '[' ? i + 1 : i + 2;
        if (name < text.size() && text[name] == '(') {
          end = name + 3;
        } else if (name < text.size() && text[name] == '[') {
          const std::size_t close = text.find(']', name);
          end = close == std::string_view::npos ? text.size() : close + 1;
        } else {
          end = name + 1;
        }
      } else if (escape == '&' || escape == '%' || escape == ':' || escape == '|' ||
                 escape == '^' || escape == 'c') {
        piece.columns = 0;
      }  // \e, \-, \~, "\ " and the rest: one column, never a break
    } else if (byte >= 0xC0) {
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      piece.columns = columns_of(code_point(text.substr(i, end - i)));
    } else if (byte == ' ') {
      piece.space = true;
    }
    end = std::min(end, text.size());
    piece.text = text.substr(i, end - i);
    pieces.push_back(piece);
    i = end;
  }
  return pieces;
}

bool is_hiragana(const Piece& piece) {
  if (piece.columns != 2) return false;
  const char32_t c = code_point(piece.text);
  return c >= 0x3041 && c <= 0x309F;
}

bool is_katakana(const Piece& piece) {
  if (piece.columns != 2) return false;
  const char32_t c = code_point(piece.text);
  return c >= 0x30A1 && c <= 0x30FA;
}

// Hiragana before a kanji or a katakana most often ends a phrase (ログの|内容を|不正として), but
// not the kana of a verb that a compound goes on from (書き|出す, 読み|飛ばす, 区切り|文字).
bool ends_a_phrase(const Piece& piece) {
  constexpr std::string_view kCompound[] = {"き", "ぎ", "し", "じ", "ち", "ぢ", "ひ", "び",
                                            "み", "り", "え", "け", "げ", "せ", "ぜ", "べ",
                                            "め", "れ", "ね"};
  return is_hiragana(piece) && !is_one_of(piece.text, kCompound);
}

// ranks[k]: how well a line ends before pieces[k] (at it, for a space, which the break drops).
std::vector<Rank> ranks_of(const std::vector<Piece>& pieces) {
  const std::size_t n = pieces.size();
  std::vector<Rank> ranks(n, kNever);
  std::vector<std::size_t> counter_after;  // the first piece of a word after a number
  const auto shown = [&](std::size_t k) { return pieces[k].columns > 0 && !pieces[k].space; };
  for (std::size_t a = 0; a < n; ++a) {
    if (!shown(a)) continue;
    // b: the next piece shown, past escapes and spaces; space: the first space between them.
    std::size_t b = a + 1, space = n;
    while (b < n && !shown(b)) {
      if (pieces[b].space && space == n) space = b;
      ++b;
    }
    if (b == n) break;
    const Piece &before = pieces[a], &after = pieces[b];
    if (space < n) {
      const bool number_and_word = before.text.size() == 1 && before.text[0] >= '0' &&
                                   before.text[0] <= '9' && after.columns == 2;
      // A particle belongs with the word before it (MOSDAK.TEL は).
      ranks[space] = number_and_word ? kNever : is_hiragana(after) ? kAnyCharacter : kPause;
      if (number_and_word) counter_after.push_back(b);
    } else if (is_one_of(after.text, kNoBreakBefore) || is_one_of(before.text, kOpening)) {
      // never
    } else if (is_one_of(before.text, kPauseAfter) || is_one_of(after.text, kOpening) ||
               (is_one_of(before.text, kClosing) && !is_hiragana(after))) {
      // (A particle after a closing bracket belongs with it: 数字（５）は.)
      ranks[a + 1] = kPause;
    } else if (is_katakana(before) && is_katakana(after)) {
      // never inside a word in katakana
    } else if (before.columns == 2 && after.columns == 2) {
      ranks[a + 1] = ends_a_phrase(before) && !is_hiragana(after) ? kPhrase : kAnyCharacter;
    }
  }
  // A counter stays with its number (1 か月分, 11 行): nothing breaks inside its first two
  // characters.
  for (std::size_t first : counter_after) {
    for (std::size_t k = first + 1, wide = 1; k < n && wide < 2; ++k) {
      ranks[k] = kNever;
      if (pieces[k].columns == 2) ++wide;
    }
  }
  // Nothing breaks inside short brackets.
  for (std::size_t open = 0; open < n; ++open) {
    const auto* kind = std::find(std::begin(kOpening), std::end(kOpening), pieces[open].text);
    if (kind == std::end(kOpening)) continue;
    const std::string_view closing = kClosing[kind - std::begin(kOpening)];
    int depth = 0, columns = 0;
    std::size_t close = open + 1;
    for (; close < n; ++close) {
      if (pieces[close].text == *kind) ++depth;
      if (pieces[close].text == closing && depth-- == 0) break;
      columns += pieces[close].columns;
    }
    if (close < n && columns <= kShortBracket) {
      std::fill(ranks.begin() + open + 1, ranks.begin() + close + 1, kNever);
    }
  }
  return ranks;
}

}  // namespace

std::vector<std::string> japanese_lines(std::string_view text, int width) {
  const std::vector<Piece> pieces = pieces_of(text);
  const std::vector<Rank> ranks = ranks_of(pieces);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < pieces.size()) {
    // Each place this line may end within WIDTH, scored by its columns and its rank: a pause up
    // to a third of the width before the end, or a phrase up to a quarter, beats any character.
    std::size_t end = pieces.size(), best = 0;
    double best_score = -1;
    int columns = 0;
    for (std::size_t k = start; k < pieces.size(); ++k) {
      if (k > start && ranks[k] != kNever) {
        const double bonus[] = {0, 0, width / 4.0, width / 3.0};
        const double score = columns + bonus[ranks[k]];
        if (score >= best_score) best_score = score, best = k;
      }
      columns += pieces[k].columns;
      if (columns > width) {
        end = best;
        break;
      }
    }
    if (end == 0) {  // nothing to break at within the width: the first place after it
      end = start + 1;
      while (end < pieces.size() && ranks[end] == kNever) ++end;
    }
    std::string line;
    for (std::size_t k = start; k < end; ++k) line += pieces[k].text;
    if (line.starts_with('.') || line.starts_with('\'')) line.insert(0, "\\&");
    lines.push_back(line);
    start = end < pieces.size() && pieces[end].space ? end + 1 : end;
  }
  return lines;
}

namespace {

// A macro line's words (no quotes in the macros whose arguments are read here).
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t end = std::min(line.find(' ', i), line.size());
    if (end > i) words.push_back(line.substr(i, end - i));
    i = end + 1;
  }
  return words;
}

// An indent given to a macro, in columns (n), or FALLBACK.
int indent_of(const std::vector<std::string_view>& words, std::size_t i, int fallback) {
  if (i >= words.size()) return fallback;
  int columns = 0;
  for (char c : words[i]) {
    if (c < '0' || c > '9') return c == 'n' && columns > 0 ? columns : fallback;
    columns = columns * 10 + (c - '0');
  }
  return columns;
}

// ---- Debian's documents -------------------------------------------------------------------------

// "Sun, 20 Dec 2026 00:00:00 +0000", as date -R writes the day.
std::string debian_date(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const weekday weekday_of{sys_days{std::chrono::year{year} / month / day}};
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d 00:00:00 +0000",
                kDays[weekday_of.c_encoding()], day, kMonths[month - 1], year);
  return text;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The lines as Debian's documents read them: the one line end of the last line dropped, so that a
// text ending in an empty line keeps it.
std::vector<std::string_view> document_lines(std::string_view text) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

struct Contact {
  std::string name;
  std::string address;
  bool valid = true;
};

std::string_view stripped(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") + 1 - first);
}

// An address: no space and no angle bracket, and an @ with something on each side of it.
bool is_address(std::string_view text) {
  if (text.find_first_of("<> ") != std::string_view::npos) return false;
  const std::size_t at = text.find('@', 1);
  return at != std::string_view::npos && at + 1 < text.size();
}

// "Name <address>", "<address>" or "address"; anything else is not valid.
Contact split_contact(std::string_view text) {
  text = stripped(text);
  Contact contact;
  const std::size_t open = text.find('<');
  if (text.empty()) {
    // no one
  } else if (open != std::string_view::npos && open > 0 && text.ends_with('>') &&
             is_address(text.substr(open + 1, text.size() - open - 2)) &&
             text.substr(0, open).find('>') == std::string_view::npos) {
    contact.name = stripped(text.substr(0, open));
    contact.address = text.substr(open + 1, text.size() - open - 2);
  } else {
    if (text.starts_with('<')) text.remove_prefix(1);
    if (text.ends_with('>')) text.remove_suffix(1);
    if (is_address(text)) {
      contact.address = text;
    } else {
      contact.valid = false;
    }
  }
  return contact;
}

}  // namespace

std::string japanese_manual(std::string_view source) {
  std::string manual;
  int section = 0;
  bool literal = false;   // in a table or an example, left as it is
  bool tag_next = false;  // the next line is .TP's tag
  int margin = kIndent, prevailing = kIndent;
  bool hanging = false;  // in the body of .TP or .IP, indented by the prevailing indent
  std::vector<std::pair<int, int>> saved;  // .RS's margins and prevailing indents
  std::string paragraph;
  const auto flush = [&] {
    if (paragraph.empty()) return;
    const int width = kWidth - margin - (hanging ? prevailing : 0);
    std::string separator;
    for (const std::string& line : japanese_lines(paragraph, width)) manual += separator + line + "\n", separator = ".br\n";
    paragraph.clear();
  };
  for (std::string_view line : lines_of(source)) {
    const bool text = !starts_with(line, ".") && !starts_with(line, "'");
    if (section < 2 || literal || (text && tag_next)) {
      tag_next = false;
    } else if (text) {
      // The source's lines joined as groff joins them: a line end is a space, but after \c.
      if (!paragraph.empty()) {
        if (paragraph.ends_with("\\c")) {
          paragraph.resize(paragraph.size() - 2);
        } else {
          paragraph += ' ';
        }
      }
      paragraph += line;
      continue;
    } else {
      flush();
      const std::vector<std::string_view> words = words_of(line);
      const std::string_view macro = words.empty() ? "" : words[0];
      if (macro == ".SH" || macro == ".SS") {
        margin = prevailing = kIndent, hanging = false, saved.clear();
      } else if (macro == ".PP" || macro == ".P" || macro == ".LP") {
        prevailing = kIndent, hanging = false;
      } else if (macro == ".TP") {
        prevailing = indent_of(words, 1, prevailing), hanging = true, tag_next = true;
      } else if (macro == ".IP") {
        prevailing = indent_of(words, 2, prevailing), hanging = true;
      } else if (macro == ".RS") {
        saved.emplace_back(margin, prevailing);
        margin += indent_of(words, 1, prevailing), prevailing = kIndent, hanging = false;
      } else if (macro == ".RE" && !saved.empty()) {
        std::tie(margin, prevailing) = saved.back();
        saved.pop_back(), hanging = false;
      } else if (tag_next) {
        tag_next = false;  // a tag given by a macro (.B, .BR, ...)
      }
    }
    if (starts_with(line, ".SH")) ++section;
    if (starts_with(line, ".TS") || starts_with(line, ".EX") || starts_with(line, ".nf")) literal = true;
    if (starts_with(line, ".TE") || starts_with(line, ".EE") || starts_with(line, ".fi")) literal = false;
    manual += std::string(line) + "\n";
  }
  flush();
  return manual;
}

Made notepad_text(std::string_view text, const std::optional<Guide>& guide) {
  Made made;
  if (guide) made.text = "\xEF\xBB\xBF";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') {
      made.text += "\r\n";
    } else if (guide && text[i] == '@') {
      const std::size_t end = text.find('@', i + 1);
      const std::string_view name = text.substr(i + 1, end - i - 1);
      if (end != std::string_view::npos && name == "PROJECT_VERSION") {
        made.text += guide->version;
      } else if (end != std::string_view::npos && name == "PLOVIK_COPYRIGHT") {
        made.text += guide->copyright;
      } else {
        return {"", "a placeholder other than @PROJECT_VERSION@ and @PLOVIK_COPYRIGHT@, or an "
                    "@ alone"};
      }
      i = end;
    } else {
      made.text += text[i];
    }
  }
  return made;
}

// LICENSE's notice in Copyright, and its terms from "Permission" on as the licence text, one space
// in, an empty line as " .".
Made debian_copyright(std::string_view license) {
  std::string holders;
  std::vector<std::string> terms;
  bool in_terms = false;
  for (std::string_view line : document_lines(license)) {
    if (starts_with(line, "Copyright (c) ") && line.size() > 14) {
      holders = line.substr(14);
    } else if (starts_with(line, "Permission ")) {
      in_terms = true;
    }
    if (in_terms) terms.push_back(line.empty() ? " ." : " " + std::string(line));
  }
  if (holders.empty() || terms.empty()) {
    return {"", "LICENSE has no \"Copyright (c)\" line or no terms from \"Permission\" on"};
  }
  std::vector<std::string> lines = {
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
      "Upstream-Name: plovik",
      "Comment: The MIT licence, in the form Debian's format names Expat.",
      "",
      "Files: *",
      "Copyright: " + holders,
      "License: Expat"};
  lines.insert(lines.end(), terms.begin(), terms.end());
  return {joined(lines), ""};
}

namespace {

// A changelog entry's heading, "## VERSION (YYYY-MM-DD)".
struct Heading {
  bool found = false;
  std::string_view version;
  struct { int year; unsigned month, day; } date{};
};

Heading heading_of(std::string_view line) {
  Heading heading;
  if (!starts_with(line, "## ")) return heading;
  line.remove_prefix(3);
  const std::size_t space = line.find(' ');
  const std::string_view date = space == std::string_view::npos ? "" : line.substr(space);
  // " (YYYY-MM-DD)"
  if (space == 0 || date.size() != 13 || !starts_with(date, " (") || !date.ends_with(')') ||
      date[6] != '-' || date[9] != '-') {
    return heading;
  }
  int fields[3] = {0, 0, 0};
  const std::size_t starts[3] = {2, 7, 10}, sizes[3] = {4, 2, 2};
  for (int f = 0; f < 3; ++f) {
    for (char c : date.substr(starts[f], sizes[f])) {
      if (c < '0' || c > '9') return heading;
      fields[f] = fields[f] * 10 + (c - '0');
    }
  }
  heading.found = true;
  heading.version = line.substr(0, space);
  heading.date = {fields[0], static_cast<unsigned>(fields[1]), static_cast<unsigned>(fields[2])};
  return heading;
}

}  // namespace

Made debian_changelog(std::string_view changelog, std::string_view version,
                      std::string_view maintainer) {
  std::vector<std::string> entries;
  std::string trailer, newest;
  for (std::string_view line : document_lines(changelog)) {
    const Heading heading = heading_of(line);
    if (heading.found) {
      if (!trailer.empty()) entries.insert(entries.end(), {"", trailer, ""});
      if (newest.empty()) newest = heading.version;
      const auto [year, month, day] = heading.date;
      if (month < 1 || month > 12 || day < 1 || day > 31) {
        return {"", "CHANGELOG.md: no such date: " + std::string(line)};
      }
      entries.insert(entries.end(), {"plovik (" + std::string(heading.version) + ") unstable; urgency=medium", ""});
      trailer = " -- " + std::string(maintainer) + "  " + debian_date(year, month, day);
    } else if (starts_with(line, "## ")) {
      return {"", "CHANGELOG.md: a heading that is not \"## VERSION (YYYY-MM-DD)\": " +
                      std::string(line)};
    } else if (trailer.empty() || line.empty()) {
      // before the first entry, or between items
    } else if (starts_with(line, "- ")) {
      entries.push_back("  * " + std::string(line.substr(2)));
    } else if (starts_with(line, "  ")) {
      entries.push_back("    " + std::string(line.substr(2)));
    } else {
      entries.push_back("  " + std::string(line));
    }
  }
  if (newest != version) {
    return {"", "CHANGELOG.md's newest entry is \"" + newest + "\", the package's version " +
                    std::string(version) + ": add its entry at the top"};
  }
  entries.insert(entries.end(), {"", trailer});
  return {joined(entries), ""};
}

Made debian_maintainer(std::string_view debfullname, std::string_view debemail,
                       std::string_view fallback) {
  Contact contact = split_contact(debemail);
  if (!contact.valid) {
    return {"", "DEBEMAIL is not a mail address, nor \"Name <address>\": " + std::string(debemail)};
  }
  const std::string_view full_name = stripped(debfullname);
  if (!full_name.empty()) contact.name = std::string(full_name);
  if (contact.address.empty() && contact.name.empty()) {
    contact = split_contact(fallback);
    if (!contact.valid || contact.name.empty() || contact.address.empty()) {
      return {"", "The Debian package needs a maintainer: set DEBFULLNAME and DEBEMAIL, or "
                  "PLOVIK_DEB_MAINTAINER to \"Name <address>\" (now \"" + std::string(fallback) +
                      "\")"};
    }
  } else if (contact.address.empty()) {
    return {"", "DEBFULLNAME is set but DEBEMAIL is not: set both for the Maintainer"};
  } else if (contact.name.empty()) {
    return {"", "DEBEMAIL gives no name: set DEBFULLNAME too, or DEBEMAIL to \"Name <address>\""};
  }
  return {contact.name + " <" + contact.address + ">", ""};
}

}  // namespace doc_texts
