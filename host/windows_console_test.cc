// The Windows console layer against the calls it makes, recorded: no console is needed.
#include "host/windows_console.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "app/run.h"
#include "report/texts.h"
#include "tests/test_util.h"

namespace {

std::string utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::string hex(const char* what, unsigned long value) {
  char text[64];
  std::snprintf(text, sizeof text, "%s: 0x%02lx", what, value);
  return text;
}

// The calls made of a console, as "text: ..." (in UTF-8), "colour: 0x..", "get colours",
// "set mode: 0x..", "get mode", "get input mode", "count processes" and "read input". The
// console's answers are its fields.
struct RecordedConsole {
  std::vector<std::string> calls;
  bool fail = false;                  // every write fails
  bool takes_mode = true;             // set_mode succeeds
  unsigned long mode = 0;             // what get_mode gives after a set_mode that succeeded
  std::uint16_t attributes = 0x1F;    // what get_attributes gives
  bool output_console = true;         // get_mode succeeds: standard output is a console
  bool input_console = true;          // get_input_mode succeeds
  unsigned long processes = 1;        // what count_processes gives; 0: it fails
  std::vector<host::ConsoleInput> input;  // what read_input gives, in turn; then it fails
  host::ConsoleCalls console_calls() {
    return {
        [this](std::wstring_view text) {
          calls.push_back("text: " + utf8(text));
          return !fail;
        },
        [this](std::uint16_t set) {
          calls.push_back(hex("colour", set));
          return !fail;
        },
        [this](std::uint16_t& get) {
          calls.push_back("get colours");
          get = attributes;
          return true;
        },
        [this](unsigned long& get) {
          calls.push_back("get mode");
          get = mode;
          return output_console;
        },
        [this](unsigned long set) {
          calls.push_back(hex("set mode", set));
          if (takes_mode) mode = set;
          return takes_mode;
        },
        [this](unsigned long& get) {
          calls.push_back("get input mode");
          get = 0x1F7;
          return input_console;
        },
        [this](unsigned long& count) {
          calls.push_back("count processes");
          count = processes;
          return processes != 0;
        },
        [this](host::ConsoleInput& event) {
          calls.push_back("read input");
          if (input.empty()) return false;
          event = input.front();
          input.erase(input.begin());
          return true;
        },
    };
  }
};

using Calls = std::vector<std::string>;

}  // namespace

