// SPDX-License-Identifier: GPL-3.0-or-later
// The key wait as a desktop program needs it: it sleeps until the next thing
// to show (a blink, the clock's minute, a key), shows a drawn frame at most
// once a display frame and never while keys are waiting, and acts on stop
// signals. A fake clock and keyboard stand for the host.
#include <gtest/gtest.h>
#include <signal.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/stop_signals.h"
#include "screen/screen.h"
#include "windows/program.h"

namespace mivo {
namespace {

// Virtual time that only the waits move; the day starts at 10:00:50.
struct HostTime {
  std::uint64_t now_ms = 0;
  static constexpr std::uint64_t kStartOfDayMs = (10 * 3600 + 50) * 1000ULL;
};

class FakeClock final : public Clock {
 public:
  explicit FakeClock(HostTime& time) : time_(time) {}
  std::uint32_t ticks() override { return static_cast<std::uint32_t>(time_.now_ms * 182 / 10000); }
  TimeOfDay time_of_day() override {
    const std::uint64_t minutes = (HostTime::kStartOfDayMs + time_.now_ms) / 60000;
    return {static_cast<int>(minutes / 60 % 24), static_cast<int>(minutes % 60)};
  }
  void sleep_ms(int n) override { time_.now_ms += static_cast<std::uint64_t>(n > 0 ? n : 0); }
  std::uint64_t milliseconds() override { return time_.now_ms; }
  int ms_to_next_minute() override {
    return static_cast<int>(60000 - (HostTime::kStartOfDayMs + time_.now_ms) % 60000);
  }

 private:
  HostTime& time_;
};

// Keys that arrive at given times; every sleep is logged.
class TimedKeyboard final : public Keyboard {
 public:
  TimedKeyboard(HostTime& time, std::vector<std::pair<std::uint64_t, char>> arrivals)
      : time_(time), arrivals_(arrivals.begin(), arrivals.end()) {}
  bool key_waiting() override {
    return !arrivals_.empty() && arrivals_.front().first <= time_.now_ms;
  }
  bool wait_for_key(int timeout_ms) override {
    waits.push_back(timeout_ms);
    std::uint64_t wake = time_.now_ms + static_cast<std::uint64_t>(timeout_ms);
    if (!arrivals_.empty()) wake = std::min(wake, std::max(arrivals_.front().first, time_.now_ms));
    time_.now_ms = wake;
    return key_waiting();
  }
  KeyEvent read_key() override {
    time_.now_ms = std::max(time_.now_ms, arrivals_.front().first);
    const char c = arrivals_.front().second;
    arrivals_.pop_front();
    return KeyEvent{KeyEvent::Kind::key, RawKey{c, 0, false, false, false}};
  }
  bool shift_held() override { return false; }
  std::vector<int> waits;

 private:
  HostTime& time_;
  std::deque<std::pair<std::uint64_t, char>> arrivals_;
};

class RecordingVideo final : public VideoOutput {
 public:
  explicit RecordingVideo(HostTime& time) : time_(time) {}
  bool open(std::string&) override { return true; }
  void close() override {}
  void present(std::span<const std::uint8_t>, int, int,
               std::span<const std::uint32_t, 16>) override {
    presents.push_back(time_.now_ms);
  }
  bool visible() override { return shown; }
  std::vector<std::uint64_t> presents;
  bool shown = true;

