// SPDX-License-Identifier: GPL-3.0-or-later
// The PARTS window end to end: typing part lines, the "=" read-out, leaving.
#include <gtest/gtest.h>

#include "harness.h"

namespace mivo::test {
namespace {

// These runs start on the default settings circuit with an empty parts list.
RunResult run_on_empty_list(RunSpec spec) {
  spec.settings = settings_with_parts({});
  return run_mivo(spec);
}

TEST(PartsWindow, TypedLineAndReadout) {
  // The same line typed with Alt+O / Alt+D and with UTF-8 symbols.
  for (const char* keys : {"xt 50{Alt+O} 90{Alt+D}=", "xt 50\u03A9 90\u00B0="}) {
    const RunResult run = run_on_empty_list({.keys = keys});
    EXPECT_EQ(left_window_row(run, 12), "a t 50\u03A9 90\u00B0") << keys;
    // The read-out stands in rows 26 to 30 in colour 7, without a beep.
    EXPECT_TRUE(contains(run.row(27), "l : ")) << run.dump;
    EXPECT_TRUE(contains(run.row(27), "mm")) << run.dump;
    EXPECT_TRUE(contains(run.row(28), "w : ")) << run.dump;
    EXPECT_TRUE(contains(run.row(29), "mt: ")) << run.dump;
    EXPECT_TRUE(contains(run.row(29), "35")) << run.dump;
    EXPECT_EQ(run.beeps, 0) << keys;
  }
}

TEST(PartsWindow, ReadoutRowsPerPartType) {
  struct Case {
    const char* keys;
    const char* line1;
    const char* line2;
    const char* line3;
  };
  const Case cases[] = {
      // "!" tline: static impedance, electrical length, skin depth at 1 GHz.
      {"xt 50\u03A9 90\u00B0 !=", " Z : 49.877 \u03A9", " l : 90.000\u00B0", "Sd : 2.0898 \u00B5m"},
      // cline: length, width and the gap between the strips.
      {"xc 61.11\u03A9 40.91\u03A9 90\u00B0=", "l : 40.130 mm", "w : 2.6251 mm", "s : 0.8545 mm"},
      // At 30 GHz the static impedance of the width found at fd is 10 % low.
      {"x{F4}{Down}{Home}30.00{F3}t 50\u03A9 90\u00B0 !=", " Z : 45.094 \u03A9",
       " l : 90.000\u00B0", "Dispersion!"},
      // A swept impedance is a Manhattan part, 0.1 s long and 0.05 s wide:
      // no width was synthesised, so the 50 ohms asked for by the line read
      // before it are no reason for "Dispersion!".
      {"xt 50\u03A9 90\u00B0={Enter}t ?\u03A9 90\u00B0=", "l : 10.000 mm", "w : 5.0000 mm",
       "mt: 35.000 \u00B5m"},
  };
  for (const Case& c : cases) {
    const RunResult run = run_on_empty_list({.keys = c.keys});
    EXPECT_TRUE(contains(run.row(27), c.line1)) << c.keys << "\n" << run.dump;
    EXPECT_TRUE(contains(run.row(28), c.line2)) << c.keys;
    EXPECT_TRUE(contains(run.row(29), c.line3)) << c.keys;
    EXPECT_EQ(run.beeps, 0) << c.keys;
  }
  // Lumped parts, transformers and attenuators have no read-out: a beep.
  EXPECT_EQ(run_on_empty_list({.keys = "xl 10nH="}).beeps, 1);
  // Ctrl+D is the read-out of device parts only: a line beeps and shows none.
  const RunResult device_key = run_on_empty_list({.keys = "xt 50\u03A9 90\u00B0{Ctrl+D}"});
  EXPECT_EQ(device_key.beeps, 1);
  EXPECT_FALSE(contains(device_key.dump, "l : ")) << device_key.dump;
}

TEST(PartsWindow, MessageBoxKeepsClearOfTheCurrentLine) {
  std::string to_m = "x{Tab}";
  for (int i = 0; i < 12; ++i) to_m += "{Down}";
  // The read-out of part n stands in rows 11 to 15, that of m in 26 to 30.
  const RunResult n = run_on_empty_list({.keys = to_m + "{Down}t 50\u03A9 90\u00B0="});
  EXPECT_TRUE(contains(n.row(12), "l : ")) << n.dump;
  EXPECT_EQ(left_window_row(n, 25), "n t 50\u03A9 90\u00B0");
  const RunResult m = run_on_empty_list({.keys = to_m + "t 50\u03A9 90\u00B0="});
  EXPECT_TRUE(contains(m.row(27), "l : ")) << m.dump;
  // Enter moves the current line under the box: the box goes.
  const RunResult entered =
      run_on_empty_list({.keys = to_m + "t 50\u03A9 90\u00B0={Enter}{Enter}"});
  EXPECT_EQ(left_window_row(entered, 26), "o");
  EXPECT_EQ(left_window_row(entered, 29), "r");
  // A message that is not about a part follows the current line, not the
  // part of the last read-out: back on m, the exit question stands low
  // (after the changed circuit has been offered for saving and declined).
  const RunResult exit = run_on_empty_list({.keys = to_m + "{Down}t 50\u03A9 90\u00B0={Up}{Esc}n"});
  EXPECT_TRUE(contains(exit.row(27), "Exit? Type Esc to")) << exit.dump;
  EXPECT_EQ(left_window_row(exit, 12), "a");
}

TEST(PartsWindow, WrongLineKeepsTheWindowWithItsMessage) {
  const RunResult run = run_on_empty_list({.keys = "xt 50\u03A9 90{F1}", .screenshot = true});
  EXPECT_TRUE(contains(run.dump, "Invalid tline")) << run.dump;
  EXPECT_TRUE(contains(run.dump, "length unit")) << run.dump;
  const auto screen = read_screenshot(run.screenshot);
  EXPECT_GT(pixels_in_cell(screen, 8, 11, kWhite), 0);  // still PARTS
  EXPECT_EQ(pixels_in_cell(screen, 33, 1, kWhite), 0);
  EXPECT_EQ(run.beeps, 1);
  // A unit followed by a stray character puts the cursor after the unit, on
  // the stray character: Del removes it and the window can be left.
  const RunResult fixed =
      run_on_empty_list({.keys = "xt 50\u03A9x 90\u00B0{F1}{Del}{F1}", .screenshot = true});
  EXPECT_EQ(left_window_row(fixed, 12), "a t 50\u03A9 90\u00B0");
  const auto after = read_screenshot(fixed.screenshot);
  EXPECT_GT(pixels_in_cell(after, 33, 1, kWhite), 0);  // LAYOUT now
}

TEST(PartsWindow, EnterWrapsAndDownBeepsAtTheLastLine) {
  const RunResult enter =
      run_on_empty_list({.keys = "x{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
                                 "{Enter}{Enter}A"});
  EXPECT_EQ(left_window_row(enter, 12), "a A");  // nine Enters from a come back to a
  EXPECT_EQ(enter.beeps, 0);
  const RunResult down =
      run_on_empty_list({.keys = "x{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}"
                                 "{Down}I"});
  EXPECT_EQ(down.beeps, 1);
  EXPECT_EQ(left_window_row(down, 20), "i I");
  const RunResult up = run_on_empty_list({.keys = "x{Up}"});
  EXPECT_EQ(up.beeps, 1);
}

TEST(PartsWindow, TheLabelCannotBeDeleted) {
  const RunResult run = run_on_empty_list({.keys = "x50{Bksp}{Bksp}{Bksp}{Bksp}{Home}{Bksp}"});
  EXPECT_EQ(left_window_row(run, 12), "a");
  EXPECT_EQ(run.beeps, 0);
}

TEST(PartsWindow, ExtendedViewShowsPartsJtoR) {
  const RunResult run = run_on_empty_list({.keys = "x{Tab}"});
  EXPECT_EQ(left_window_row(run, 21), "j");
  EXPECT_EQ(left_window_row(run, 29), "r");
  EXPECT_TRUE(run.row(30).starts_with("\u2558"));  // the frame runs to row 30
  EXPECT_FALSE(contains(run.dump, "F4 : BOARD"));
  // Enter on r wraps to a.
  std::string keys = "x{Tab}";
  for (int i = 0; i < 18; ++i) keys += "{Enter}";
  keys += "Z";
  EXPECT_EQ(left_window_row(run_on_empty_list({.keys = keys}), 12), "a Z");
  // Tab again: the normal view with the BOARD window below, lines and all.
  const RunResult back = run_on_empty_list({.keys = "x{Tab}{Tab}"});
  EXPECT_TRUE(contains(back.dump, "F4 : BOARD"));
  EXPECT_EQ(left_window_row(back, 23), "zd   50.000  \u03A9");
  EXPECT_EQ(left_window_row(back, 28), "c    75.000 mm");
  EXPECT_EQ(left_window_row(back, 29), "Tab  Microstrip");
  EXPECT_TRUE(back.row(21).starts_with("\u2558"));  // the normal frame ends at row 21
}

TEST(PartsWindow, KeyHelpInTheExtendedView) {
  std::string to_j = "x{Tab}{F10}";
  for (int i = 0; i < 9; ++i) to_j += "{Down}";
  // The help box covers k to r: j is the last line, Down beeps, Enter wraps.
  const RunResult down = run_on_empty_list({.keys = to_j + "{Down}J"});
  EXPECT_EQ(down.beeps, 1);
  EXPECT_EQ(left_window_row(down, 21), "j J");
  EXPECT_TRUE(contains(down.row(22), "PARTS HELP"));
  EXPECT_EQ(left_window_row(run_on_empty_list({.keys = to_j + "{Enter}A"}), 12), "a A");
  // Opening the help while on p makes a the current line.
  std::string to_p = "x{Tab}";
  for (int i = 0; i < 15; ++i) to_p += "{Down}";
  const RunResult opened = run_on_empty_list({.keys = to_p + "{F10}Z"});
  EXPECT_EQ(left_window_row(opened, 12), "a Z");
  EXPECT_TRUE(contains(opened.row(22), "PARTS HELP"));  // over k to r
  // Closing it shows the extended window again.
  const RunResult closed = run_on_empty_list({.keys = to_p + "{F10}{F10}"});
  EXPECT_EQ(left_window_row(closed, 29), "r");
  // An exit that is not confirmed resumes with the help open.
  const RunResult resumed = run_on_empty_list({.keys = "x{F10}{Esc}x"});
  EXPECT_TRUE(contains(resumed.row(22), "PARTS HELP")) << resumed.dump;
}

TEST(PartsWindow, CursorIndexBetweenLines) {
  struct Case {
    const char* keys;
    int row;
    const char* shown;
  };
  const Case cases[] = {
      // Index 11 after the typing is cut to b's empty description.
      {"xt 50\u03A9 90\u00B0{Down}Z", 13, "b Z"},
      // Index 11 is cut to the end of a's text, 7 characters long.
      {"xt 50\u03A9{Down}t 50\u03A9 90\u00B0{Up}Z", 12, "a t 50\u03A9Z"},
      {"xt 50\u03A9 90\u00B0{Home}Z", 12, "a Z 50\u03A9 90\u00B0"},
      {"xt 50\u03A9{Left}{Left}{Left}{Left}{Left}{Left}Z", 12, "a Z 50\u03A9"},
      {"xt 50\u03A9{Home}{Right}{Right}{Right}{Right}{Right}{Right}{Right}Z", 12, "a t 50\u03A9Z"},
      {"xt 50\u03A9{Home}{Ins}Z", 12, "a Zt 50\u03A9"},
  };
  for (const Case& c : cases) {
    const RunResult run = run_on_empty_list({.keys = c.keys});
    EXPECT_EQ(left_window_row(run, c.row), c.shown) << c.keys;
    EXPECT_EQ(run.beeps, 0) << c.keys;
  }
}

TEST(PartsWindow, LeavingReadsTheListAndEscDoesNot) {
  // The failing part c becomes the current line, cursor at its description.
  const RunResult failed = run_on_empty_list({.keys = "x{Down}{Down}t 50\u03A9 90{Up}{Up}{F1}Z"});
  EXPECT_EQ(left_window_row(failed, 14), "c Z 50\u03A9 90");
  EXPECT_EQ(left_window_row(failed, 12), "a");
  // Esc leaves without reading: no message, and the program ends.
  const RunResult quit = run_on_empty_list({.keys = "xt 50\u03A9 90{Esc}{Esc}x"});
  EXPECT_EQ(quit.status, 0);
  EXPECT_FALSE(contains(quit.err + quit.out, "Invalid")) << quit.err;
}

TEST(PartsWindow, AKeyWithoutCodeIsIgnored) {
  const RunResult run = run_on_empty_list({.keys = "xt{Ctrl+[}5"});
  EXPECT_EQ(run.beeps, 0);
  EXPECT_EQ(left_window_row(run, 12), "a t5");
}

TEST(PartsWindow, LineTooLong) {
  const RunResult run = run_on_empty_list({.keys = "xt 50\u03A9 90\u00B0 123456789012"});
  EXPECT_TRUE(contains(run.dump, "Line too long")) << run.dump;
  EXPECT_EQ(left_window_row(run, 12), "a t 50\u03A9 90\u00B0 123456789");  // 21 characters
}

TEST(PartsWindow, CommentEntryEscKeepsTheComment) {
  const RunResult typed = run_on_empty_list({.keys = "x{Ctrl+N}my amplifier{Enter}{Ctrl+N}{Esc}"});
  EXPECT_EQ(typed.status, 0);
  // Esc gives the preset back: a third Ctrl+N shows it.
  const RunResult shown =
      run_on_empty_list({.keys = "x{Ctrl+N}my amplifier{Enter}{Ctrl+N}{Esc}{Ctrl+N}"});
  EXPECT_TRUE(contains(shown.dump, "my amplifier")) << shown.dump;
}

}  // namespace
}  // namespace mivo::test
