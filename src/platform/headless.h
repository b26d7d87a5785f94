// SPDX-License-Identifier: GPL-3.0-or-later
// Headless back-ends: no window, a key script for a keyboard, a virtual clock
// and a speaker that counts, so that runs are repeatable.
#pragma once

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace mivo {

class HeadlessVideo final : public VideoOutput {
 public:
  bool open(std::string& /*error*/) override { return true; }
  void close() override {}
  void present(std::span<const std::uint8_t>, int, int,
               std::span<const std::uint32_t, 16>) override {
    ++frames;
  }
  int frames = 0;
};

// Plays a key script; when it is used up it reports script_end once, then
// hands over to the fallback keyboard (a window's) or keeps reporting the end.
class ScriptKeyboard final : public Keyboard {
 public:
  ScriptKeyboard(std::vector<KeyEvent> script, std::unique_ptr<Keyboard> fallback);
  bool key_waiting() override;
  // A key of the script that stands before any {Wait} mark; never the end.
  bool key_typed_during_work() override;
  KeyEvent read_key() override;
  bool wait_for_key(int timeout_ms) override;
  // The Shift of the key read last: the key being handled, not the next one.
  bool shift_held() override;

 private:
  std::deque<KeyEvent> script_;
  std::unique_ptr<Keyboard> fallback_;
  bool end_reported_ = false;
  bool waited_ = false;  // the program has asked for a key
  bool last_shift_ = false;
  bool fallback_read_ = false;  // the key read last came from the fallback
  void drop_wait_marks();
};

// Advances a fixed millisecond per poll of the tick and by the full amount of
// every wait; the day starts at 12:00.
class VirtualClock final : public Clock {
 public:
  std::uint32_t ticks() override;
  TimeOfDay time_of_day() override;
  void sleep_ms(int n) override { now_ms_ += n > 0 ? n : 0; }
  std::uint64_t milliseconds() override { return now_ms_; }
  int ms_to_next_minute() override { return static_cast<int>(60000 - now_ms_ % 60000); }

 private:
  std::uint64_t now_ms_ = 0;
};

// Counts beeps; with a log path each beep also appends a line to that file,
// so that a test driving the real program can count them.
class CountingSpeaker final : public Speaker {
 public:
  explicit CountingSpeaker(std::string log_path = {}) : log_path_(std::move(log_path)) {}
  void beep() override;
  int beeps = 0;

 private:
  std::string log_path_;
};

Platform make_headless_platform(std::vector<KeyEvent> script);

}  // namespace mivo
