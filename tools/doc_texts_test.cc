/*
 * Calls the text builders on short strings held in memory, so no case needs a file or an
 * environment variable. Successful results are compared whole, since a lost line end or space
 * would change the installed text. The builders that can fail return a Made whose error is empty
 * on success, and the tests check that side too. Where a test walks a table of cases, a failed
 * EXPECT lets the remaining rows run, and SCOPED_TRACE adds the row's name to the failure message.
 */
#include "tools/doc_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A manual's source up to its second section, where the break points begin.
const std::string kTop = ".TH T 1\n.SH 名前\nt \\- 名前の行\n.SH 説明\n";
// The same bytes as kJbDefinition in doc_texts.cc, which its unnamed namespace hides from here:
// change both together.
const std::string kJb = ".ie \\n(.x .ds jb \\:\n.el .ds jb \" \\&\n";

}  // namespace

// Each row's line becomes the only line under the second .SH, since the first section, NAME, gets
// no break points.
TEST(JapaneseManual, BreakPointsWhereJapaneseAllowsThem) {
  struct Case {
    const char* name;
    // The long rows sit on both sides of the 40-column limit. The one ending in そたち has 19 wide
    // characters, 38 columns, so its brackets keep \:. The one ending in ・な has 24, 48 columns,
    // and gets pauses. The row with \fB and \fR is 38 columns too, but would reach 44 and gain
    // pauses if those six characters counted.
    std::string line, want;
  } cases[] = {
      {"between any two", "表示する", "表\\:示\\:す\\:る"},
      {"none before closing marks and small kana, nor after opening ones, which get \\&",
       "読む（ログ）ショ「月」", "読\\:む\\:（\\&ロ\\:グ）\\:ショ\\:「\\&月」"},
      {"none beside ASCII", "ログ MOSDAK.TEL を\\fB月\\fRに", "ロ\\:グ MOSDAK.TEL を\\fB月\\fRに"},
      // The pauses are where mandoc may break, with a space.
      {"a pause after the comma and the full stop", "読み、表示する。次",
       "読\\:み、\\*(jb表\\:示\\:す\\:る。\\*(jb次"},
      {"and between the sentences of a paragraph", "表示する。\\c", "表\\:示\\:す\\:る。\\*(jb\\c"},
      {"a phrase of 40 columns keeps its brackets together",
       "あいうえおかきくけこさしす（せ）そたち", "あ\\:い\\:う\\:え\\:お\\:か\\:き\\:く\\:け\\:こ\\:"
       "さ\\:し\\:す\\:（\\&せ）\\:そ\\:た\\:ち"},
      {"a longer one pauses before and after them, and after ・",
       "あいうえおかきくけこさしす（せ）そたちつてと・な",
       "あ\\:い\\:う\\:え\\:お\\:か\\:き\\:く\\:け\\:こ\\:さ\\:し\\:す\\*(jb（\\&せ）\\*(jbそ\\:た\\:"
       "ち\\:つ\\:て\\:と・\\*(jbな"},
      {"font changes take no columns",
       "あいうえおかきくけこさしす（\\fBせ\\fR）そたち", "あ\\:い\\:う\\:え\\:お\\:か\\:き\\:く\\:け\\:"
       "こ\\:さ\\:し\\:す\\:（\\&\\fBせ\\fR）\\:そ\\:た\\:ち"},
      {"a font macro's argument, with no pause, which would split it", ".B 読み、書く",
       ".B 読\\:み、\\:書\\:く"},
      {"no request", ".IP 読む", ".IP 読む"},
      {"no comment", ".\\\" 読む", ".\\\" 読む"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The jb definition is expected right after the .TH line, before any text that uses it.
    EXPECT_EQ(doc_texts::japanese_manual(kTop + c.line + "\n"),
              ".TH T 1\n" + kJb + ".SH 名前\nt \\- 名前の行\n.SH 説明\n" + c.want + "\n");
  }
}

// 位置 would become 位\:置 outside the table, and 読む after .TE shows that break points resume there.
// The source lacks its last line end, which the result gains.
TEST(JapaneseManual, NoBreakPointsInTheNameSectionNorInTables) {
  const std::string source = ".TH T 1\n.SH 名前\nt \\- 名前の行\n.SH 説明\n.TS\nl.\n位置\n.TE\n読む";
  EXPECT_EQ(doc_texts::japanese_manual(source),
            ".TH T 1\n" + kJb + ".SH 名前\nt \\- 名前の行\n.SH 説明\n.TS\nl.\n位置\n.TE\n読\\:む\n");
}

TEST(NotepadText, CrLfAndAGuidesPlaceholders) {
  const doc_texts::Guide guide{"2.51", "Copyright (c) 2026 A"};
  struct Case {
    const char* name;
    std::string text;
    bool is_guide;
    // For a failing row, error is only a part of the expected message, and want is empty because
    // text built before the bad @ is dropped.
    std::string want, error;
  } cases[] = {
      {"LF and CR LF alike", "a\nb\r\nc", false, "a\r\nb\r\nc", ""},
      {"no placeholders but in a guide", "@PROJECT_VERSION@\n", false, "@PROJECT_VERSION@\r\n", ""},
      {"a guide", "plovik @PROJECT_VERSION@\n@PLOVIK_COPYRIGHT@\n", true,
       "\xEF\xBB\xBFplovik 2.51\r\nCopyright (c) 2026 A\r\n", ""},
      {"another placeholder", "@VERSION@\n", true, "", "a placeholder"},
      {"an @ alone", "a@b\n", true, "", "an @ alone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const doc_texts::Made made = doc_texts::notepad_text(c.text, c.is_guide ? std::optional(guide) : std::nullopt);
    EXPECT_EQ(made.text, c.want);
    EXPECT_NE(made.error.find(c.error), std::string::npos) << made.error;
    // An empty string is found in any message, so the check above passes for every successful row;
    // this one makes sure that such a row has no error.
    EXPECT_EQ(made.error.empty(), c.error.empty());
  }
}

// Lines before "Permission" other than the notice are left out, and the empty line between the
// terms becomes " .".
TEST(DebianCopyright, TheNoticeAndTheTermsOfLicense) {
  const doc_texts::Made made = doc_texts::debian_copyright(
      "MIT License\n\nCopyright (c) 2026 The authors\n\nPermission is granted.\n\nTHE SOFTWARE.\n");
  EXPECT_EQ(made.error, "");
  EXPECT_EQ(made.text,
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
            "Upstream-Name: plovik\n"
            "Comment: The MIT licence, in the form Debian's format names Expat.\n"
            "\n"
            "Files: *\n"
            "Copyright: 2026 The authors\n"
            "License: Expat\n"
            " Permission is granted.\n"
            " .\n"
            " THE SOFTWARE.\n");
  // Terms and holder are both required: the first input lacks the terms, the second the holder.
  EXPECT_NE(doc_texts::debian_copyright("Copyright (c) 2026 A\n").error, "");
  EXPECT_NE(doc_texts::debian_copyright("Permission is granted.\n").error, "");
}

TEST(DebianChangelog, EntriesSignedOnTheirDays) {
  // The text above the first heading is skipped. No empty line precedes the 1.0 heading, yet the
  // entries come out evenly spaced, because the builder writes its own empty lines and drops those
  // of the source.
  const std::string changelog =
      "# Changes\n\nHow entries are written.\n\n"
      "## 2.51 (2026-12-20)\n\n- One item,\n  continued.\n- Another.\n\n"
      "## 2.50 (2000-02-29)\n\n- The first.\n"
      "## 1.0 (1999-03-01)\n\nA line of its own.\n";
  const doc_texts::Made made = doc_texts::debian_changelog(changelog, "2.51", "A <a@example.org>");
  EXPECT_EQ(made.error, "");
  // The weekdays: 2026-12-20 a Sunday, the leap day of 2000 a Tuesday, 1999-03-01 a Monday.
  EXPECT_EQ(made.text,
            "plovik (2.51) unstable; urgency=medium\n\n"
            "  * One item,\n    continued.\n  * Another.\n\n"
            " -- A <a@example.org>  Sun, 20 Dec 2026 00:00:00 +0000\n\n"
            "plovik (2.50) unstable; urgency=medium\n\n  * The first.\n\n"
            " -- A <a@example.org>  Tue, 29 Feb 2000 00:00:00 +0000\n\n"
            "plovik (1.0) unstable; urgency=medium\n\n  A line of its own.\n\n"
            " -- A <a@example.org>  Mon, 01 Mar 1999 00:00:00 +0000\n");
  // The month 13 has the right shape for a heading and fails only at the range check. With no
  // entry at all, the newest version stays empty and so differs from 2.51.
  struct Case {
    const char* name;
    std::string changelog;
  } errors[] = {
      {"another version first", "## 2.50 (2026-12-20)\n- An item.\n"},
      {"a heading of another form", "## 2.51 (2026-12-20)\n- An item.\n## Unreleased\n"},
      {"no such month", "## 2.51 (2026-13-20)\n- An item.\n"},
      {"no entry", "# Changes\n"},
  };
  for (const Case& c : errors) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(doc_texts::debian_changelog(c.changelog, "2.51", "A <a@example.org>").error, "");
  }
}

// The rows that set only one variable, or a bad address, carry a usable fallback and still expect
// an error: the fallback counts only when both variables are empty.
TEST(DebianMaintainer, AsDebiansOwnToolsTakeIt) {
  struct Case {
    const char* name;
    const char *debfullname, *debemail, *fallback, *want;  // "" for an error
  } cases[] = {
      {"both set", "Ann Packer", "ann@example.org", "Pat Roe <pat@example.org>",
       "Ann Packer <ann@example.org>"},
      {"DEBEMAIL with a name", "", "Bob Roe <bob@example.org>", "Pat Roe <pat@example.org>",
       "Bob Roe <bob@example.org>"},
      {"DEBFULLNAME before DEBEMAIL's name", "Ann Packer", "Bob Roe <bob@example.org>", "",
       "Ann Packer <bob@example.org>"},
      {"neither: the fallback", "", "", "Pat Roe <pat@example.org>", "Pat Roe <pat@example.org>"},
      {"spaces around them", " Ann Packer ", " <ann@example.org> ", "", "Ann Packer <ann@example.org>"},
      {"neither, and no fallback", "", "", "", ""},
      {"a fallback without a name", "", "", "pat@example.org", ""},
      {"DEBEMAIL without a name", "", "ann@example.org", "Pat Roe <pat@example.org>", ""},
      {"DEBFULLNAME without DEBEMAIL", "Ann Packer", "", "Pat Roe <pat@example.org>", ""},
      {"DEBEMAIL that is no address", "", "Ann Packer", "Pat Roe <pat@example.org>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const doc_texts::Made made = doc_texts::debian_maintainer(c.debfullname, c.debemail, c.fallback);
    EXPECT_EQ(made.text, c.want);
    EXPECT_EQ(made.error.empty(), *c.want != '\0') << made.error;
  }
}
