// SPDX-License-Identifier: GPL-3.0-or-later
// The plot key checks, the line editor of the PLOT window and its keys.
#include "windows/plot/plot_window.h"

#include "plot_fixture.h"
#include "windows/plot/markers.h"

namespace mivo {
namespace {

class PlotWindowTest : public PlotFixture {};

TEST_F(PlotWindowTest, CheckCodesAndTheOffendingLine) {
  struct Case {
    const char* du;
    const char* dl;
    const char* fl;
    const char* fu;
    const char* sr;
    bool swept;
    int code;  // 0: accepted
    int line;
    const char* line2;  // message line 2 when no code
  };
  const Case cases[] = {
      {"0", "-50", "0", "2", "1", false, 0, kEntryPts, ""},
      {"0", "0", "0", "2", "1", false, 33, kEntryDl, ""},
      {"-60", "-50", "0", "2", "1", false, 33, kEntryDl, ""},
      {"0", "-50", "-1", "2", "1", false, 34, kEntryFl, ""},
      {"0", "-50", "-1", "2", "1", true, 0, kEntryPts, ""},
      {"0", "-50", "-3", "-1", "1", false, 34, kEntryFl, ""},
      {"0", "-50", "-3", "-1", "1", true, 0, kEntryPts, ""},
      {"0", "-50", "2", "2", "1", false, 35, kEntryFu, ""},
      {"0", "-50", "3", "2", "1", true, 35, kEntryFu, ""},
      {"0", "-50", "0", "2", "0", false, 22, kEntrySr, ""},
      {"0", "-50", "0", "2", "-1", false, 22, kEntrySr, ""},
      {"0", "-50", "0", "2", "", false, 22, kEntrySr, ""},
      {"1.2.3", "-50", "0", "2", "1", false, 0, kEntryDu, "Invalid number "},
      {"0", "", "0", "2", "1", false, 0, kEntryDl, "Number is missing"},
      {"0", "-50", "1-", "2", "1", false, 0, kEntryFl, "Invalid number "},
  };
  for (const Case& c : cases) {
    start();
    set_line(kEntryDu, c.du);
    set_line(kEntryDl, c.dl);
    set_line(kEntryFl, c.fl);
    set_line(kEntryFu, c.fu);
    set_line(kEntrySr, c.sr);
    program->circuit.parts.sweep_active = c.swept;
    const bool ok = check_plot_parameters(*program);
    SCOPED_TRACE(testing::Message() << c.du << " " << c.dl << " " << c.fl << " " << c.fu << " "
                                    << c.sr << (c.swept ? " swept" : ""));
    EXPECT_EQ(ok, c.code == 0 && c.line2[0] == 0);
    EXPECT_EQ(program->circuit.messages.message_code, c.code);
    EXPECT_EQ(program->plot_window.current, c.line);
    EXPECT_EQ(program->circuit.messages.message_lines[1], c.line2);
  }
}

TEST_F(PlotWindowTest, AcceptedKeySetsTheScalesAndCleanTexts) {
  start();
  program->plot_window.lines[kEntryDu].text = " 1 0";
  program->plot_window.lines[kEntryFl].text = "0,5";
  set_line(kEntryFu, "4.5");
  set_line(kEntryDl, "-30");
  ASSERT_TRUE(check_plot_parameters(*program));
  const PlotKey& key = program->circuit.plot_key;
  EXPECT_EQ(key.text[kEntryDu], "10");
  EXPECT_EQ(key.text[kEntryFl], "0.5");
  EXPECT_DOUBLE_EQ(key.x_scale, 370 / 4.0);
  EXPECT_DOUBLE_EQ(key.db_scale, 215 / 40.0);
  EXPECT_DOUBLE_EQ(key.db_tolerance, 0.4);
}

TEST_F(PlotWindowTest, FailedCheckKeepsTheScalesOfTheScreen) {
  start();
  ASSERT_TRUE(check_plot_parameters(*program));
  set_line(kEntryDu, "-60");
  EXPECT_FALSE(check_plot_parameters(*program));
  EXPECT_EQ(program->circuit.plot_key.du, 0);
  EXPECT_DOUBLE_EQ(program->circuit.plot_key.db_scale, 4.3);
}

TEST_F(PlotWindowTest, PlotLinesFromTheKey) {
  struct Case {
    int entry;
    const char* value;
    const char* text;
    int column;
  };
  const Case cases[] = {
      {kEntryDu, "-10", "-10", 28},
      {kEntryFu, "1000", "1000", 75},
      {kEntryFl, "0", "0", 32},
      {kEntryPts, "101", "Points 101", 2},
      {kEntrySr, "1.5", "Smith radius 1.5", 2},
      {kEntryS2, "S21", "S21", 4},
      {kEntryS3, "S", "S", 4},
      {kEntryS4, "x12", "S", 4},
      {kEntryPts, "123456789", "Points 12345", 2},
  };
  for (const Case& c : cases) {
    start();
    set_line(c.entry, c.value);
    const PlotLine& line = program->plot_window.lines[static_cast<std::size_t>(c.entry)];
    EXPECT_EQ(line.text, c.text) << c.value;
    EXPECT_EQ(line.column, c.column) << c.value;
  }
}

TEST_F(PlotWindowTest, RingSkipsDuAndDlWithTheLargeChart) {
  start();
  EXPECT_EQ(ring_step(*program, kEntryS4, 1), kEntryDu);
  EXPECT_EQ(ring_step(*program, kEntryDu, -1), kEntryS4);
  program->screen.large_smith = true;
  EXPECT_EQ(ring_step(*program, kEntryS4, 1), kEntryFl);
  EXPECT_EQ(ring_step(*program, kEntryFl, -1), kEntryS4);
}

}  // namespace
}  // namespace mivo

namespace mivo {
namespace {

class SmithSizeTest : public PlotFixture {};

TEST_F(SmithSizeTest, LargeChartMovesTheCursorOffDuAndDl) {
  struct Case {
    int entry_line;
    int current;
    int expected;
  };
  const Case cases[] = {
      {kEntryS2, kEntryDu, kEntryS2},   // back to the line current on entering
      {kEntryDl, kEntryDl, kEntryPts},  // that was dl itself: Points
      {kEntryFu, kEntryFl, kEntryFl},   // fl stays in the ring
  };
  for (const Case& c : cases) {
    start();
    program->plot_window.entry_line = c.entry_line;
    program->plot_window.current = c.current;
    EXPECT_FALSE(toggle_smith_size(*program, key::kF2));
    EXPECT_TRUE(program->screen.large_smith);
    EXPECT_EQ(program->plot_window.current, c.expected) << c.current;
    EXPECT_EQ(program->plot_window.smith.radius, 217);
  }
  // Back to the small chart the layout window is asked to rebuild the layout.
  EXPECT_TRUE(toggle_smith_size(*program, key::kF2));
  EXPECT_FALSE(program->screen.large_smith);
  EXPECT_EQ(program->plot_window.smith.radius, 108);
  EXPECT_EQ(program->screen.last_key, key::kF1);
  EXPECT_EQ(program->circuit.layout.saved_window_key, key::kF2);
}

}  // namespace
}  // namespace mivo
