// What a Windows console is given for a run's output: no console is needed.
#include "host/windows_console.h"

#include <gtest/gtest.h>

#include "app/run.h"
#include "host/windows_calls.h"
#include "report/texts.h"
#include "tests/test_util.h"

namespace {

// What a console is given, in UTF-8.
std::string shown(const host::Output& output, bool colours) {
  return host::to_utf8(host::console_text(output, colours));
}

}  // namespace

// The program's text: in UTF-16 with CR LF line ends, with its colours for a console that reads
// them, and with no escape at all for one that cannot.
TEST(ConsoleText, TheProgramsTextWithOrWithoutItsColours) {
  struct Case {
    const char* name;
    std::string cp932;
    std::string with_colours, without;  // in UTF-8
  } cases[] = {
      {"plain text", sjis("通話料金\n"), "通話料金\r\n", "通話料金\r\n"},
      {"a coloured line", sjis("\x1b[31m入力エラー！\x1b[0m\n"), "\x1b[31m入力エラー！\x1b[0m\r\n",
       "入力エラー！\r\n"},
      {"two parameters, and none", "\x1b[0;31mx\x1b[m", "\x1b[0;31mx\x1b[m", "x"},
      {"a second byte 0x5C is no backslash", sjis("ソ表能\\"), "ソ表能\\", "ソ表能\\"},
      // No character: one byte costs one character, and the escape still counts.
      {"a lead byte before an escape or a line end", "\x81\x1b[31m\x81\n",
       "\u30FB\x1b[31m\u30FB\r\n", "\u30FB\u30FB\r\n"},
      {"other sequences and a lone escape", "a\x1b[1mb\x1b[2Jc\x1bxd", "a\x1b[1mb\x1b[2Jc\x1bxd",
       "abcxd"},
      {"a sequence cut off at the end", "a\x1b[3", "a\x1b[3", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const host::Output output{c.cp932, {}};
    EXPECT_EQ(shown(output, true), c.with_colours);
    EXPECT_EQ(shown(output, false), c.without);
  }
}

// The whole report: the piped text in UTF-16, and on an older console the same less its colours.
TEST(ConsoleText, TheReportOnAConsole) {
  const std::string examples = PLOVIK_SOURCE_DIR "/examples";
  Output out;
  ASSERT_EQ(run({.arguments = {"5"},
                 .environment = fake_environment({{"MOSDAK", examples}}),
                 .date = {7, 1}},
                out), 0);
  const std::string converted = host::to_utf8(host::cp932_to_utf16(piped(out.bytes)));
  EXPECT_EQ(shown(out, true), converted);
  EXPECT_EQ(shown(out, false), without_colours(converted));
  EXPECT_EQ(shown(out, false).find('\x1b'), std::string::npos);
}

// The settings' first word, which the message about a summary that cannot be written shows,
// reaches the console with its control bytes as '?', with colours or without; the program's own
// colours are all the console gets of escapes.
TEST(ConsoleText, TheSettingsCannotDriveTheConsole) {
  struct Case {
    const char* name;
    std::string settings;  // code page 932 or UTF-8
    std::string shown;     // the path on the console, in UTF-8
  } cases[] = {
      {"a title and a cleared screen", "\\nonexistent\\\x1b]0;PWNED\x07\x1b[2J\\\n",
       "\\nonexistent\\?]0;PWNED??[2J\\plovik.dat"},
      {"the clipboard", "\\nonexistent\\\x1b]52;c;UFdORUQ=\x07\\\n",
       "\\nonexistent\\?]52;c;UFdORUQ=?\\plovik.dat"},
      {"a red of the program's own", "\\nonexistent\\\x1b[31m\\\n",
       "\\nonexistent\\?[31m\\plovik.dat"},
      {"a lone escape", "\\nonexistent\\\x1b\\\n", "\\nonexistent\\?\\plovik.dat"},
      {"Japanese", sjis("\\無い\\\x1b[2J\\\n"), "\\無い\\?[2J\\plovik.dat"},
      // Settings in UTF-8 are shown from UTF-8, in the characters the user wrote.
      {"Japanese in UTF-8", "\\無い\\\x1b[2J\\\n", "\\無い\\?[2J\\plovik.dat"},
      {"Korean in UTF-8", "\\한글\\\n", "\\한글\\plovik.dat"},
      // A console that takes escapes may take U+009B as ESC [.
      {"a C1 control in UTF-8", "\\nonexistent\\\xc2\x9b" "2J\\\n",
       "\\nonexistent\\?2J\\plovik.dat"},
  };
  const std::string banner = host::to_utf8(host::cp932_to_utf16(piped(text(texts::kBanner))));
  const std::string tail = "に書き込めません！";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "MOSDAK.TEL", record(5, 8, 0, 1, 0, 10));
    write_file(dir / "plovik.cfg", c.settings);
    ScopedChdir in(dir.path);
    Output out;
    EXPECT_EQ(
        run({.arguments = {"5"}, .environment = fake_environment({}), .date = {7, 1}}, out), 1);
    EXPECT_EQ(shown(out, true), banner + "\x1b[31m" + c.shown + tail + "\x1b[0m\r\n");
    EXPECT_EQ(shown(out, false), banner + c.shown + tail + "\r\n");
  }
}

