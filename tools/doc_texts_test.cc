/*
 * Compares the texts from doc_texts with literals written out in full, so a change of one space or
 * line end in a result fails here. Inputs are passed as strings and no file is read, which leaves
 * the reading and writing in tools/doc_texts_main.cc outside these tests. Where a test has a
 * table, a loop runs its rows through one call, with the row's name traced into a failure; the
 * checks are EXPECT, so later rows still run. A failure to make a text is judged by a non-empty
 * error.
 */
#include "tools/doc_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A kana or kanji takes two columns, so 20 of them fill the width of 40. The first row breaks
// after its comma at 28 columns although six more characters would fit.
TEST(JapaneseLines, BrokenWhereAJapaneseReaderPauses) {
  struct Case {
    const char* name;
    std::string text;
    // The lines joined need not equal the text: a space at a break is dropped, as before "12 か月分",
    // and "\\&" is put before a leading full stop, which roff would otherwise read as a request.
    std::vector<std::string> want;
  } cases[] = {
      {"after the comma rather than at the last character that fits",
       "あいうえおかきくけこさしす、せそたちつてとなにぬねの",
       {"あいうえおかきくけこさしす、", "せそたちつてとなにぬねの"}},
      {"where a phrase begins rather than inside a word", "あいうえおかきくけこさしすせそを不正確表示",
       {"あいうえおかきくけこさしすせそを", "不正確表示"}},
      // The space after 12 would be the latest pause; "か月" after it a phrase.
      {"a number with its counter", "あいうえおかきくけこさしすせそたち 12 か月分を読む",
       {"あいうえおかきくけこさしすせそたち", "12 か月分を読む"}},
      {"short brackets whole", "あいうえおかきくけこさしすせそ「UTF-8 (BOM 付き)」で保存する",
       {"あいうえおかきくけこさしすせそ", "「UTF-8 (BOM 付き)」で保存する"}},
      {"a particle with the Latin word before it", "ログの内容を不正として報告するの MOSDAK.TEL は読む",
       {"ログの内容を不正として報告するの", "MOSDAK.TEL は読む"}},
      {"a word in katakana whole", "あいうえおかきくけこさしすせそたちセッションログ",
       {"あいうえおかきくけこさしすせそたち", "セッションログ"}},
      {"never before the closing marks", "漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字」。漢字",
       {"漢字漢字漢字漢字漢字漢字漢字漢字漢字漢", "字」。漢字"}},
      {"never after an opening bracket",
       "漢字漢字漢字漢字漢字漢字漢字漢字漢字漢「字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字」",
       {"漢字漢字漢字漢字漢字漢字漢字漢字漢字漢", "「字漢字漢字漢字漢字漢字漢字漢字漢字漢字", "漢字漢字漢字漢字」"}},
      {"font changes take no column", "\\fBあいうえおかきくけこ\\fRさしすせそたちつてと",
       {"\\fBあいうえおかきくけこ\\fRさしすせそたちつてと"}},
      {"a line that would begin as a request", "あいうえおかきくけこさしすせそたちつ、.plovik を読む",
       {"あいうえおかきくけこさしすせそたちつ、", "\\&.plovik を読む"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(doc_texts::japanese_lines(c.text, 40), c.want);
  }
}

TEST(JapaneseManual, EachParagraphInLinesThatFitItsIndent) {
  // With its full stop, 35 characters, 70 columns: one line at the margin (71 columns), two in
  // .TP's text (64).
  const std::string sentence = "あいうえおかきくけこさしすせそたちつてとなにぬねの、はひふへほまみむ";
  // The "\\c" at a line's end joins the next line without a space, so the sentence gets its full
  // stop there and reaches 70 columns.
  const std::string source = ".TH T 1\n.SH 名前\nt \\- " + sentence + "\n.SH 説明\n" + sentence +
                             "\\c\n。\n.TP\n.B タグ\n" + sentence + "\n.TS\nl.\n" + sentence +
                             "\n.TE\n.EX\n" + sentence + "\n.EE\n";
  // The line under 名前 stays whole at 72 columns, and so do the table and the example at 68, past
  // the 64 of .TP's text. Only the tag's paragraph is broken, after the comma at 52 columns, with
  // .br between the parts because the formatter would fill them into one line again.
  EXPECT_EQ(doc_texts::japanese_manual(source),
            ".TH T 1\n.SH 名前\nt \\- " + sentence + "\n.SH 説明\n" + sentence +
                "。\n.TP\n.B タグ\nあいうえおかきくけこさしすせそたちつてとなにぬねの、\n.br\n"
                "はひふへほまみむ\n.TS\nl.\n" + sentence + "\n.TE\n.EX\n" + sentence +
                "\n.EE\n");
}

TEST(NotepadText, CrLfAndAGuidesPlaceholders) {
  const doc_texts::Guide guide{"2.51", "Copyright (c) 2026 A"};
  struct Case {
    const char* name;
    std::string text;
    bool is_guide;
    // The error is a part of the message to look for; an empty one means that the text must be
    // made.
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
    // An empty string is found in any message, so for rows without an error only the next check
    // says something.
    EXPECT_NE(made.error.find(c.error), std::string::npos) << made.error;
    EXPECT_EQ(made.error.empty(), c.error.empty());
  }
}

// An empty line would end the stanza in Debian's format, so the one between the terms becomes "
// .".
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
  // A notice without terms fails, and so do terms without a notice.
  EXPECT_NE(doc_texts::debian_copyright("Copyright (c) 2026 A\n").error, "");
  EXPECT_NE(doc_texts::debian_copyright("Permission is granted.\n").error, "");
}

TEST(DebianChangelog, EntriesSignedOnTheirDays) {
  // The text before the first heading is to be left out. The 2.50 entry has no empty line after
  // it, and the last has a line that is no item, which is kept with an indent of two.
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
  struct Case {
    const char* name;
    // All rows ask for 2.51. The second begins with a good entry for it, yet the later bad heading
    // must fail the whole changelog.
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

TEST(DebianMaintainer, AsDebiansOwnToolsTakeIt) {
  struct Case {
    const char* name;
    // An empty string also stands for a variable that is not set, since the program's env() turns
    // that into "".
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
    // A row that wants text must have no error, and a row that wants "" must have one, even where
    // its fallback is valid.
    EXPECT_EQ(made.error.empty(), *c.want != '\0') << made.error;
  }
}
