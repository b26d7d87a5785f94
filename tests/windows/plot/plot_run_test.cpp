// SPDX-License-Identifier: GPL-3.0-or-later
// The plot driver over a real sweep: a 6 dB attenuator between ports 1 and
// 2, laid out record by record, plotted with S21 and S11.
#include <cmath>
#include <deque>

#include "../../support/network_builder.h"
#include "analysis/sweep.h"
#include "board/board_params.h"
#include "circuit/board_update.h"
#include "parts/parts_list.h"
#include "plot_fixture.h"
#include "windows/board_window.h"
#include "windows/plot/markers.h"

namespace mivo {
namespace {

class PlotRunTest : public PlotFixture {
 protected:
  // The circuit through a 6 dB attenuator, not yet plotted.
  void start_circuit(std::string_view script = "") { lay_out_two_port("a 6dB", script); }
};

TEST_F(PlotRunTest, PlotDrawsEachCurveWhereItsResultsMap) {
  start_circuit();
  run_plot(*program, true, false, false, false);
  ASSERT_TRUE(program->circuit.plot_valid) << program->circuit.messages.message_lines[0];
  EXPECT_TRUE(program->curves_shown);
  EXPECT_TRUE(program->plot_window.timing_shown);
  const PointResults& results = program->circuit.results;
  ASSERT_EQ(results.last_index, 50);
  // S21 of 6 dB: |S| = 10^(-6/20).
  EXPECT_NEAR(std::hypot(results.lines[0][10].re, results.lines[0][10].im), std::pow(10, -0.3),
              1e-9);
  for (int n = 0; n <= 50; n += 5) {
    const ResultCell& c = results.lines[0][static_cast<std::size_t>(n)];
    MappedPoint p;
    const int x = point_column(*program, n);
    map_point(*program, c.re, c.im, x, false, p);
    EXPECT_EQ(pixel(x, p.y), 12) << n;
    EXPECT_TRUE(p.rect_inside);
  }
  // S11 = 0 lies at the chart's centre, and below the dB range.
  EXPECT_EQ(pixel(527, 110), 11);
  EXPECT_EQ(count(11, 249, 246, 617, 459), 0);
  // Time read-out, marker read-outs and the key text of the points.
  EXPECT_EQ(row(10).substr(4, 4), "Time");
  EXPECT_NE(row(10).find("secs"), std::string::npos);
  EXPECT_NE(row(5).find("-6.0"), std::string::npos) << row(5);
  EXPECT_NE(row(4).find("1.0000"), std::string::npos) << row(4);  // the marker at fd
  EXPECT_EQ(program->circuit.plot_key.text[kEntryPts], "51");     // kept as it was
  // The S21 marker: a square round its point on the Smith chart.
  const ResultCell& m = results.lines[0][25];
  MappedPoint p;
  map_point(*program, m.re, m.im, point_column(*program, 25), false, p);
  EXPECT_EQ(pixel(p.smith_x - 3, p.smith_y - 3), 12);
  EXPECT_EQ(pixel(p.smith_x + 3, p.smith_y + 3), 12);
}

TEST_F(PlotRunTest, PreviousCurvesAreDarkAndAHaltedPlotHasNone) {
  start_circuit();
  run_plot(*program, true, false, false, false);
  PartRecord& part = program->circuit.parts.parts[0];
  part.text = "a a 10dB";
  part.changed = true;
  PartsContext context = parts_context(*program);
  ASSERT_TRUE(parse_parts_list(context));
  run_plot(*program, true, true, false, true);
  ASSERT_TRUE(program->circuit.plot_valid);
  // The previous S21 at -6 dB in colour 4 (row 460 - 43.98 * 4.3), the new at -10 dB.
  EXPECT_GT(count(4, 249, 271, 617, 271), 300);
  EXPECT_GT(count(12, 249, 288, 617, 288), 300);
  // With marked points: dots of the new curve.
  const ResultCell& c = program->circuit.results.lines[0][7];
  MappedPoint p;
  map_point(*program, c.re, c.im, point_column(*program, 7), false, p);
  EXPECT_EQ(pixel(point_column(*program, 7) + 1, p.y + 1), 12);
}

TEST_F(PlotRunTest, HHaltsTheSweep) {
  start_circuit("h");
  program->screen.platform.keyboard->key_waiting();  // the program has waited for a key before
  run_plot(*program, true, false, false, false);
  EXPECT_FALSE(program->circuit.plot_valid);
  EXPECT_FALSE(program->curves_shown);
  EXPECT_EQ(row(10).substr(4), "      HALT");
  // A following Ctrl+P draws no previous curves.
  run_plot(*program, false, true, false, true);
  EXPECT_EQ(count(4, 249, 246, 617, 459), 0);
}

TEST_F(PlotRunTest, SweepRefusalsPutTheCursorOnTheirLine) {
  struct Case {
    int entry;
    const char* value;
    const char* line1;
    int current;
  };
  const Case cases[] = {
      {kEntryPts, "2", "Invalid points", kEntryPts},
      {kEntryPts, "502", "Invalid points", kEntryPts},
      {kEntryS1, "S33", " No pair of Sij", kEntrySr},
      {kEntryDl, "0", " Plot must have", kEntryDl},
  };
  for (const Case& c : cases) {
    start_circuit();
    set_line(c.entry, c.value);
    if (c.entry == kEntryS1) set_line(kEntryS2, "S");
    run_plot(*program, true, false, false, false);
    EXPECT_FALSE(program->circuit.plot_valid) << c.value;
    EXPECT_NE(row(27).find(c.line1), std::string::npos) << c.value << "\n" << row(27);
    EXPECT_EQ(program->plot_window.current, c.current) << c.value;
    if (c.entry == kEntryPts) {
      EXPECT_NE(row(28).find("Range 3 to 501"), std::string::npos) << row(28);
    }
  }
}

TEST_F(PlotRunTest, ImpedanceReadoutOfTheMatchedPort) {
  start_circuit();
  run_plot(*program, true, false, false, false);
  program->plot_window.current = kEntryS2;  // S11
  program->plot_window.parallel_form = false;
  show_impedance(*program);
  EXPECT_NE(row(27).find("Rs :   50.000"), std::string::npos) << row(27);
  EXPECT_NE(row(29).find("VSWR   1.0000 :1"), std::string::npos) << row(29);
}

}  // namespace
}  // namespace mivo