 private:
  HostTime& time_;
};

class KeyWaitTest : public ::testing::Test {
 protected:
  void start(std::vector<std::pair<std::uint64_t, char>> arrivals) {
    platform = make_headless_platform({});
    platform.headless = false;
    auto keyboard = std::make_unique<TimedKeyboard>(time, std::move(arrivals));
    keys = keyboard.get();
    platform.keyboard = std::move(keyboard);
    auto video = std::make_unique<RecordingVideo>(time);
    screen = video.get();
    platform.video = std::move(video);
    platform.clock = std::make_unique<FakeClock>(time);
    program = std::make_unique<Program>(platform);
    std::string error;
    program->screen.display.open_graphics(error);
    program->screen.graphics_active = true;
    program->screen.current_window = kPartsWindow;
    program->screen.clock_minute = 0;   // the clock line shows 10:00
    program->screen.display.present();  // the screen as it stands is shown
    screen->presents.clear();
  }
  HostTime time;
  Platform platform;
  TimedKeyboard* keys = nullptr;
  RecordingVideo* screen = nullptr;
  std::unique_ptr<Program> program;
};

TEST_F(KeyWaitTest, BlinkingCursorSleepsUntilEachBlinkAndShowsEachOnce) {
  start({{1000, 'a'}});
  blink_cursor(program->screen, 5, 12, 7);
  EXPECT_EQ(read_key(program->screen), 'a');
  // About six blinks a second, each drawn, then shown after at most one
  // display frame: a dozen sleeps in the second, not hundreds of polls.
  EXPECT_LE(keys->waits.size(), 16u);
  EXPECT_GE(keys->waits.size(), 6u);
  for (int wait : keys->waits) EXPECT_LE(wait, 170) << "no blink is slept through";
  EXPECT_GE(screen->presents.size(), 5u);
  EXPECT_LE(screen->presents.size(), 8u);
  for (std::size_t i = 1; i < screen->presents.size(); ++i) {
    EXPECT_GE(screen->presents[i] - screen->presents[i - 1], Display::kFrameMs);
  }
}

TEST_F(KeyWaitTest, HiddenWindowDoesNotBlinkAndSleepsUntilTheMinute) {
  start({{5000, 'a'}});
  screen->shown = false;
  blink_cursor(program->screen, 5, 12, 7);
  // One sleep towards the next minute (10 s away), ended by the key.
  ASSERT_EQ(keys->waits.size(), 1u);
  EXPECT_GE(keys->waits[0], 10000);
  EXPECT_EQ(read_key(program->screen), 'a');
}

TEST_F(KeyWaitTest, ClockWakesTheWaitAtTheMinuteOnly) {
  start({{30000, 'a'}});
  program->screen.clock_line = "F9 Help  F8 Dir list  10:00";
  EXPECT_EQ(wait_key(program->screen), 'a');
  // Sleeps: to 10:01 (10 s), the frame with the new minute, then towards
  // 10:02, which the key ends.
  EXPECT_LE(keys->waits.size(), 4u);
  EXPECT_NE(program->screen.display.dump_cells().find("10:01"), std::string::npos);
  ASSERT_FALSE(screen->presents.empty());
  EXPECT_GE(screen->presents.front(), 10000u);
}

TEST_F(KeyWaitTest, QueuedKeysAreAllReadBeforeTheNextFrameIsShown) {
  start({{0, 'a'}, {0, 'b'}, {0, 'c'}, {100, 'd'}});
  std::string read;
  for (int i = 0; i < 4; ++i) {
    write_text(program->screen, 1 + i, 2, 7, "x");  // each key changes the screen
    read += static_cast<char>(wait_key(program->screen));
  }
  EXPECT_EQ(read, "abcd");
  // Nothing is shown while a, b and c wait; the frame after them is shown
  // once before the wait for d.
  ASSERT_EQ(screen->presents.size(), 1u);
  EXPECT_LT(screen->presents[0], 100u);
}

// The stop signals, read where a key would be: each ends the run with its
// status; a changed circuit is first kept in its recovery file.
TEST(StopSignals, EndTheRunWithTheirStatusAndKeepAChangedCircuit) {
  struct Case {
    int signal_number;
    int status;
  };
  const Case cases[] = {{SIGTERM, 143}, {SIGHUP, 129}, {SIGINT, 0}};
  const auto dir =
      std::filesystem::temp_directory_path() / ("mivo-stop-signals-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string circuit = (dir / "AMP.MIV").string();
    std::ofstream(circuit, std::ios::binary) << "old\r\n";
    EXPECT_EXIT(
        {
          Platform platform = make_headless_platform({});
          Program program(platform);
          program.circuit.files.current_file = circuit;
          program.circuit.files.current_name = "AMP.MIV";
          program.circuit.files.circuit_changed = true;
          raise_stop_request(c.signal_number);
          (void)wait_key(program.screen);
        },
        ::testing::ExitedWithCode(c.status), "")
        << "signal " << c.signal_number;
    std::ifstream kept(circuit, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old\r\n");
    EXPECT_TRUE(std::filesystem::exists(circuit + ".recover")) << "signal " << c.signal_number;
  }
  std::filesystem::remove_all(dir);
}

TEST(StopSignals, InsideTheExitHandlerOnlyEndItsWait) {
  Platform platform = make_headless_platform({});
  Program program(platform);
  program.screen.in_exit_handler = true;
  raise_stop_request(SIGTERM);
  EXPECT_EQ(read_key(program.screen), key::kEnter);
  EXPECT_EQ(peek_stop_signal(), 0);
}

}  // namespace
}  // namespace mivo
