// The PARTS window end to end: typing part lines, the "=" read-out, leaving.
#include <gtest/gtest.h>

#include "harness.h"

namespace mivo::test {
namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The interior of a left-column row (columns 2 to 23), trailing blanks removed.
std::string left_row(const RunResult& run, int r) {
  const std::string row = run.row(r);
  if (!row.starts_with("\u2502")) return "";
  std::string cells = row.substr(3);
  cells = cells.substr(0, cells.find("\u2502"));
  cells.erase(cells.find_last_not_of(' ') + 1);
  return cells;
}

TEST(PartsWindow, TypedLineAndReadout) {
  // The same line typed with Alt+O / Alt+D and with UTF-8 symbols.
  for (const char* keys : {"xt 50{Alt+O} 90{Alt+D}=", "xt 50\u03A9 90\u00B0="}) {
    const RunResult run = run_mivo({.keys = keys});
    EXPECT_EQ(left_row(run, 12), "a t 50\u03A9 90\u00B0") << keys;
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
      {"x{F4}{Down}{Home}30.00{F3}t 50\u03A9 90\u00B0 !=", " Z : 45.094 \u03A9", " l : 90.000\u00B0",
       "Dispersion!"},
  };
  for (const Case& c : cases) {
    const RunResult run = run_mivo({.keys = c.keys});
    EXPECT_TRUE(contains(run.row(27), c.line1)) << c.keys << "\n" << run.dump;
    EXPECT_TRUE(contains(run.row(28), c.line2)) << c.keys;
    EXPECT_TRUE(contains(run.row(29), c.line3)) << c.keys;
    EXPECT_EQ(run.beeps, 0) << c.keys;
  }
  // Lumped parts, transformers and attenuators have no read-out: a beep.
  EXPECT_EQ(run_mivo({.keys = "xl 10nH="}).beeps, 1);
}

TEST(PartsWindow, WrongLineKeepsTheWindowWithItsMessage) {
  const RunResult run = run_mivo({.keys = "xt 50\u03A9 90{F1}", .screenshot = true});
  EXPECT_TRUE(contains(run.dump, "Invalid tline")) << run.dump;
  EXPECT_TRUE(contains(run.dump, "length unit")) << run.dump;
  const auto screen = read_screenshot(run.screenshot);
  EXPECT_GT(pixels_in_cell(screen, 8, 11, kWhite), 0);  // still PARTS
  EXPECT_EQ(pixels_in_cell(screen, 33, 1, kWhite), 0);
  EXPECT_EQ(run.beeps, 1);
  // A unit followed by a stray character puts the cursor after the unit, on
  // the stray character: Del removes it and the window can be left.
  const RunResult fixed =
      run_mivo({.keys = "xt 50\u03A9x 90\u00B0{F1}{Del}{F1}", .screenshot = true});
  EXPECT_EQ(left_row(fixed, 12), "a t 50\u03A9 90\u00B0");
  const auto after = read_screenshot(fixed.screenshot);
  EXPECT_GT(pixels_in_cell(after, 33, 1, kWhite), 0);  // LAYOUT now
}

TEST(PartsWindow, EnterWrapsAndDownBeepsAtTheLastLine) {
  const RunResult enter = run_mivo({.keys = "x{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
                                             "{Enter}{Enter}A"});
  EXPECT_EQ(left_row(enter, 12), "a A");  // nine Enters from a come back to a
  EXPECT_EQ(enter.beeps, 0);
  const RunResult down = run_mivo({.keys = "x{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}"
                                            "{Down}I"});
  EXPECT_EQ(down.beeps, 1);
  EXPECT_EQ(left_row(down, 20), "i I");
  const RunResult up = run_mivo({.keys = "x{Up}"});
  EXPECT_EQ(up.beeps, 1);
}

TEST(PartsWindow, TheLabelCannotBeDeleted) {
  const RunResult run = run_mivo({.keys = "x50{Bksp}{Bksp}{Bksp}{Bksp}{Home}{Bksp}"});
  EXPECT_EQ(left_row(run, 12), "a");
  EXPECT_EQ(run.beeps, 0);
}

TEST(PartsWindow, ExtendedViewShowsPartsJtoR) {
  const RunResult run = run_mivo({.keys = "x{Tab}"});
  EXPECT_EQ(left_row(run, 21), "j");
  EXPECT_EQ(left_row(run, 29), "r");
  EXPECT_TRUE(run.row(30).starts_with("\u2558"));  // the frame runs to row 30
  EXPECT_FALSE(contains(run.dump, "F4 : BOARD"));
  // Enter on r wraps to a.
  std::string keys = "x{Tab}";
  for (int i = 0; i < 18; ++i) keys += "{Enter}";
  keys += "Z";
  EXPECT_EQ(left_row(run_mivo({.keys = keys}), 12), "a Z");
  // Tab again: the normal view with the BOARD window below.
  const RunResult back = run_mivo({.keys = "x{Tab}{Tab}"});
  EXPECT_TRUE(contains(back.dump, "F4 : BOARD"));
}

TEST(PartsWindow, LineTooLong) {
  const RunResult run = run_mivo({.keys = "xt 50\u03A9 90\u00B0 123456789012"});
  EXPECT_TRUE(contains(run.dump, "Line too long")) << run.dump;
  EXPECT_EQ(left_row(run, 12), "a t 50\u03A9 90\u00B0 123456789");  // 21 characters
}

TEST(PartsWindow, CommentEntryEscKeepsTheComment) {
  const RunResult typed = run_mivo({.keys = "x{Ctrl+N}my amplifier{Enter}{Ctrl+N}{Esc}"});
  EXPECT_EQ(typed.status, 0);
  // Esc gives the preset back: a third Ctrl+N shows it.
  const RunResult shown = run_mivo({.keys = "x{Ctrl+N}my amplifier{Enter}{Ctrl+N}{Esc}{Ctrl+N}"});
  EXPECT_TRUE(contains(shown.dump, "my amplifier")) << shown.dump;
}

}  // namespace
}  // namespace mivo::test