namespace mivo {
namespace {

// Plays keys in order and, when they are used up, F3 for ever, so that the
// window always has a way out; nothing is typed while a plot runs.
class EndlessKeyboard final : public Keyboard {
 public:
  explicit EndlessKeyboard(std::vector<RawKey> keys) : keys_(keys.begin(), keys.end()) {}
  bool key_waiting() override { return true; }
  bool key_typed_during_work() override { return false; }
  KeyEvent read_key() override {
    if (keys_.empty()) return KeyEvent{KeyEvent::Kind::key, RawKey{0, key::scan::kF1 + 2}};
    const RawKey next = keys_.front();
    keys_.pop_front();
    return KeyEvent{KeyEvent::Kind::key, next};
  }
  bool shift_held() override { return false; }
  bool used_up() const { return keys_.empty(); }

 private:
  std::deque<RawKey> keys_;
};

TEST_F(PlotRunTest, RandomKeysNeverDrawOutsideTheFrames) {
  start_circuit();
  std::string error;
  const auto script = key::parse_key_script(
      "0123456789.,+- {Up}{Down}{Left}{Right}{Home}{End}{Ins}{Del}{Bksp}pPfF{Ctrl+P}{Ctrl+F}"
      "{Tab}{Alt+S}={PgUp}{PgDn}{F10}{F5}{F6}{F1}{F4}qhHgdkn",
      error);
  ASSERT_TRUE(script) << error;
  std::vector<RawKey> choices;
  for (const KeyEvent& e : *script) choices.push_back(e.raw);
  std::uint32_t seed = 12345;
  std::vector<RawKey> keys;
  for (int i = 0; i < 600; ++i) {
    seed = seed * 1664525 + 1013904223;
    keys.push_back(choices[(seed >> 16) % choices.size()]);
  }
  auto keyboard = std::make_unique<EndlessKeyboard>(keys);
  EndlessKeyboard& endless = *keyboard;
  platform.keyboard = std::move(keyboard);
  for (int round = 0; round < 2000 && !endless.used_up(); ++round) {
    run_plot_window(*program);
    // Back in the window, as the main loop would bring it.
    program->screen.current_window = kPlotWindow;
    const auto curve_colour = [this](int x, int y) {
      const int c = pixel(x, y);
      return c == 12 || c == 11 || c == 13 || c == 14 || c == 4 || c == 3 || c == 2 || c == 5;
    };
    if (!program->screen.large_smith) {
      // Below the rectangular plot (beyond a marker's reach) and right of it.
      for (int y = 466; y < 480; ++y) {
        for (int x = 240; x < 640; ++x) ASSERT_FALSE(curve_colour(x, y)) << x << " " << y;
      }
      for (int y = 240; y < 480; ++y) {
        for (int x = 624; x < 640; ++x) ASSERT_FALSE(curve_colour(x, y)) << x << " " << y;
      }
      // On the small chart's area, nothing beyond its rim and a marker.
      for (int y = 0; y < 224; ++y) {
        for (int x = 416; x < 640; ++x) {
          if (std::hypot(x - 527, y - 110) > 108 * 1.02 + 6) {
            ASSERT_FALSE(curve_colour(x, y)) << x << " " << y;
          }
        }
      }
    }
  }
  EXPECT_TRUE(endless.used_up());
}

}  // namespace
}  // namespace mivo