TEST(SgrAttributes, TheProgramsColoursOverTheConsolesBackground) {
  struct Case {
    int code;
    std::optional<std::uint16_t> want;
  } cases[] = {
      {31, 0x14},  // red
      {32, 0x12},  // green
      {33, 0x16},  // yellow
      {35, 0x15},  // magenta
      {36, 0x13},  // cyan
      {0, 0x1F},   // the console's own colours
      {1, std::nullopt},
      {34, std::nullopt},
      {37, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(host::sgr_attributes(c.code, 0x1F), c.want);  // bright white on blue
  }
}

TEST(ConsoleText, ColoursBecomeAttributeCalls) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;  // code page 932 text, one write each
    Calls want;                        // the calls, finish's included
  } cases[] = {
      {"plain text", {sjis("通話料金\n")}, {"text: 通話料金\r\n"}},
      {"a coloured line",
       {sjis("\x1b[31m入力エラー！\x1b[0m\n")},
       {"colour: 0x14", "text: 入力エラー！", "colour: 0x1f", "text: \r\n", "colour: 0x1f"}},
      {"each colour",
       {"\x1b[32ma\x1b[33mb\x1b[35mc\x1b[36md\x1b[m"},
       {"colour: 0x12", "text: a", "colour: 0x16", "text: b", "colour: 0x15", "text: c",
        "colour: 0x13", "text: d", "colour: 0x1f", "colour: 0x1f"}},
      {"two parameters in one sequence", {"\x1b[0;31mx"}, {"colour: 0x1f", "colour: 0x14",
                                                          "text: x", "colour: 0x1f"}},
      {"a sequence cut between writes",  // held back until its end comes
       {"a\x1b[3", "1mb"},
       {"text: a", "colour: 0x14", "text: b", "colour: 0x1f"}},
      {"a character cut between writes",
       {sjis("表").substr(0, 1), sjis("表").substr(1) + "\n"},
       {"text: 表\r\n"}},
      {"a second byte 0x5C is no backslash", {sjis("ソ表能\\")}, {"text: ソ表能\\"}},
      {"a lead byte before an escape or a line end",  // no character: the escape still counts
       {"\x81\x1b[31m\x81\n"},
       {"text: \u30FB", "colour: 0x14", "text: \u30FB\r\n", "colour: 0x1f"}},
      {"other sequences and a lone escape are dropped",
       {"a\x1b[1mb\x1b[2Jc\x1bxd"},
       {"text: a", "text: b", "text: c", "text: xd"}},
      {"cut off at the end", {"a\x1b["}, {"text: a", "text: ["}},
      {"a parameter of eleven digits",  // more than an int holds: dropped, the next one counts
       {"a\x1b[99999999999mb\x1b[99999999999;31mc"},
       {"text: a", "text: b", "colour: 0x14", "text: c", "colour: 0x1f"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordedConsole console;
    host::ConsoleText text;
    text.saved_attributes = 0x1F;
    for (const std::string& bytes : c.writes) {
      EXPECT_TRUE(host::console_text_write(text, console.console_calls(), bytes));
    }
    EXPECT_TRUE(host::console_text_finish(text, console.console_calls()));
    EXPECT_EQ(console.calls, c.want);
  }
}

TEST(ConsoleText, AConsoleThatReadsTheSequencesGetsThemWithTheText) {
  RecordedConsole console;
  host::ConsoleText text;
  text.virtual_terminal = true;
  EXPECT_TRUE(host::console_text_write(text, console.console_calls(), sjis("\x1b[31m赤\x1b[0m\n")));
  EXPECT_TRUE(host::console_text_finish(text, console.console_calls()));
  EXPECT_EQ(console.calls, Calls{"text: \x1b[31m赤\x1b[0m\r\n"});
}

// Mode 3 is processed output and wrapping, 7 that and the reading of colour sequences.
TEST(ConsoleText, TheModeIsTurnedOnForTheRunAndPutBack) {
  struct Case {
    const char* name;
    unsigned long mode;  // before the run
    bool takes_mode;
    bool reads_sequences;  // the mode, once set, has the sequences read
    Calls want;
  } cases[] = {
      {"already on", 0x7, true, true, {"text: \x1b[31mx"}},
      {"turned on and back off", 0x3, true, true,
       {"set mode: 0x07", "get mode", "text: \x1b[31mx", "set mode: 0x03"}},
      {"refused: colours as attributes", 0x3, false, false,
       {"set mode: 0x07", "get colours", "colour: 0x14", "text: x", "colour: 0x1f"}},
      {"taken but not honoured", 0x0, true, false,
       {"set mode: 0x05", "get mode", "get colours", "colour: 0x14", "text: x", "colour: 0x1f",
        "set mode: 0x00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordedConsole console;
    console.takes_mode = c.takes_mode;
    host::ConsoleText text;
    host::ConsoleCalls calls = console.console_calls();
    if (!c.reads_sequences) {
      calls.get_mode = [&](unsigned long& mode) {
        console.calls.push_back("get mode");
        mode = c.mode;  // the flag did not stay
        return true;
      };
    }
    host::console_text_start(text, calls, c.mode);
    EXPECT_TRUE(host::console_text_write(text, calls, "\x1b[31mx"));
    EXPECT_TRUE(host::console_text_finish(text, calls));
    EXPECT_EQ(console.calls, c.want);
  }
}

TEST(ConsoleText, AFailedCallFailsTheWrite) {
  RecordedConsole console;
  console.fail = true;
  host::ConsoleText text;
  EXPECT_FALSE(host::console_text_write(text, console.console_calls(), "abc"));
  EXPECT_FALSE(host::console_text_write(text, console.console_calls(), "\x1b[31m"));
  EXPECT_FALSE(host::console_text_finish(text, console.console_calls()));
}

// The whole report, as an older console gets it: the text is the piped text less its sequences,
// no escape byte reaches the console, and its colours are put back at the end.
TEST(ConsoleText, TheReportOnAnOlderConsole) {
  const std::string examples = PLOVIK_SOURCE_DIR "/examples";
  RunInputs inputs{{"5"}, fake_environment({{"MOSDAK", examples}}), {7, 1}, ""};
  CapturedOutput piped_out;
  ASSERT_EQ(run(inputs, piped_out.out), 0);

  RecordedConsole console;
  host::ConsoleText text;
  text.saved_attributes = 0x07;
  Output out;
  out.write = [&](std::string_view bytes) {
    return host::console_text_write(text, console.console_calls(), bytes);
  };
  out.finish = [&] { return host::console_text_finish(text, console.console_calls()); };
  ASSERT_EQ(run(inputs, out), 0);

  std::string shown, plain;
  int colours = 0;
  for (const std::string& call : console.calls) {
    if (call.rfind("text: ", 0) == 0) shown += call.substr(6);
    if (call.rfind("colour: ", 0) == 0) ++colours;
  }
  const std::string& bytes = piped_out.text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b') {
      i = bytes.find('m', i);
      continue;
    }
    plain += bytes[i];
  }
  EXPECT_EQ(shown, utf8(host::cp932_to_utf16(piped(plain))));
  EXPECT_EQ(shown.find('\x1b'), std::string::npos);
  EXPECT_GT(colours, 10);
  EXPECT_EQ(console.calls.back(), "colour: 0x07");
}

// The settings' first word, which the message about a summary that cannot be written shows,
// reaches the console with its control bytes as '?', whichever way the console takes the
// colours; the program's own colours are all the console gets of escapes.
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
      {"a parameter of eleven digits", "\\nonexistent\\\x1b[99999999999m\\\n",
       "\\nonexistent\\?[99999999999m\\plovik.dat"},
      {"Japanese", sjis("\\無い\\\x1b[2J\\\n"), "\\無い\\?[2J\\plovik.dat"},
      // Settings in UTF-8 are shown from UTF-8, in the characters the user wrote.
      {"Japanese in UTF-8", "\\無い\\\x1b[2J\\\n", "\\無い\\?[2J\\plovik.dat"},
      {"Korean in UTF-8", "\\한글\\\n", "\\한글\\plovik.dat"},
  };
  const std::string banner = utf8(host::cp932_to_utf16(piped(std::string(texts::kBanner.view()))));
  const std::string tail = "に書き込めません！";
  for (const Case& c : cases) {
    for (const bool virtual_terminal : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (virtual_terminal ? ", colour sequences" : ", attributes"));
      TempDir dir;
      write_file(dir / "MOSDAK.TEL", record(5, 8, 0, 1, 0, 10));
      write_file(dir / "plovik.cfg", c.settings);
      ScopedChdir in(dir.path);

      RecordedConsole console;
      host::ConsoleText text;
      text.virtual_terminal = virtual_terminal;
      text.saved_attributes = 0x07;
      Output out;
      out.write = [&](std::string_view bytes) {
        return host::console_text_write(text, console.console_calls(), bytes);
      };
      out.write_untrusted = [&](std::string_view bytes) {
        return host::console_text_write_untrusted(text, console.console_calls(), bytes);
      };
      out.finish = [&] { return host::console_text_finish(text, console.console_calls()); };
      EXPECT_EQ(run({{"5"}, fake_environment({}), {7, 1}, ""}, out), 1);

      const Calls want =
          virtual_terminal
              ? Calls{"text: " + banner, "text: \x1b[31m", "text: " + c.shown,
                      "text: " + tail + "\x1b[0m\r\n"}
              : Calls{"text: " + banner, "colour: 0x04", "text: " + c.shown, "text: " + tail,
                      "colour: 0x07", "text: \r\n", "colour: 0x07"};
      EXPECT_EQ(console.calls, want);
    }
  }
}