// A path from the settings that is not UTF-8 is shown in the system's ANSI code page, as it was
// opened: 932 on a Japanese Windows, 1252 on a Western one (tools/test-windows runs this on both).
TEST(ConsoleText, OutsideTextInTheANSICodePage) {
  struct Case {
    const char* name;
    UINT code_page;
    std::string bytes;
    std::string shown;  // in UTF-8
  } cases[] = {
      {"Japanese in code page 932", 932, sjis("C:\\通信\\"), "C:\\通信\\"},
      {"a Western folder in code page 1252", 1252, "C:\\Caf\xE9\\", "C:\\Café\\"},
      {"UTF-8 on any Windows", 0, "C:\\Café\\", "C:\\Café\\"},
  };
  int ran = 0;
  for (const Case& c : cases) {
    if (c.code_page != 0 && c.code_page != GetACP()) continue;  // counted below
    SCOPED_TRACE(c.name);
    ++ran;
    const host::Output output{c.bytes, {{0, c.bytes.size()}}};
    EXPECT_EQ(shown(output, true), c.shown);
  }
  if (ran < 2) GTEST_SKIP() << "the ANSI code page is " << GetACP();
}

// Standard output that cannot take the text (a file on a full disk) fails the run with status 1,
// after a report as after a failure's message.
TEST(WindowsOutput, StandardOutputThatCannotBeWrittenFailsTheRun) {
  TempDir dir;
  for (const char* month : {"5", "13"}) {
    SCOPED_TRACE(month);
    // Its only write is standard output's: no settings here. 112 is ERROR_DISK_FULL.
    const RunResult r = run_binary({.arguments = {month},
                                    .environment = {{"MOSDAK", PLOVIK_SOURCE_DIR "/examples"},
                                                    {"PLOVIK_FAULT", "write_file:1:112"}},
                                    .directory = dir.path,
                                    .program = PLOVIK_FAULTY});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
  }
}

namespace {

INPUT_RECORD key(bool down, WORD virtual_key) {
  INPUT_RECORD event{};
  event.EventType = KEY_EVENT;
  event.Event.KeyEvent.bKeyDown = down;
  event.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  return event;
}

}  // namespace

// The wait for a key at the end of a run on a console of its own (started from Explorer).
TEST(ConsolePause, OnlyAKeyGoingDownEndsTheWait) {
  INPUT_RECORD mouse{};
  mouse.EventType = MOUSE_EVENT;
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  struct Case {
    const char* name;
    INPUT_RECORD event;
    bool ends;
  } cases[] = {
      {"a letter", key(true, 'A'), true},
      {"the space bar", key(true, VK_SPACE), true},
      {"Enter", key(true, VK_RETURN), true},
      {"Escape", key(true, VK_ESCAPE), true},
      {"a key going up", key(false, 'A'), false},
      {"Shift alone", key(true, VK_SHIFT), false},
      {"Ctrl alone", key(true, VK_CONTROL), false},
      {"Alt alone", key(true, VK_MENU), false},
      {"a Windows key", key(true, VK_LWIN), false},
      {"Caps Lock", key(true, VK_CAPITAL), false},
      {"the mouse", mouse, false},
      {"the focus", focus, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host::ends_the_wait(c.event), c.ends);
  }
}
