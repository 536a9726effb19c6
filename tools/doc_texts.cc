#include "tools/doc_texts.h"

#include <chrono>
#include <cstdio>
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
// Japanese puts no spaces between words. groff breaks a line only at spaces and at break points
// (\:), so the build puts one between every two Japanese characters but where Japanese keeps them
// together: none before a closing bracket, the comma and full stop, the prolonged sound mark and
// small kana, none after an opening bracket, which also gets a zero-width \& after it for man-db's
// groff -mja (whose rules for Japanese would otherwise break a line there at some widths).
//
// mandoc breaks only at spaces (its -T utf8 output takes no \:). So at the points where a
// Japanese reader takes a pause, the break point is the string jb, defined at the top of the
// page as \: for groff and as a space for mandoc (which sets no groff version, .x): after 、 and
// 。 (between the sentences of a paragraph too), and in a phrase that runs on past 30 columns
// without one, before an opening bracket, after a closing one and after ・.
//
// Break points go into the text lines and the arguments of the font macros (.B, .BR, ...; jb
// into text lines only, since its space would split a macro's argument), and nowhere else: not
// into headings and the NAME section, which man-db's index reads, nor into tables, requests or
// comments. The source stays free of them, for whoever edits it.

constexpr std::string_view kNoBreakBefore[] = {
    "、", "。", "，", "．", "・", "：", "；", "？", "！", "）", "」", "』", "】", "〕", "］", "｝",
    "〉", "》", "ー", "～", "々", "ぁ", "ぃ", "ぅ", "ぇ", "ぉ", "っ", "ゃ", "ゅ", "ょ", "ゎ", "ァ",
    "ィ", "ゥ", "ェ", "ォ", "ッ", "ャ", "ュ", "ョ", "ヮ", "ヵ", "ヶ"};
constexpr std::string_view kOpening[] = {"（", "「", "『", "【", "〔", "［", "｛", "〈", "《"};
constexpr std::string_view kClosing[] = {"）", "」", "』", "】", "〕", "］", "｝", "〉", "》"};
constexpr std::string_view kPauseAfter[] = {"、", "。"};
constexpr int kLongPhrase = 40;  // columns, a Japanese character counting two
constexpr std::string_view kJbDefinition = ".ie \\n(.x .ds jb \\:\n.el .ds jb \" \\&\n";

enum class Mark { kNone, kBreak, kPause };  // nothing, \:, \*(jb

// A line cut into characters: each byte of ASCII alone, each other character of UTF-8 whole.
std::vector<std::string_view> characters_of(std::string_view line) {
  std::vector<std::string_view> characters;
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t end = i + 1;
    if (static_cast<unsigned char>(line[i]) >= 0xC0) {
      while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
    }
    characters.push_back(line.substr(i, end - i));
    i = end;
  }
  return characters;
}

bool is_wide(std::string_view character) { return static_cast<unsigned char>(character[0]) >= 0x80; }

std::string with_break_points(std::string_view line, bool pauses) {
  const std::vector<std::string_view> chars = characters_of(line);
  // marks[i]: what goes between chars[i] and chars[i + 1].
  std::vector<Mark> marks(chars.size(), Mark::kNone);
  for (std::size_t i = 0; i + 1 < chars.size(); ++i) {
    if (is_wide(chars[i]) && is_wide(chars[i + 1]) && !is_one_of(chars[i + 1], kNoBreakBefore) &&
        !is_one_of(chars[i], kOpening)) {
      marks[i] = pauses && is_one_of(chars[i], kPauseAfter) ? Mark::kPause : Mark::kBreak;
    }
  }
  if (pauses) {
    // The columns of each character as shown: none for font changes (\fB) and \& and \%.
    std::vector<int> columns(chars.size(), 1);
    for (std::size_t i = 0; i < chars.size(); ++i) {
      if (chars[i] == "\\" && i + 1 < chars.size()) {
        columns[i] = 0;
        if (chars[i + 1] == "&" || chars[i + 1] == "%") columns[i + 1] = 0;
        if (chars[i + 1] == "f" && i + 2 < chars.size()) columns[i + 1] = columns[i + 2] = 0, ++i;
        ++i;
      } else if (is_wide(chars[i])) {
        columns[i] = 2;
      }
    }
    // The phrases, between spaces (not \ ) and pauses, that run on too long.
    std::size_t start = 0;
    int width = 0;
    for (std::size_t i = 0; i <= chars.size(); ++i) {
      const bool space = i < chars.size() && chars[i] == " " && (i == 0 || chars[i - 1] != "\\");
      if (i < chars.size() && !space) width += columns[i];
      if (i == chars.size() || space || marks[i] == Mark::kPause) {
        for (std::size_t j = start; width > kLongPhrase && j < i; ++j) {
          if (marks[j] == Mark::kBreak &&
              (is_one_of(chars[j + 1], kOpening) || is_one_of(chars[j], kClosing) ||
               chars[j] == "・")) {
            marks[j] = Mark::kPause;
          }
        }
        start = i + 1;
        width = 0;
      }
    }
  }
  std::string out;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    out += chars[i];
    if (is_one_of(chars[i], kOpening)) out += "\\&";
    if (marks[i] == Mark::kBreak) out += "\\:";
    if (marks[i] == Mark::kPause) out += "\\*(jb";
  }
  // A sentence that ends the line and is joined to the next one.
  if (pauses && out.ends_with("。\\c")) out.insert(out.size() - 2, "\\*(jb");
  return out;
}

bool is_font_macro(std::string_view line) {
  for (std::string_view macro : {".B", ".I", ".BR", ".BI", ".IB", ".IR", ".RB", ".RI"}) {
    if (starts_with(line, macro) && (line.size() == macro.size() || line[macro.size()] == ' ')) {
      return true;
    }
  }
  return false;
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
  bool in_table = false;
  for (std::string_view line : lines_of(source)) {
    std::string out(line);
    if (starts_with(line, ".SH")) {
      ++section;
    } else if (starts_with(line, ".TS")) {
      in_table = true;
    } else if (starts_with(line, ".TE")) {
      in_table = false;
    } else if (section > 1 && !in_table) {  // the first section is NAME
      const bool text = !starts_with(line, ".") && !starts_with(line, "'");
      if (text || is_font_macro(line)) out = with_break_points(line, text);
    }
    manual += out + "\n";
    if (starts_with(line, ".TH ")) manual += kJbDefinition;
  }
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
