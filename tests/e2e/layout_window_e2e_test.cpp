// SPDX-License-Identifier: GPL-3.0-or-later
// The LAYOUT window end to end: drawing from the keyboard, what the board
// shows, the keystroke list as saved, and the rebuild by replay.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "harness.h"

namespace mivo::test {
namespace {

constexpr std::uint32_t kBrown = 0xAA5500;  // colour 6

// Two 50-ohm quarter-wave lines a and b (39.8 mm, 80 pixels, on the
// default board of 100 mm: 0.5 mm a pixel from pixel (203, 12)).
std::string two_lines() { return settings_with_parts({"t 50O 90D", "t 50O 90D"}); }

std::uint32_t pixel(const std::vector<std::uint32_t>& screen, int x, int y) {
  return screen.at(static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x));
}

int pixels_in(const std::vector<std::uint32_t>& screen, int left, int top, int right, int bottom,
              std::uint32_t rgb) {
  int count = 0;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) count += pixel(screen, x, y) == rgb ? 1 : 0;
  }
  return count;
}

// A circuit file of its own (the settings file less its header line).
std::filesystem::path circuit_file(const std::filesystem::path& dir, const std::string& extra) {
  const auto path = dir / "LINE.MIV";
  std::ofstream(path, std::ios::binary) << "layout test\r\n" << two_lines().substr(81) << extra;
  return path;
}

TEST(LayoutWindow, DrawnLineOnTheBoardAndItsKeystrokes) {
  const auto dir = fresh_dir("layout_draw");
  circuit_file(dir, "");
  // From port 1 (0, 12.5 mm) a line to the right, grounded at its far end,
  // then the circuit saved from the PLOT window.
  const RunResult run = run_mivo({.args = {"LINE"},
                                  .keys = "{F1}!{Right}={F2}{Ctrl+S}{Enter}",
                                  .screenshot = true,
                                  .work_dir = dir});
  const auto screen = read_screenshot(run.screenshot);
  ASSERT_EQ(screen.size(), 640u * 480u);
  // Free ports 2, 3, 4 at the corners of the connector rectangle of the
  // 200-pixel board square: (403, 37), (203, 187), (403, 187).
  EXPECT_EQ(pixel(screen, 405, 37), kBrown);
  EXPECT_EQ(pixel(screen, 205, 187), kBrown);
  EXPECT_EQ(pixel(screen, 405, 187), kBrown);
  EXPECT_EQ(pixel(screen, 201, 187), kBrown);
  EXPECT_NE(pixel(screen, 200, 187), kBrown);
  // Port 1 is joined: its digit left of the port in colour 12.
  EXPECT_GT(pixels_in(screen, 190, 29, 199, 45, kLightRed), 0);
  EXPECT_EQ(pixels_in(screen, 190, 179, 199, 195, kLightRed), 0);  // port 3's is not
  // The line is filled in colour 6 from x = 203 to 283, about 6 pixels high.
  EXPECT_EQ(pixel(screen, 215, 37), kBrown);
  EXPECT_EQ(pixel(screen, 275, 38), kBrown);
  EXPECT_NE(pixel(screen, 215, 45), kBrown);
  EXPECT_NE(pixel(screen, 290, 37), kBrown);
  // Its letter in colour 12 at its centre, the ground symbol in colour 14 at its end.
  EXPECT_GT(pixels_in(screen, 236, 29, 250, 45, kLightRed), 0);
  EXPECT_EQ(pixels_in(screen, 279, 37, 287, 37, kYellow), 9);
  EXPECT_EQ(pixels_in(screen, 281, 39, 285, 39, kYellow), 5);
  EXPECT_EQ(pixels_in(screen, 282, 41, 284, 41, kYellow), 3);

  const std::string saved = file_text(dir / "LINE.MIV");
  EXPECT_TRUE(
      contains(saved, "\\c{ircuit}\r\n  33   0  shift-1\r\n 205   2  right\r\n  61   2  =\r\n"))
      << saved;
  std::filesystem::remove_all(dir);
}

