// SPDX-License-Identifier: GPL-3.0-or-later
// The program frame end to end: the real mivo, headless, driven by key scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"

namespace mivo::test {
namespace {

TEST(StartUp, ScreenShowsItsTextsAndEscEndsWithStatusZero) {
  const RunResult run = run_mivo({.keys = "{Esc}"});
  EXPECT_EQ(run.status, 0);
  // Before Esc is read the start-up screen is dumped by the exit of the script:
  // here the dump shows the text screen left after a normal end, so run again
  // without keys to see the start-up screen itself.
  const RunResult shown = run_mivo({});
  EXPECT_EQ(shown.status, 0);
  ASSERT_GE(shown.rows.size(), 24u);
  EXPECT_EQ(shown.rows.size(), 25u);  // the 80 x 25 text screen
  EXPECT_TRUE(contains(shown.row(18), "System Detected:           Operating Parameters:"));
  EXPECT_EQ(shown.cells(18).find("System"), 15u);  // column 16
  EXPECT_TRUE(contains(shown.row(20), "Linux kernel: "));
  EXPECT_TRUE(contains(shown.row(20), "Working memory:  "));
  EXPECT_TRUE(contains(shown.row(21), "Graphics:     VGA"));
  EXPECT_TRUE(contains(shown.row(21), "Overlay memory:  Disc"));
  EXPECT_TRUE(contains(shown.row(24), " Press Esc to abort, other key to run Mivo "));
  EXPECT_TRUE(shown.row(2).starts_with(" \u2554\u2550"));  // frame from column 2, row 2
}

TEST(StartUp, AnyOtherKeyReachesTheFourWindows) {
  const RunResult run = run_mivo({.keys = "x", .screenshot = true});
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.rows.size(), 30u);
  EXPECT_TRUE(contains(run.row(1), "F2 : PLOT"));
  EXPECT_TRUE(contains(run.row(1), "F1 : LAYOUT"));
  EXPECT_TRUE(contains(run.row(11), "F3 : PARTS"));
  EXPECT_TRUE(contains(run.row(22), "F4 : BOARD"));
  EXPECT_TRUE(contains(run.row(15), "F9 Help  F8 Dir list  12:00"));
  EXPECT_TRUE(contains(run.row(15), "File : SETUP"));
  // The parts window is the first to run: its F3 is white, the others keep
  // their window colours.
  const auto screen = read_screenshot(run.screenshot);
  EXPECT_GT(pixels_in_cell(screen, 8, 11, kWhite), 0);  // "F" of F3
  EXPECT_EQ(pixels_in_cell(screen, 8, 11, kYellow), 0);
  EXPECT_GT(pixels_in_cell(screen, 9, 1, kLightGreen), 0);  // "F" of F2
  EXPECT_GT(pixels_in_cell(screen, 33, 1, kLightCyan), 0);  // "F" of F1
  EXPECT_GT(pixels_in_cell(screen, 8, 22, kLightBlue), 0);  // "F" of F4
}

TEST(MainLoop, FunctionKeysSwitchTheActiveTitleKey) {
  struct Case {
    const char* keys;
    int column;
    int row;
  };
  const Case cases[] = {{"x{F1}", 33, 1}, {"x{F2}", 9, 1}, {"x{F4}{F3}", 8, 11}, {"x{F4}", 8, 22}};
  for (const Case& c : cases) {
    const RunResult run = run_mivo({.keys = c.keys, .screenshot = true});
    EXPECT_EQ(run.status, 0) << c.keys;
    const auto screen = read_screenshot(run.screenshot);
    ASSERT_FALSE(screen.empty()) << c.keys;
    EXPECT_GT(pixels_in_cell(screen, c.column, c.row, kWhite), 0) << c.keys;
    EXPECT_GT(pixels_in_cell(screen, c.column + 1, c.row, kWhite), 0) << c.keys;
    // Exactly one title key is white.
    int white_titles = 0;
    for (auto [column, row] : {std::pair{33, 1}, {9, 1}, {8, 11}, {8, 22}}) {
      if (pixels_in_cell(screen, column, row, kWhite) > 0) ++white_titles;
    }
    EXPECT_EQ(white_titles, 1) << c.keys;
  }
}

TEST(MainLoop, EscAsksAndEscConfirms) {
  const RunResult asking = run_mivo({.keys = "x{F1}{Esc}"});
  EXPECT_EQ(asking.status, 0);
  // In the LAYOUT window the box stands in rows 26 to 30.
  EXPECT_TRUE(contains(asking.row(27), "Exit? Type Esc to"));
  EXPECT_TRUE(contains(asking.row(28), "confirm, or other"));
  EXPECT_TRUE(contains(asking.row(29), "key to resume"));
  EXPECT_EQ(asking.beeps, 1);

  const RunResult confirmed = run_mivo({.keys = "x{Esc}{Esc}"});
  EXPECT_EQ(confirmed.status, 0);
  // The dump is taken as the program ends, before the text screen returns.
  EXPECT_TRUE(contains(confirmed.dump, "F3 : PARTS"));
}

TEST(MainLoop, AnotherKeyResumesTheSameWindow) {
  const RunResult run = run_mivo({.keys = "x{F2}{Esc}n", .screenshot = true});
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(contains(run.dump, "Exit?"));
  const auto screen = read_screenshot(run.screenshot);
  EXPECT_GT(pixels_in_cell(screen, 9, 1, kWhite), 0);  // still the PLOT window
}

TEST(MessageBox, StandsOverTheWindowThatIsNotInQuestion) {
  // In BOARD the box covers the PARTS window (rows 11-15), elsewhere the
  // BOARD window (rows 26-30).
  struct Case {
    const char* keys;
    int top_row;
  };
  const Case cases[] = {{"x{F4}{Esc}", 11}, {"x{F1}{Esc}", 26}, {"x{F2}{Esc}", 26}, {"x{Esc}", 26}};
  for (const Case& c : cases) {
    const RunResult run = run_mivo({.keys = c.keys});
    EXPECT_TRUE(contains(run.row(c.top_row + 1), "Exit? Type Esc to")) << c.keys;
    EXPECT_TRUE(run.row(c.top_row).starts_with("\u2552")) << c.keys;  // ╒ at column 1
    EXPECT_TRUE(contains(run.row(c.top_row + 4), "\u2558")) << c.keys;
  }
}

TEST(Background, F5AndF6StepThroughTheEightColours) {
  struct Case {
    const char* keys;
    const char* shown;
  };
  const Case cases[] = {{"x{F5}", "Colour 7"},
                        {"x{F6}", "Colour 1"},
                        {"x{F5}{F6}", "Colour 0"},
                        {"x{F5}{F5}{F5}{F5}{F5}{F5}{F5}{F5}", "Colour 0"}};
  for (const Case& c : cases) {
    const RunResult run = run_mivo({.keys = c.keys});
    EXPECT_TRUE(run.row(10).starts_with(std::string("       ") + c.shown + "   "))
        << c.keys;  // column 8
  }
}

TEST(Keys, UnknownKeysBeepAndKnownOnesDoNot) {
  EXPECT_EQ(run_mivo({.keys = "x{F7}"}).beeps, 1);  // F7 has no meaning in any window
  EXPECT_EQ(run_mivo({.keys = "x{F1}q{F2}q"}).beeps, 2);
  EXPECT_EQ(run_mivo({.keys = "x{F4}{F5}{F10}{F10}"}).beeps, 0);
  // Keys that give code 0 (F11, F12, Ctrl+[) are ignored in every window.
  for (const char* keys : {"x{F1}{F12}", "x{F2}{F11}", "x{F1}{Ctrl+[}", "x{F11}", "x{F4}{F12}"}) {
    EXPECT_EQ(run_mivo({.keys = keys}).beeps, 0) << keys;
  }
}

TEST(KeyHelp, F10TogglesTheBoxOfEachWindow) {
  struct Case {
    const char* keys;
    int row;
    const char* title;
  };
  const Case cases[] = {{"x{F1}{F10}", 22, " LAYOUT HELP "},
                        {"x{F2}{F10}", 22, " PLOT HELP "},
                        {"x{F10}", 22, " PARTS HELP "},
                        {"x{F4}{F10}", 11, " BOARD HELP "}};
  for (const Case& c : cases) {
    const RunResult run = run_mivo({.keys = c.keys});
    EXPECT_TRUE(contains(run.row(c.row), c.title)) << c.keys;
  }
  const RunResult parts = run_mivo({.keys = "x{F10}"});
  EXPECT_EQ(parts.row(23), "\u2502\u2190 \u2192 \u2191 \u2193 move cursor   \u2502");
  EXPECT_EQ(parts.row(25), "\u2502Alt-o \u03A9   Alt-m,u \u00B5   \u2502");
  EXPECT_EQ(parts.row(26), "\u2502Alt-d \u00B0     Alt-p \u2551   \u2502");
  EXPECT_TRUE(parts.row(29).starts_with("\u2502Tab  extra parts      \u2502"));
  const RunResult board = run_mivo({.keys = "x{F4}{F10}"});
  EXPECT_TRUE(board.row(12).starts_with("\u2502zd: norm. impedance   \u2502"));
  EXPECT_TRUE(board.row(20).starts_with("\u2502Tab : toggle type     \u2502"));
  // Closing it shows the window it covered again.
  const RunResult closed = run_mivo({.keys = "x{F10}{F10}"});
  EXPECT_TRUE(contains(closed.row(22), "F4 : BOARD"));
  // Another window closes it.
  const RunResult switched = run_mivo({.keys = "x{F10}{F1}"});
  EXPECT_TRUE(contains(switched.row(22), "F4 : BOARD"));
}

TEST(KeyHelp, LeavingAWindowUncoversWhatItsHelpCovered) {
  // The main loop closes the help of the window that was left: with the
  // extended parts list, the PARTS help covers rows 22-30 of the list, and
  // the BOARD window then opens over the extended list as it does without help.
  struct Case {
    const char* with_help;
    const char* without_help;
  };
  const Case cases[] = {{"x{Tab}{F10}{F4}", "x{Tab}{F4}"},
                        {"x{Tab}{F10}{F1}", "x{Tab}{F1}"},
                        {"x{F4}{F10}{F1}", "x{F4}{F1}"},
                        {"x{F1}{F10}{F2}", "x{F1}{F2}"}};
  for (const Case& c : cases) {
    const RunResult helped = run_mivo({.keys = c.with_help});
    const RunResult plain = run_mivo({.keys = c.without_help});
    for (int row = 11; row <= 30; ++row) {
      EXPECT_EQ(helped.cells(row).substr(0, 24), plain.cells(row).substr(0, 24))
          << c.with_help << " row " << row;
    }
  }
}

TEST(KeyHelp, StaysOpenWhenAnExitIsCancelledInParts) {
  const RunResult run = run_mivo({.keys = "x{F10}{Esc}n"});
  EXPECT_TRUE(contains(run.row(22), " PARTS HELP "));
}

TEST(Files, MissingNamedFileEndsWithStatusOne) {
  const RunResult run = run_mivo({.args = {"NOSUCH"}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.rows.size(), 25u);
  EXPECT_TRUE(contains(run.dump, "File not found"));
  EXPECT_TRUE(contains(run.dump, "NOSUCH.MIV"));
  EXPECT_TRUE(contains(run.row(16), "Press a key"));
  EXPECT_EQ(run.cells(16).find("Press"), 34u);  // column 35
  // Nobody reads the screen of a headless run: it says so on standard error.
  EXPECT_EQ(run.err, "mivo: File not found NOSUCH.MIV\n");
}

TEST(Files, CtrlBreakAtPressAKeyKeepsTheStatus) {
  // The stop's "Press a key" takes Ctrl+Break as a key; the status stays 1,
  // and the stop is told on standard error although a key answered it.
  const RunResult run = run_mivo({.args = {"NOSUCH"}, .keys = "{Ctrl+Break}"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "mivo: File not found NOSUCH.MIV\n");
}

TEST(Files, NamedFileSkipsTheStartUpScreen) {
  const auto dir = fresh_dir("named");
  std::ofstream(dir / "amp.miv") << "amplifier\r\n" << file_text(MIVO_SETUP_FILE).substr(81);
  const RunResult run = run_mivo({.args = {"amp"}, .work_dir = dir});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(contains(run.row(15), "File : amp"));
  // A name found only in another case is still opened.
  const RunResult upper = run_mivo({.args = {"AMP.MIV"}, .work_dir = dir});
  EXPECT_EQ(upper.status, 0);
}

TEST(Files, OverlongArgumentIsCutNotOverrun) {
  const RunResult run = run_mivo({.args = {std::string(5000, 'a')}});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.dump, "File not found"));
}

TEST(CommandLine, AUsageErrorIsOneLineAndAPointerToHelp) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {{{"--frobnicate"}, "unknown option --frobnicate"},
                        {{"--frobnicate=3"}, "unknown option --frobnicate"},
                        {{"-x"}, "unknown option -x"},
                        {{"--headless=yes"}, "option --headless takes no value"},
                        {{"--keys", "{Bogus}"}, "unknown key name {Bogus}"},
                        {{"--keys"}, "option --keys needs a value"},
                        {{"--keys=x", "--keys-file", "k"}, "give either --keys or --keys-file"},
                        {{"--key=x"}, "option --key is ambiguous: --keys, --keys-file"},
                        {{"a.miv", "b.miv"}, "only one circuit file"},
                        {{"--", "a.miv", "--help"}, "only one circuit file"}};
  for (const Case& c : cases) {
    const RunResult run = run_mivo({.args = c.args});
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_TRUE(run.err.starts_with("mivo: ")) << run.err;
    EXPECT_TRUE(contains(run.err, c.message)) << run.err;
    EXPECT_TRUE(run.err.ends_with("\nTry 'mivo --help' for more information.\n")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    EXPECT_TRUE(run.dump.empty());
  }
}

TEST(CommandLine, KeyFilesThatCannotBeTypedAreRefused) {
  const auto dir = fresh_dir("badkeys");
  // One byte past the limit: a file that large is no key script.
  std::ofstream(dir / "huge.txt") << std::string((4u << 20) + 1, 'x');
  struct Case {
    std::string path;
    const char* message;
  };
  const Case cases[] = {
      {"/nonexistent/keys", "cannot read the key file /nonexistent/keys: No such file"},
      {dir.string(), "is not a regular file"},
      {"/dev/zero", "the key file /dev/zero is not a regular file"},
      {"/proc/self/mem", "cannot read the key file /proc/self/mem: Input/output error"},
      {(dir / "huge.txt").string(), "huge.txt is larger than 4 MiB"}};
  for (const Case& c : cases) {
    const RunResult run = run_mivo({.args = {"--keys-file", c.path}});
    EXPECT_EQ(run.status, 1) << c.path;
    EXPECT_TRUE(contains(run.err, c.message)) << run.err;
    EXPECT_FALSE(contains(run.err, "--help")) << run.err;  // not a usage error
    EXPECT_TRUE(run.dump.empty());
  }
}

TEST(CommandLine, ValuesAfterAnEqualsSignAndNamesAfterADoubleDash) {
  const auto dir = fresh_dir("getopt");
  std::ofstream(dir / "keys.txt") << "x{F4}{F5}";
  const RunResult joined = run_mivo(
      {.args = {"--keys-file=" + (dir / "keys.txt").string(), "--dump-screen=-"}, .dump = false});
  EXPECT_EQ(joined.status, 0) << joined.err;
  EXPECT_TRUE(contains(joined.out, "Colour 7"));
  // An abbreviation that names one option is that option.
  const RunResult short_name = run_mivo(
      {.args = {"--head", "--keys=x{F4}{F5}", "--dump=-"}, .dump = false, .headless = false});
  EXPECT_TRUE(contains(short_name.out, "Colour 7")) << short_name.err;
  // After "--" a name that looks like an option is a circuit file.
  const RunResult named = run_mivo({.args = {"--", "--frobnicate"}});
  EXPECT_EQ(named.status, 1);
  EXPECT_TRUE(contains(named.dump, "File not found"));
  EXPECT_TRUE(contains(named.err, "File not found --frobnicate")) << named.err;
}

TEST(CommandLine, FailedWritesToStandardOutputAreReported) {
  const std::string branch = std::string(MIVO_SOURCE_DIR) + "/examples/BRANCH.MIV";
  const auto dir = fresh_dir("fullout");
  const std::vector<std::vector<std::string>> runs = {
      {"--help"},
      {"--version"},
      {"--analyse", branch},
      {"--analyse", branch, "--time", "step"},
      {"--analyse", branch, "--output", "/dev/stdout"},
      {"--gerber", branch, "--output-dir", dir.string()},
      {"--artwork-png", branch, "--output", "/dev/stdout"},
      {"--headless", "--keys", "x", "--dump-screen", "-"},
      {"--headless", "--keys", "x", "--dump-screen", "/dev/stdout"}};
  for (const auto& args : runs) {
    const RunResult run =
        run_mivo({.args = args, .dump = false, .headless = false, .stdout_path = "/dev/full"});
    EXPECT_EQ(run.status, 1) << args[0] << " " << args.back();
    EXPECT_TRUE(contains(run.err, "No space left on device")) << args[0] << ": " << run.err;
    // Said once; BRANCH's Gerber set also warns of its Manhattan parts.
    std::size_t said = 0;
    for (std::size_t at = 0; (at = run.err.find("No space left", at)) != std::string::npos; ++at) {
      ++said;
    }
    EXPECT_EQ(said, 1u) << run.err;
  }
}

// A screen dump or screenshot named by its own path that cannot be written
// fails the run, with the reason.
TEST(CommandLine, FailedRunOutputsFailTheRun) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"--headless", "--keys", "x", "--dump-screen", "/dev/full"}, "No space left on device"},
      {{"--headless", "--keys", "x", "--dump-screen", "/no/such/folder/dump.txt"},
       "No such file or directory"},
      {{"--headless", "--keys", "x", "--screenshot", "/no/such/folder/shot.png"}, "screenshot"}};
  for (const Case& c : cases) {
    const RunResult run = run_mivo({.args = c.args, .dump = false, .headless = false});
    EXPECT_EQ(run.status, 1) << c.args[3] << " " << c.args[4];
    EXPECT_TRUE(contains(run.err, c.reason)) << c.args[4] << ": " << run.err;
  }
}

TEST(CommandLine, HelpAndVersion) {
  const RunResult help = run_mivo({.args = {"--help"}, .dump = false});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(contains(help.out, "usage: mivo"));
  const RunResult version = run_mivo({.args = {"--version"}, .dump = false});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("mivo "));
}

TEST(CommandLine, KeysFileAndDumpToStandardOutput) {
  const auto dir = fresh_dir("keysfile");
  std::ofstream(dir / "keys.txt") << "x{F4}\n{F5}\n";
  const RunResult run = run_mivo(
      {.args = {"--keys-file", (dir / "keys.txt").string(), "--dump-screen", "-"}, .dump = false});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(contains(run.out, "Colour 7"));
}

TEST(CtrlBreak, EndsAtOnceWithoutConfirmation) {
  const RunResult run = run_mivo({.keys = "x{F1}{Ctrl+Break}{Esc}"});
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(contains(run.dump, "Exit?"));
}

}  // namespace
}  // namespace mivo::test