namespace {

const std::string kPrompt = "text: \r\n続行するには何かキーを押してください . . .";

host::ConsoleInput key_down(std::uint16_t key) { return {true, true, key}; }

}  // namespace

// A console that the run alone has (started from Explorer) keeps the report, or the message of a
// failed run, until a key: the prompt comes after the console's mode and colours are put back.
// Any other console, a file or a pipe, gets the run's calls and no more.
TEST(ConsolePause, OnlyAConsoleOfTheRunsOwnWaitsForAKey) {
  struct Case {
    const char* name;
    const char* month;  // "13" has no telephone charges: a failed run
    bool virtual_terminal;
    bool output_console, input_console;
    unsigned long processes;  // 0: GetConsoleProcessList fails
    Calls want;               // after the run's calls
  } cases[] = {
      {"its own, after a report", "5", true, true, true, 1,
       {"get mode", "get input mode", "count processes", kPrompt, "read input"}},
      {"its own, after a failure", "13", false, true, true, 1,
       {"get mode", "get input mode", "count processes", kPrompt, "read input"}},
      {"shared with cmd", "5", true, true, true, 2, {"get mode", "get input mode", "count processes"}},
      {"output into a file or a pipe", "5", true, false, true, 1, {"get mode"}},
      {"input from a file or a pipe", "13", true, true, false, 1, {"get mode", "get input mode"}},
      {"the process list fails", "5", false, true, true, 0,
       {"get mode", "get input mode", "count processes"}},
  };
  const std::string examples = PLOVIK_SOURCE_DIR "/examples";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunInputs inputs{{c.month}, fake_environment({{"MOSDAK", examples}}), {7, 1}, ""};
    RecordedConsole console;
    console.takes_mode = c.virtual_terminal;
    console.input = {key_down('A')};
    host::ConsoleCalls calls = console.console_calls();
    host::ConsoleText text;
    host::console_text_start(text, calls, 0x3);
    Output out;
    out.write = [&](std::string_view bytes) { return host::console_text_write(text, calls, bytes); };
    out.finish = [&] { return host::console_text_finish(text, calls); };
    const int status = run(inputs, out);
    EXPECT_EQ(status, std::string(c.month) == "5" ? 0 : 1);
    // The console as it was before the run: its mode, or its colours, put back last.
    EXPECT_EQ(console.calls.back(), c.virtual_terminal ? "set mode: 0x03" : "colour: 0x1f");
    const Calls run_calls = console.calls;

    console.calls.clear();
    console.output_console = c.output_console;
    console.input_console = c.input_console;
    console.processes = c.processes;
    EXPECT_EQ(host::console_text_pause(calls, texts::kPressAnyKey.view()),
              c.want.size() == 5);
    EXPECT_EQ(console.calls, c.want);
  }
}

TEST(ConsolePause, OnlyAKeyGoingDownEndsTheWait) {
  struct Case {
    const char* name;
    std::vector<host::ConsoleInput> input;
    int reads;  // the events read before the wait ends
  } cases[] = {
      {"a key", {key_down(VK_SPACE), key_down('B')}, 1},
      {"a key going up, then one going down", {{true, false, 'A'}, key_down(VK_RETURN)}, 2},
      {"modifier keys alone",
       {key_down(VK_SHIFT), key_down(VK_CONTROL), key_down(VK_MENU), key_down(VK_LWIN),
        key_down(VK_CAPITAL), key_down(VK_ESCAPE)},
       6},
      {"the mouse or the focus", {{false, false, 0}, {false, true, 'A'}, key_down('A')}, 3},
      {"input that cannot be read", {}, 1},  // the wait ends: it never hangs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordedConsole console;
    console.input = c.input;
    EXPECT_TRUE(host::console_text_pause(console.console_calls(), "?"));
    const Calls reads(static_cast<std::size_t>(c.reads), "read input");
    EXPECT_EQ(Calls(console.calls.begin() + 4, console.calls.end()), reads);
  }
}