TEST(LayoutWindow, DisplacementAndRefusals) {
  const RunResult run = run_mivo({.keys = "x{F1}{Right}", .settings = two_lines()});
  EXPECT_TRUE(contains(run.row(10), "x 39.8")) << run.dump;
  EXPECT_TRUE(contains(run.row(10), "mm")) << run.dump;
  EXPECT_EQ(run.beeps, 0);
  // The part lies beyond the board's right edge: the message and a beep;
  // a key the layout does not know beeps too.
  const RunResult refused = run_mivo({.keys = "x{F1}{Right}{Right}", .settings = two_lines()});
  EXPECT_TRUE(contains(refused.dump, "The part lies")) << refused.dump;
  EXPECT_TRUE(contains(refused.dump, "outside the board")) << refused.dump;
  EXPECT_EQ(refused.beeps, 1);
  EXPECT_EQ(run_mivo({.keys = "x{F1}z", .settings = two_lines()}).beeps, 1);
}

TEST(LayoutWindow, KeyHelpAndErase) {
  const RunResult help = run_mivo({.keys = "x{F1}{F10}", .settings = two_lines()});
  EXPECT_TRUE(contains(help.row(22), "LAYOUT HELP")) << help.dump;
  EXPECT_TRUE(contains(help.row(27), "erase crct")) << help.dump;
  // Ctrl+E leaves the empty board: the line's pixels are gone.
  const RunResult erased =
      run_mivo({.keys = "x{F1}{Right}{Ctrl+E}", .screenshot = true, .settings = two_lines()});
  const auto screen = read_screenshot(erased.screenshot);
  ASSERT_EQ(screen.size(), 640u * 480u);
  EXPECT_EQ(pixels_in(screen, 310, 105, 370, 115, kBrown), 0);
  const RunResult drawn =
      run_mivo({.keys = "x{F1}{Right}", .screenshot = true, .settings = two_lines()});
  EXPECT_GT(pixels_in(read_screenshot(drawn.screenshot), 310, 105, 370, 115, kBrown), 0);
}

TEST(LayoutWindow, ModelledNodesAreMarkedWhenDmIsOn) {
  // A line from port 1 and back over it: its far end, pixel (283, 37), is an
  // open end; the cursor stands at port 1, away from the mark.
  std::string dm_on = "x{F4}";
  for (int i = 0; i < 14; ++i) dm_on += "{Down}";
  dm_on += "1";
  struct Case {
    std::string keys;
    bool marked;
  };
  const Case cases[] = {{"x{F1}!{Right}{Left}", false},
                        {dm_on + "{F1}!{Right}{Left}", true},
                        {dm_on + "{Tab}{Tab}{F1}!{Right}{Left}", false}};  // stripline
  for (const Case& c : cases) {
    const RunResult run = run_mivo({.keys = c.keys, .screenshot = true, .settings = two_lines()});
    const auto screen = read_screenshot(run.screenshot);
    ASSERT_EQ(screen.size(), 640u * 480u);
    EXPECT_EQ(pixels_in(screen, 280, 34, 286, 40, kLightGreen), c.marked ? 9 : 0) << c.keys;
    EXPECT_EQ(pixels_in(screen, 204, 13, 402, 211, kLightGreen), c.marked ? 9 : 0) << c.keys;
  }
}

TEST(LayoutWindow, HelpPagerRebuildsTheLayout) {
  const RunResult run =
      run_mivo({.keys = "x{F1}{Right}{F9}{Esc}", .screenshot = true, .settings = two_lines()});
  const auto screen = read_screenshot(run.screenshot);
  ASSERT_EQ(screen.size(), 640u * 480u);
  EXPECT_GT(pixels_in(screen, 310, 105, 370, 115, kBrown), 0);
  EXPECT_TRUE(contains(run.row(1), "F1 : LAYOUT")) << run.dump;
  EXPECT_TRUE(contains(run.row(15), "File : SETUP")) << run.dump;
  EXPECT_FALSE(contains(run.dump, "Checking Circuit")) << run.dump;
}

