// SPDX-License-Identifier: GPL-3.0-or-later
// The key script's keyboard: Shift is that of the key being handled (the one
// read last), never that of the key still waiting in the script.
#include "platform/headless.h"

#include <gtest/gtest.h>

#include "platform/keys.h"

namespace mivo {
namespace {

// A window's keyboard behind the script: one Shift+Right, then nothing.
class HeldShiftKeyboard final : public Keyboard {
 public:
  bool key_waiting() override { return true; }
  KeyEvent read_key() override {
    return KeyEvent{KeyEvent::Kind::key, RawKey{0, key::scan::kRight, true, false, false}};
  }
  bool shift_held() override { return true; }
};

std::vector<KeyEvent> script(std::string_view text) {
  std::string error;
  auto keys = key::parse_key_script(text, error);
  EXPECT_TRUE(keys.has_value()) << error;
  return keys.value_or(std::vector<KeyEvent>{});
}

TEST(ScriptKeyboard, ShiftIsThatOfTheKeyReadLast) {
  // Each key alternates with one of the other state, so that the answer of
  // the following key would be wrong every time.
  ScriptKeyboard keyboard(script("2{Shift+Right}={Shift+Up}{Right}"), nullptr);
  EXPECT_FALSE(keyboard.shift_held()) << "before any key";
  const bool expected[] = {false, true, false, true, false};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    ASSERT_EQ(keyboard.read_key().kind, KeyEvent::Kind::key);
    EXPECT_EQ(keyboard.shift_held(), expected[i]) << "key " << i;
  }
  EXPECT_EQ(keyboard.read_key().kind, KeyEvent::Kind::script_end);
  EXPECT_FALSE(keyboard.shift_held()) << "at the script's end";
}

TEST(ScriptKeyboard, AfterTheScriptTheWindowKeyboardAnswers) {
  ScriptKeyboard keyboard(script("{Shift+Left}x"), std::make_unique<HeldShiftKeyboard>());
  keyboard.read_key();
  EXPECT_TRUE(keyboard.shift_held());
  keyboard.read_key();
  EXPECT_FALSE(keyboard.shift_held()) << "x, though the window's Shift is held";
  EXPECT_EQ(keyboard.read_key().kind, KeyEvent::Kind::script_end);
  EXPECT_EQ(keyboard.read_key().raw.scan, key::scan::kRight);
  EXPECT_TRUE(keyboard.shift_held());
}

}  // namespace
}  // namespace mivo
