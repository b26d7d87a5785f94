// SPDX-License-Identifier: GPL-3.0-or-later
// The PLOT window end to end: its lines and their editor, the checks of the
// plot key with the cursor on the offending line, the Smith chart switches
// and the read-outs that need a plot.
#include <gtest/gtest.h>

#include "harness.h"

namespace mivo::test {
namespace {

// From the Points line: Up four times reaches du, Down twice S1.
constexpr const char* kToDu = "x{F2}{Up}{Up}{Up}{Up}";

// The shipped settings without their layout and with S11 the only
// selection: a circuit with nothing drawn and free selection lines.
std::string settings_without_layout() {
  std::string text = settings_with_parts({"l 50 O ", "at 6dB ", "xf 2:1 ", "t75O90D"});
  const std::string second = "S   21 \r\n";
  if (const std::size_t at = text.find(second); at != std::string::npos)
    text.erase(at, second.size());
  return text;
}

TEST(PlotWindow, LinesOfTheDefaultKey) {
  const RunResult run = run_mivo({.keys = "x{F2}"});
  EXPECT_EQ(left_window_row(run, 2), "Points 51");
  EXPECT_EQ(left_window_row(run, 3), "Smith radius 1");
  EXPECT_EQ(left_window_row(run, 5), "  S11");  // its square is drawn in the cells before it
  EXPECT_EQ(run.cells(16).substr(29, 1), "0");
  EXPECT_EQ(run.cells(29).substr(27, 3), "-50");
  EXPECT_EQ(run.cells(30).substr(31, 1), "0");
  EXPECT_EQ(run.cells(30).substr(77, 1), "2");
  EXPECT_EQ(run.cells(30).substr(52, 5), "f GHz");
}

TEST(PlotWindow, SixthCharacterOfDuIsDropped) {
  const RunResult run = run_mivo({.keys = std::string(kToDu) + "-10.51"});
  EXPECT_TRUE(contains(run.row(28), "Line too long")) << run.dump;
  const std::string row = run.cells(16);
  EXPECT_TRUE(contains(row.substr(24, 6), "-10.5")) << row;
  EXPECT_EQ(row.find("-10.51"), std::string::npos);
  EXPECT_EQ(run.beeps, 1);  // the message's
}

TEST(PlotWindow, SelectionLinesTakeOnlyPortDigits) {
  // 5 beeps on a selection line and leaves it as it was.
  const std::string settings = settings_without_layout();
  const RunResult five = run_mivo({.keys = "x{F2}{Down}{Down}{Right}5", .settings = settings});
  EXPECT_EQ(five.beeps, 1);
  EXPECT_TRUE(contains(five.row(5), "S11"));
  // A line left with one digit, or a space among its digits, goes back to
  // "S" and is blanked with its symbol.
  for (const char* keys : {"x{F2}{Down}{Down}{Down}2{Down}", "x{F2}{Down}{Down}{Down}2 {Down}",
                           "x{F2}{Down}{Down}{Right} {Up}"}) {
    const RunResult run = run_mivo({.keys = keys, .settings = settings});
    const int row = contains(keys, "{Right} ") ? 5 : 6;
    EXPECT_EQ(left_window_row(run, row), "") << keys << "\n" << run.dump;
  }
  // A whole pair stays.
  const RunResult kept =
      run_mivo({.keys = "x{F2}{Down}{Down}{Down}21{Down}", .settings = settings});
  EXPECT_EQ(left_window_row(kept, 6), "  S21");
}

TEST(PlotWindow, CodedMessagesPutTheCursorOnTheirLine) {
  struct Case {
    std::string keys;  // the failing plot, then a character typed at the cursor
    const char* line1;
    const char* line2;
    int row;               // where the typed character lands
    int column;            // 0-based
    const char* expected;  // the cells there afterwards
  };
  const Case cases[] = {
      // du = dl: code 33, cursor on dl.
      {std::string(kToDu) + "-50p9", " Plot must have", "maximum dB >", 29, 27, "950"},
      // fl < 0: code 34 on fl.
      {"x{F2}{Up}{Up}-1p7", " Plot must have", "frequency >= 0", 30, 31, "71"},
      // fl = fu: code 35 on fu; typing at the end of the right-aligned
      // line moves it one left, so that the cursor stays before column 79.
      {"x{F2}{Up}{Up}2p5", " Plot must have", "maximum x >", 30, 76, "5"},
      // sr = 0: code 22 on the Smith radius line.
      {"x{F2}{Down}{End}{Bksp}0p4", " The Smith chart", "radius must be >0", 3, 14, "4"},
  };
  for (const Case& c : cases) {
    const RunResult run = run_mivo({.keys = c.keys});
    EXPECT_TRUE(contains(run.row(27), c.line1)) << c.keys << "\n" << run.dump;
    EXPECT_TRUE(contains(run.row(28), c.line2)) << c.keys;
    EXPECT_EQ(
        run.cells(c.row).substr(static_cast<std::size_t>(c.column), std::string(c.expected).size()),
        c.expected)
        << c.keys << "\n"
        << run.dump;
  }
}

TEST(PlotWindow, PlotWithoutACircuit) {
  const RunResult run = run_mivo({.keys = "x{F2}p", .settings = settings_without_layout()});
  EXPECT_TRUE(contains(run.row(27), "No circuit")) << run.dump;
  EXPECT_TRUE(contains(run.row(28), "to analyse"));
}

TEST(PlotWindow, ReadoutsNeedAPlot) {
  const RunResult equals = run_mivo({.keys = "x{F2}{Down}{Down}="});
  EXPECT_TRUE(contains(equals.row(27), "The circuit must")) << equals.dump;
  EXPECT_TRUE(contains(equals.row(28), "be plotted first"));
  EXPECT_TRUE(contains(equals.row(29), "Press P or F"));
  // Markers without curves do nothing, quietly.
  const RunResult markers = run_mivo({.keys = "x{F2}{PgUp}{PgDn}"});
  EXPECT_EQ(markers.beeps, 0);
}

TEST(PlotWindow, LargeSmithChartAndBack) {
  const RunResult large = run_mivo({.keys = "x{F2}{Alt+S}", .screenshot = true});
  EXPECT_TRUE(contains(large.row(29), "Start")) << large.dump;
  EXPECT_TRUE(contains(large.row(29), "Stop"));
  EXPECT_FALSE(contains(large.row(1), "F1 : LAYOUT"));
  EXPECT_FALSE(contains(large.row(16), "0 "));
  const auto screen = read_screenshot(large.screenshot);
  ASSERT_FALSE(screen.empty());
  EXPECT_EQ(screen[230 * 640 + 416 + 217], kLightGreen);  // the rim of the large chart
  // du and dl are out of the ring: Up from Points reaches fu, fl, then S4.
  const RunResult ring = run_mivo({.keys = "x{F2}{Alt+S}{Up}{Up}{Up}3"});
  EXPECT_TRUE(contains(ring.row(8), "S3")) << ring.dump;
  // i and s are refused with the large chart.
  const RunResult impulse = run_mivo({.keys = "x{F2}{Alt+S}i"});
  EXPECT_TRUE(contains(impulse.row(27), "Unavailable")) << impulse.dump;
  // Back to the small chart: the layout and the rectangular plot return.
  const RunResult back = run_mivo({.keys = "x{F2}{Alt+S}{Alt+S}"});
  EXPECT_TRUE(contains(back.row(1), "F1 : LAYOUT")) << back.dump;
  EXPECT_TRUE(contains(back.row(15), "F9 Help"));
  EXPECT_EQ(back.cells(29).substr(27, 3), "-50");
  // Leaving the window for another gives the layout its room back.
  const RunResult left = run_mivo({.keys = "x{F2}{Alt+S}{F3}"});
  EXPECT_TRUE(contains(left.row(1), "F1 : LAYOUT")) << left.dump;
}

TEST(PlotWindow, TabSwitchesTheGrid) {
  const RunResult impedance = run_mivo({.keys = "x{F2}", .screenshot = true});
  const RunResult admittance = run_mivo({.keys = "x{F2}{Tab}", .screenshot = true});
  const auto a = read_screenshot(impedance.screenshot);
  const auto b = read_screenshot(admittance.screenshot);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  // The r = 1 circle touches the centre from the right on the impedance
  // grid and from the left on the admittance grid: compare its far edge.
  int right = 0, left = 0;
  for (int y = 40; y < 180; ++y) {
    right += a[static_cast<std::size_t>(y * 640 + 527 + 54 + 10)] == kLightGreen ? 1 : 0;
    left += b[static_cast<std::size_t>(y * 640 + 527 - 54 - 10)] == kLightGreen ? 1 : 0;
  }
  EXPECT_GT(right, 0);
  EXPECT_EQ(right, left);
  EXPECT_EQ(admittance.beeps, 0);
}

TEST(PlotWindow, EveryKeyLeavesTheWindowUsable) {
  // Each key of the window and a few it does not know, in a row, twice;
  // then the window still edits its lines.
  std::string keys = "x{F2}";
  for (int i = 0; i < 2; ++i) {
    keys +=
        "{Up}{Down}{Left}{Right}{Home}{End}{Ins}{Del}{Bksp}0.5-+, p{Ctrl+P}f{Ctrl+F}i"
        "sIS{Tab}{Alt+S}={PgUp}{PgDn}{Ctrl+A}{Ctrl+S}{Alt+A}{F8}{F10}{F10}{F5}{F6}qz"
        "{Alt+S}{Tab}hH{Esc}x{F9}{Esc}{Down}";
  }
  keys += "{F1}{F2}{Down}{Down}{End}{Bksp}{Bksp}22";
  const RunResult run = run_mivo({.keys = keys});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.row(1), "F2 : PLOT")) << run.dump;
  EXPECT_TRUE(contains(run.dump, "S22")) << run.dump;
}

}  // namespace
}  // namespace mivo::test