TEST(LayoutWindow, BoardChangeRebuildsTheLayout) {
  // s from 100 to 200 mm: port 1 moves down to y = 62.5 mm (pixel row 75)
  // and the 39.8 mm line shrinks to 40 pixels.
  const RunResult run = run_mivo({.keys = "x{F1}!{Right}{F4}{Down}{Down}{Down}{Down}{Home}2{F2}",
                                  .screenshot = true,
                                  .settings = two_lines()});
  const auto screen = read_screenshot(run.screenshot);
  ASSERT_EQ(screen.size(), 640u * 480u);
  EXPECT_EQ(pixels_in(screen, 203, 30, 300, 44, kBrown), 0);
  EXPECT_EQ(pixel(screen, 210, 75), kBrown);
  EXPECT_EQ(pixel(screen, 240, 75), kBrown);
  EXPECT_NE(pixel(screen, 250, 75), kBrown);
  EXPECT_GT(pixels_in(screen, 190, 67, 199, 83, kLightRed), 0);  // port 1 still joined
  EXPECT_FALSE(contains(run.dump, "Checking Circuit")) << run.dump;
}

TEST(LayoutWindow, FileLayoutIsReplayedAtStart) {
  const auto dir = fresh_dir("layout_replay");
  circuit_file(dir, "\\c{ircuit}\r\n  33   0  shift-1\r\n 205   2  right\r\n  61   2  =\r\n");
  const RunResult run =
      run_mivo({.args = {"LINE"}, .keys = "{F2}", .screenshot = true, .work_dir = dir});
  const auto screen = read_screenshot(run.screenshot);
  ASSERT_EQ(screen.size(), 640u * 480u);
  EXPECT_EQ(pixel(screen, 215, 37), kBrown);
  EXPECT_EQ(pixels_in(screen, 279, 37, 287, 37, kYellow), 9);
  EXPECT_FALSE(contains(run.dump, "Checking Circuit")) << run.dump;
  EXPECT_FALSE(contains(run.dump, "Circuit changed")) << run.dump;
  std::filesystem::remove_all(dir);
}

TEST(LayoutWindow, LongerPartStopsTheReplayInThePartsWindow) {
  // a right, b down, a left, a up: back on the first node, which is grounded.
  const std::string draw = "x{F1}{Right}b{Down}a{Left}{Up}=";
  // b becomes 80 degrees long: the last line no longer ends on the first node.
  const std::string edit = "{F3}{Down}{End}{Bksp}{Bksp}{Bksp}80{Alt+D}{F1}";
  const RunResult run =
      run_mivo({.keys = draw + edit, .screenshot = true, .settings = two_lines()});
  EXPECT_TRUE(contains(run.dump, "Circuit changed")) << run.dump;
  EXPECT_TRUE(contains(run.dump, "Edit part or")) << run.dump;
  EXPECT_TRUE(contains(run.dump, "erase circuit")) << run.dump;
  const auto screen = read_screenshot(run.screenshot);
  EXPECT_GT(pixels_in_cell(screen, 8, 11, kWhite), 0);  // F3 is the active window
  EXPECT_EQ(pixels_in_cell(screen, 33, 1, kWhite), 0);  // F1 is not
  // Unchanged, the same keys replay without a message.
  const std::string same = "{F3}{Down}{End}{Bksp}{Bksp}{Bksp}90{Alt+D}{F1}";
  const RunResult kept = run_mivo({.keys = draw + same, .settings = two_lines()});
  EXPECT_FALSE(contains(kept.dump, "Circuit changed")) << kept.dump;
}

}  // namespace
}  // namespace mivo::test
