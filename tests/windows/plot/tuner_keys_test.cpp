// SPDX-License-Identifier: GPL-3.0-or-later
// The tuner with keys that come while a step's redraw runs: the redraw is
// stale, stops without reading the key, and the next one shows the key's
// step too, the same screen as both steps typed with a pause between.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "board/board_params.h"
#include "circuit/board_update.h"
#include "plot_fixture.h"
#include "windows/commands/circuit_file.h"
#include "windows/layout_rebuild.h"
#include "windows/layout_window.h"
#include "windows/plot/tuner.h"

namespace mivo {
namespace {

namespace fs = std::filesystem;

// Keys that are typed only after the program has polled for them a number
// of times: the second Right of a step lands inside its sweep.
class TimedKeyboard final : public Keyboard {
 public:
  struct Timed {
    int key_scan;  // an arrow's scan code, or 0 for Enter
    int polls;     // polls of a long operation before it is typed
  };
  explicit TimedKeyboard(std::deque<Timed> keys) : keys_(std::move(keys)) {}
  bool key_waiting() override { return typed(); }
  bool key_typed_during_work() override {
    ++work_polls;
    return typed();
  }
  KeyEvent read_key() override {
    const Timed next = keys_.front();
    keys_.pop_front();
    polls_ = 0;
    if (next.key_scan == 0) return KeyEvent{KeyEvent::Kind::key, {key::kEnter, 28}};
    return KeyEvent{KeyEvent::Kind::key, {0, next.key_scan}};
  }
  bool shift_held() override { return false; }
  int work_polls = 0;

 private:
  bool typed() {
    if (keys_.empty()) return false;
    return polls_++ >= keys_.front().polls;
  }
  std::deque<Timed> keys_;
  int polls_ = 0;
};

constexpr int kRightScan = 77;

bool contains_text(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class TunerKeys : public PlotFixture {
 protected:
  // QWAVE with its line's 60 ohms a variable, read and laid out by replay as
  // the window does, plotted; then the timed keys.
  void start_circuit(std::deque<TimedKeyboard::Timed> keys,
                     const std::vector<std::string>& goals = {}) {
    start();
    set_board_defaults(program->circuit.board);
    recompute_board(program->circuit);
    std::ifstream example(std::string(MIVO_SOURCE_DIR) + "/examples/QWAVE.MIV", std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(example), std::istreambuf_iterator<char>()};
    text.replace(text.find("t 70.71O 90D"), 12, "t 60O~40:90 90D");
    const fs::path dir = fs::temp_directory_path() / "mivo-tuner-keys";
    fs::create_directories(dir);
    std::string path = (dir / "Q.MIV").string();
    std::ofstream(path, std::ios::binary) << text;
    const bool read = read_circuit_file(*program, path, false);
    fs::remove_all(dir);
    ASSERT_TRUE(read);
    program->screen.last_key = key::kF2;
    start_replay(*program);
    program->screen.current_window = kLayoutWindow;
    run_layout_window(*program);
    program->screen.current_window = kPlotWindow;
    if (!goals.empty()) set_goal_lines(program->circuit, goals);
    run_plot(*program, true, false, false, false);
    ASSERT_TRUE(program->circuit.plot_valid);
    auto keyboard = std::make_unique<TimedKeyboard>(std::move(keys));
    timed = keyboard.get();
    platform.keyboard = std::move(keyboard);
    beeps_before = beeps();
  }
  TimedKeyboard* timed = nullptr;
  int beeps_before = 0;
};

TEST_F(TunerKeys, AKeyDuringTheRedrawMakesItStaleAndCountsAsTyped) {
  // The second Right comes 20 polls into the first step's sweep.
  start_circuit({{kRightScan, 0}, {kRightScan, 20}, {0, 1000}});
  run_tuner(*program);
  // 60 x 1.01 x 1.01: neither key lost, no beep for a key the sweep took.
  EXPECT_EQ(program->circuit.parts.parts[0].text, "a t 61.206\xEA~40:90 90\xF8");
  EXPECT_EQ(beeps(), beeps_before);
  EXPECT_TRUE(program->circuit.plot_valid) << program->screen.display.dump_cells();
  EXPECT_TRUE(program->curves_shown);
  EXPECT_FALSE(program->plot_window.stale_on_key);
  const std::vector<std::uint8_t> after_burst = program->screen.display.pixels();
  const int polls = timed->work_polls;

  // The same two steps with the second typed after the first redraw ends.
  start_circuit({{kRightScan, 0}, {kRightScan, 100000}, {0, 100000}});
  run_tuner(*program);
  EXPECT_EQ(program->circuit.parts.parts[0].text, "a t 61.206\xEA~40:90 90\xF8");
  EXPECT_EQ(program->screen.display.pixels(), after_burst);
  // The stale redraw stopped at once: fewer polls than two whole redraws.
  EXPECT_LT(polls, timed->work_polls);
}

// The goal status on the key box's edge after the tuner: a step swept and
// plotted leaves the status of its sweep; a step whose sweep the plot key
// refuses (its points line made faulty after the plot) leaves none, as its
// curves are no longer valid.
TEST_F(TunerKeys, TheGoalStatusFollowsTheLastStepsSweep) {
  for (const bool refused : {false, true}) {
    start_circuit({{kRightScan, 0}, {0, 0}}, {"S11 < -20 dB 0.9 1.1"});
    ASSERT_TRUE(contains_text(row(9), "Goal")) << row(9);
    if (refused) set_line(kEntryPts, "0");
    run_tuner(*program);
    EXPECT_EQ(program->circuit.plot_valid, !refused);
    EXPECT_EQ(contains_text(row(9), "Goal"), !refused) << row(9);
  }
}

}  // namespace
}  // namespace mivo
