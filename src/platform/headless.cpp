// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/headless.h"

#include <cstdlib>
#include <fstream>

#include "platform/printer.h"

namespace mivo {

ScriptKeyboard::ScriptKeyboard(std::vector<KeyEvent> script, std::unique_ptr<Keyboard> fallback)
    : script_(script.begin(), script.end()), fallback_(std::move(fallback)) {}

void ScriptKeyboard::drop_wait_marks() {
  while (!script_.empty() && script_.front().kind == KeyEvent::Kind::wait) script_.pop_front();
}

bool ScriptKeyboard::key_typed_during_work() {
  // A script is typed from the program's first wait for a key on: the work
  // of the start (a file's stored plot drawn) takes none of it.
  return waited_ && !script_.empty() && script_.front().kind != KeyEvent::Kind::wait;
}

bool ScriptKeyboard::key_waiting() {
  waited_ = true;
  drop_wait_marks();
  if (!script_.empty() || !end_reported_) return true;
  return fallback_ ? fallback_->key_waiting() : true;
}

KeyEvent ScriptKeyboard::read_key() {
  waited_ = true;
  drop_wait_marks();
  if (!script_.empty()) {
    KeyEvent event = script_.front();
    script_.pop_front();
    last_shift_ = event.raw.shift;
    return event;
  }
  last_shift_ = false;
  if (!end_reported_ || !fallback_) {
    end_reported_ = true;
    return KeyEvent{KeyEvent::Kind::script_end, {}};
  }
  fallback_read_ = true;
  return fallback_->read_key();
}

bool ScriptKeyboard::wait_for_key(int timeout_ms) {
  if (!script_.empty() || !end_reported_ || !fallback_) return true;
  return fallback_->wait_for_key(timeout_ms);
}

bool ScriptKeyboard::shift_held() {
  if (fallback_read_) return fallback_->shift_held();
  return last_shift_;
}

std::uint32_t VirtualClock::ticks() {
  ++now_ms_;
  return static_cast<std::uint32_t>(now_ms_ * 182 / 10000);
}

TimeOfDay VirtualClock::time_of_day() {
  const std::uint64_t minutes = 12 * 60 + now_ms_ / 60000;
  return {static_cast<int>((minutes / 60) % 24), static_cast<int>(minutes % 60)};
}

void CountingSpeaker::beep() {
  ++beeps;
  if (log_path_.empty()) return;
  std::ofstream log(log_path_, std::ios::app);
  log << "beep\n";
}

Platform make_headless_platform(std::vector<KeyEvent> script) {
  Platform platform;
  platform.headless = true;
  platform.video = std::make_unique<HeadlessVideo>();
  platform.keyboard = std::make_unique<ScriptKeyboard>(std::move(script), nullptr);
  platform.clock = std::make_unique<VirtualClock>();
  const char* log = std::getenv("MIVO_BEEP_LOG");
  platform.speaker = std::make_unique<CountingSpeaker>(log != nullptr ? log : "");
  platform.printer = make_stream_printer();
  return platform;
}

}  // namespace mivo
