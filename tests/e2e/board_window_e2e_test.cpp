// SPDX-License-Identifier: GPL-3.0-or-later
// The BOARD window end to end: the real program, headless, with key scripts.
#include <gtest/gtest.h>

#include "harness.h"

namespace mivo::test {
namespace {

TEST(BoardWindow, ShowsTheDefaultLinesAndScrollsToTheLaterOnes) {
  struct Case {
    const char* keys;
    const char* rows[7];  // window rows 23 to 29
  };
  const Case cases[] = {
      {"x{F4}",
       {"zd   50.000  \u03A9", "fd    1.000 GHz", "er    4.800", "h     1.600 mm", "s   100.000 mm",
        "c    75.000 mm", "Tab  Microstrip"}},
      // Thirteen steps down: the window has scrolled by 8 to the last six
      // (lt and cd keep the text the settings file gave them, right-aligned).
      {"x{F4}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}",
       {"mt    0.035 mm", "sr    0.000 \u00B5m", "lt 3.000E-04", "cd 5.800E+07", "p     5.000",
        "m     0.600", "Tab  Microstrip"}},
  };
  for (const Case& c : cases) {
    const RunResult run = run_mivo({.keys = c.keys});
    EXPECT_EQ(run.beeps, 0) << c.keys;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(left_window_row(run, 23 + i), c.rows[i]) << c.keys;
  }
}

TEST(BoardWindow, EditedValuesAreReadWithTheirUnits) {
  struct Case {
    const char* what;
    const char* keys;
    int row;
    const char* shown;
  };
  const Case cases[] = {
      // h: 1.6 with a lone m is metres, 1600 mm.
      {"h 1.6 m", "{Down}{Down}{Down}{Home}1.6{Del}{Del}{End}{Bksp}{Enter}", 26, "h       1.6  m"},
      {"fd 2.4 GHz", "{Down}{Home}2.4{Enter}", 24, "fd    2.400 GHz"},
      {"fd 2400 MHz", "{Down}{Home}2400 M{Del}{Enter}", 24, "fd     2400 MHz"},
      {"fd 5 Hz", "{Down}{Home}5{Del}{Del}{Del}{Del}{Right}{Del}{Enter}", 24, "fd        5  Hz"},
  };
  for (const Case& c : cases) {
    const RunResult run = run_mivo({.keys = std::string("x{F4}") + c.keys});
    EXPECT_EQ(left_window_row(run, c.row), c.shown) << c.what;
    EXPECT_FALSE(run.dump.find("Bad value") != std::string::npos) << c.what;
  }
}

TEST(BoardWindow, BadValueIsReportedWithTheKey) {
  // "1..00" does not read as a number.
  const RunResult run = run_mivo({.keys = "x{F4}{Down}{Down}{Down}{Home}{Right}{Right}.{Enter}"});
  EXPECT_NE(run.row(13).find("Bad value or unit"), std::string::npos) << run.dump;
  EXPECT_NE(run.row(14).find("in h  "), std::string::npos);
  EXPECT_EQ(run.beeps, 1);
  // A wrong unit letter: "eHz" has no prefix e.
  const RunResult unit = run_mivo({.keys = "x{F4}{Down}{End}{Left}{Left}{Left}e{Enter}"});
  EXPECT_NE(unit.row(13).find("Bad value or unit"), std::string::npos) << unit.dump;
  EXPECT_NE(unit.row(14).find("in fd "), std::string::npos);
  // The window cannot be left while a line is wrong.
  const RunResult stays =
      run_mivo({.keys = "x{F4}{Down}{Down}{Down}{Home}{Right}{Right}.{F1}", .screenshot = true});
  const auto screen = read_screenshot(stays.screenshot);
  EXPECT_GT(pixels_in_cell(screen, 8, 22, kWhite), 0);  // F4 still active
}

TEST(BoardWindow, CursorStandsOnTheFaultAfterACheck) {
  // After the check the cursor is on the second point of "1..00": typing 5
  // over it shows where it stood.
  const RunResult run = run_mivo({.keys = "x{F4}{Down}{Down}{Down}{Home}{Right}{Right}.{Enter}5"});
  EXPECT_EQ(left_window_row(run, 26), "h     1.500 mm");
}

TEST(BoardWindow, ABoardOnWhichAPartNoLongerReadsCannotBeLeft) {
  // A 140 ohm line is 0.12 mm wide on the default board (the 50 ohm
  // connector lines 2.8 mm): a 0.2 mm resolution leaves the part, and only
  // the part, without room.
  const RunResult run = run_mivo(
      {.keys = "xt 140\u03A9 90\u00B0{F4}{Down}{Down}{Down}{Down}{Down}{Down}{Home}0.2{F1}",
       .screenshot = true});
  EXPECT_NE(run.row(12).find("Impedance too big"), std::string::npos) << run.dump;
  EXPECT_NE(run.row(13).find("Width < 0.2000 mm"), std::string::npos) << run.dump;
  const auto screen = read_screenshot(run.screenshot);
  EXPECT_GT(pixels_in_cell(screen, 8, 22, kWhite), 0);  // F4 still active
}

TEST(BoardWindow, ABoardThatCannotCarryItsConnectorLinesCannotBeLeft) {
  // Typing 500 over the start of zd gives 500000 ohms: no microstrip on
  // this board is that narrow, so the connector lines cannot be made. The
  // window says so and stays, with no part in the list to blame.
  const std::string too_big = "x{F4}{Home}500";
  const RunResult run = run_mivo({.keys = too_big + "{F1}", .screenshot = true});
  EXPECT_EQ(left_window_row(run, 23), "zd   500000  \u03A9");
  EXPECT_NE(run.row(12).find("Impedance too big"), std::string::npos) << run.dump;
  EXPECT_NE(run.row(13).find("Width < 100.00 \u00B5m"), std::string::npos) << run.dump;
  EXPECT_EQ(run.beeps, 1);
  const auto screen = read_screenshot(run.screenshot);
  EXPECT_GT(pixels_in_cell(screen, 8, 22, kWhite), 0);  // F4 still active

  // Put back to 50 ohms, the board is left; the refusal leaves nothing
  // pending that a later message of another window would show instead of
  // its own.
  const RunResult mended = run_mivo({.keys = too_big + "{F1}{Home}50.0{F3}t=", .screenshot = true});
  EXPECT_NE(mended.dump.find("Number is missing"), std::string::npos) << mended.dump;
  EXPECT_EQ(mended.dump.find("Impedance too big"), std::string::npos) << mended.dump;
  const auto parts = read_screenshot(mended.screenshot);
  EXPECT_GT(pixels_in_cell(parts, 8, 11, kWhite), 0);  // F3 active
}

TEST(BoardWindow, CursorKeys) {
  // The zd line is "zd   50.000  \u03A9": its value starts in column 7 and
  // its end column is 16, just after the unit; column 5 is the first a
  // character may go in.
  struct Case {
    const char* keys;
    const char* shown;
  };
  const Case cases[] = {
      {"{Home}7", "zd   70.000  \u03A9"},
      {"{End}7", "zd   50.000  \u03A97"},
      {"{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}7",
       "zd   50.000  \u03A97"},  // Right stops at the end column
      {"{Home}{Left}{Left}{Left}{Left}{Left}7", "zd 7 50.000  \u03A9"},
      {"{Home}{Left}{Left}{Bksp}{Bksp}7", "zd 7 50.000  \u03A9"},  // nothing left of 5
      {"{Home}{Ins}7", "zd   750.000  \u03A9"},
      {"{Home}{Del}", "zd   0.000  \u03A9"},
      {"{Home}{Right}{Bksp}", "zd   0.000  \u03A9"},
  };
  for (const Case& c : cases) {
    const RunResult run = run_mivo({.keys = std::string("x{F4}") + c.keys});
    EXPECT_EQ(left_window_row(run, 23), c.shown) << c.keys;
    EXPECT_EQ(run.beeps, 0) << c.keys;
  }
}

TEST(BoardWindow, AFailedCheckKeepsTheCursorAndTheNextMoveGoesOn) {
  // The Up that finds h wrong stays on h (cursor on the second point); the
  // check ran, so the next Up moves on to er, column 10: its 8.
  const RunResult run = run_mivo({.keys = "x{F4}{Down}{Down}{Down}{Home}{Right}{Right}.{Up}{Up}5"});
  EXPECT_EQ(left_window_row(run, 26), "h     1..00 mm");
  EXPECT_EQ(left_window_row(run, 25), "er    4.500");
  EXPECT_EQ(run.beeps, 1);  // the message only
}

TEST(BoardWindow, TheLineLeftShowsWhatItNowReads) {
  // s is left wrong; then zd loses the blank before its unit, which reads
  // and is rebuilt with it. The check that then stops at s must still show
  // zd as it was rebuilt.
  const RunResult run = run_mivo(
      {.keys = "x{F4}{Down}{Down}{Down}{Down}{Home}{Right}.{Down}{Up}{Up}{Up}{Up}{End}{Left}"
               "{Bksp}{Down}"});
  EXPECT_NE(run.row(14).find("in s  "), std::string::npos) << run.dump;
  EXPECT_EQ(left_window_row(run, 23), "zd   50.000  \u03A9");
  EXPECT_EQ(left_window_row(run, 27), "s   1.0.000 mm");
}

TEST(BoardWindow, UpScrollsBackAndBeepsAtTheFirstParameter) {
  const RunResult run =
      run_mivo({.keys = "x{F4}{Down}{Down}{Down}{Down}{Down}{Down}{Up}{Up}{Up}{Up}{Up}{Up}"});
  EXPECT_EQ(left_window_row(run, 23), "zd   50.000  \u03A9");
  EXPECT_EQ(left_window_row(run, 28), "c    75.000 mm");
  EXPECT_EQ(run.beeps, 0);
  const RunResult beeped =
      run_mivo({.keys = "x{F4}{Down}{Down}{Down}{Down}{Down}{Down}{Up}{Up}{Up}{Up}{Up}{Up}{Up}"});
  EXPECT_EQ(beeped.beeps, 1);
}

TEST(BoardWindow, LeavingRedrawsThePartsWindowItCovered) {
  // With the extended parts view the PARTS window runs down to row 30 again.
  const RunResult extended = run_mivo({.keys = "x{Tab}{F4}{F1}"});
  EXPECT_EQ(left_window_row(extended, 22), "k");
  EXPECT_EQ(left_window_row(extended, 29), "r");
  EXPECT_EQ(extended.dump.find("F4 : BOARD"), std::string::npos) << extended.dump;
  // The board's key help stood over the normal PARTS window.
  const RunResult help = run_mivo({.keys = "x{F4}{F10}{F1}"});
  EXPECT_EQ(help.dump.find("BOARD HELP"), std::string::npos) << help.dump;
  EXPECT_EQ(left_window_row(help, 12), "a l 50 \u03A9");  // the settings circuit's part a
  EXPECT_EQ(left_window_row(help, 20), "i");
}

TEST(BoardWindow, KeysWithoutMeaning) {
  struct Case {
    const char* keys;
    int beeps;
  };
  const Case cases[] = {
      {"{Ctrl+[}", 0},  // no key code at all: ignored
      {"x", 1},         // not a character of a board line
      {"{PgDn}", 1},
      {"{F4}", 0},  // already here
  };
  for (const Case& c : cases) {
    const RunResult run = run_mivo({.keys = std::string("x{F4}") + c.keys});
    EXPECT_EQ(run.beeps, c.beeps) << c.keys;
    EXPECT_EQ(left_window_row(run, 23), "zd   50.000  \u03A9") << c.keys;
  }
  // A resumed exit continues the window: the next key edits zd.
  const RunResult resumed = run_mivo({.keys = "x{F4}{Esc}x{Home}7"});
  EXPECT_EQ(left_window_row(resumed, 23), "zd   70.000  \u03A9");
}

TEST(BoardWindow, TabCyclesTheBoardType) {
  struct Case {
    const char* keys;
    const char* shown;
  };
  const Case cases[] = {{"{Tab}", "Tab  Manhattan"},
                        {"{Tab}{Tab}", "Tab  Stripline"},
                        {"{Tab}{Tab}{Tab}", "Tab  Microstrip"}};
  for (const Case& c : cases) {
    const RunResult run = run_mivo({.keys = std::string("x{F4}") + c.keys});
    EXPECT_EQ(left_window_row(run, 29), c.shown) << c.keys;
  }
}

TEST(BoardWindow, EnterWrapsAtTheLastLineAndDownBeeps) {
  // The last line is vp, after the seventeen parameters and dm, fp, vd.
  const std::string to_last = "x{F4}" + [] {
    std::string keys;
    for (int i = 0; i < 17; ++i) keys += "{Down}";
    return keys;
  }();
  const RunResult wrapped = run_mivo({.keys = to_last + "{Enter}"});
  EXPECT_EQ(left_window_row(wrapped, 23), "zd   50.000  \u03A9");
  EXPECT_EQ(wrapped.beeps, 0);
  const RunResult beeped = run_mivo({.keys = to_last + "{Down}"});
  EXPECT_EQ(beeped.beeps, 1);
  EXPECT_EQ(left_window_row(beeped, 24), "m     0.600");
  EXPECT_EQ(left_window_row(beeped, 25), "dm     0 off");
  EXPECT_EQ(left_window_row(beeped, 26), "fp  0603 footprint");
  EXPECT_EQ(left_window_row(beeped, 27), "vd    0.400 mm");
  EXPECT_EQ(left_window_row(beeped, 28), "vp    0.800 mm");
  const RunResult top = run_mivo({.keys = "x{F4}{Up}"});
  EXPECT_EQ(top.beeps, 1);
}

TEST(BoardWindow, DmLineTogglesAndSaysMicrostripOnly) {
  std::string keys = "x{F4}";
  for (int i = 0; i < 14; ++i) keys += "{Down}";
  struct Case {
    const char* keys;
    const char* shown;
    int beeps;
  };
  const Case cases[] = {
      {" ", "dm     1 on", 0},
      {"  ", "dm     0 off", 0},
      {"1", "dm     1 on", 0},
      {"11", "dm     1 on", 0},
      {"10", "dm     0 off", 0},
      {"5", "dm     0 off", 1},  // no text to edit
      {"1{Tab}", "dm 1 microstrip only", 0},
      {"1{Tab}{Tab}{Tab}", "dm     1 on", 0},
      {"{Tab} ", "dm 1 microstrip only", 0},  // still set, for a microstrip board
  };
  for (const Case& c : cases) {
    const RunResult run = run_mivo({.keys = keys + c.keys});
    EXPECT_EQ(left_window_row(run, 28), c.shown) << c.keys;
    EXPECT_EQ(run.beeps, c.beeps) << c.keys;
  }
}

// With dm on, the = read-out of a placed line names the models at the two
// ends of its first placement (FOLDSTUB: a through line with the stub's tee,
// the stub's two halves with the tee, the mitred bend and the open end).
// fp, vd and vp follow dm: Space steps the footprint, the via's lines are
// edited as text and saved only off their defaults.
TEST(BoardWindow, FabSettingsAreEditedCheckedAndSaved) {
  std::string to_fp = "x{F4}";
  for (int i = 0; i < 15; ++i) to_fp += "{Down}";
  const auto dir = fresh_dir("board_fab");
  const RunResult saved = run_mivo(
      {.keys = to_fp + " {Down}{Home}0.3{Down}{Home}1.2{F2}{Ctrl+S}FAB{Enter}", .work_dir = dir});
  EXPECT_EQ(left_window_row(saved, 26), "fp  0805 footprint");
  EXPECT_EQ(saved.beeps, 0);
  const std::string text = file_text(dir / "FAB.MIV");
  EXPECT_NE(text.find("\r\nm     0.600       {mitring fraction. 0<=m<1}\r\n"
                      "fp  0805          {chip footprint: 0402, 0603, 0805, 1206}\r\n"
                      "vd    0.300 mm    {plated via drill. vd>0}\r\n"
                      "vp    1.200 mm    {via pad. vp>vd}\r\n\\k"),
            std::string::npos)
      << text;

  struct Case {
    const char* what;
    const char* keys;
    const char* line2;
    const char* line3;
    int beeps;
  };
  const Case refused[] = {
      {"pad as wide as its drill", "{Down}{Down}{Home}0.4{Enter}", "Via pad must be",
       "wider than vd", 1},
      // Refused again on F1: the window is not left.
      {"drill beyond the pad", "{Down}{Home}0.9{Enter}{F1}", "Via pad must be", "wider than vd", 2},
      {"drill in hertz", "{Down}{End}{Left}{Left}H{Enter}", "Bad value or unit", "in vd ", 1},
  };
  for (const Case& c : refused) {
    const RunResult run = run_mivo({.keys = to_fp + c.keys});
    EXPECT_NE(run.row(13).find(c.line2), std::string::npos) << c.what << "\n" << run.dump;
    EXPECT_NE(run.row(14).find(c.line3), std::string::npos) << c.what;
    EXPECT_EQ(run.beeps, c.beeps) << c.what;
  }
  // fp takes no text: a digit beeps and leaves it.
  const RunResult digit = run_mivo({.keys = to_fp + "8"});
  EXPECT_EQ(digit.beeps, 1);
  EXPECT_EQ(left_window_row(digit, 28), "fp  0603 footprint");
}

TEST(BoardWindow, ReadOutOfALineNamesTheModelsAtItsEnds) {
  const std::string file = std::string(MIVO_SOURCE_DIR) + "/examples/FOLDSTUB.MIV";
  struct Case {
    const char* keys;
    const char* shown;
  } cases[] = {{"{F3}=", "Ends: -, tee"},
               {"{F3}{Down}=", "Ends: tee, mitre"},
               {"{F3}{Down}{Down}=", "Ends: mitre, open"}};
  for (const Case& c : cases) {
    const RunResult run = run_mivo({.args = {file}, .keys = c.keys});
    EXPECT_TRUE(contains(run.dump, c.shown)) << c.keys << "\n" << run.dump;
  }
  // With dm switched off in the BOARD window the read-out is as it always was.
  std::string keys = "{F4}";
  for (int i = 0; i < 14; ++i) keys += "{Down}";
  const RunResult off = run_mivo({.args = {file}, .keys = keys + " {F3}="});
  EXPECT_FALSE(contains(off.dump, "Ends:")) << off.dump;
  EXPECT_TRUE(contains(off.dump, "mt: ")) << off.dump;
}

TEST(BoardWindow, LineTooLong) {
  const RunResult run = run_mivo({.keys = "x{F4}{Ins}{Home}1111"});
  EXPECT_NE(run.row(13).find("Line too long"), std::string::npos) << run.dump;
  // Each character past 16 is dropped: the unit and then a blank went.
  EXPECT_EQ(left_window_row(run, 23), "zd   111150.000");
}

TEST(BoardWindow, KeyHelpFollowsTheScrolling) {
  const RunResult run = run_mivo({.keys = "x{F4}{F10}{Down}{Down}{Down}{Down}{Down}{Down}"});
  EXPECT_NE(run.row(11).find(" BOARD HELP "), std::string::npos);
  EXPECT_EQ(left_window_row(run, 12), "fd: design frequency");  // scrolled by one
  EXPECT_EQ(left_window_row(run, 20), "Tab : toggle type");

  // At the last setting the box ends with the via's pad.
  std::string down;
  for (int i = 0; i < 30; ++i) down += "{Down}";
  const RunResult bottom = run_mivo({.keys = "x{F4}{F10}" + down});
  EXPECT_EQ(left_window_row(bottom, 19), "vp: via pad");
  EXPECT_EQ(left_window_row(bottom, 20), "Tab : toggle type");
}

}  // namespace
}  // namespace mivo::test
