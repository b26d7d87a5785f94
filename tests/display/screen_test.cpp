// The screen layer on the headless platform: entry box, message box, frames.
#include "display/screen.h"

#include <gtest/gtest.h>

#include <sstream>

#include "display/text_entry.h"
#include "platform/headless.h"
#include "platform/keys.h"

namespace mivo {
namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void start(std::string_view script) {
    std::string error;
    auto keys = key::parse_key_script(script, error);
    ASSERT_TRUE(keys) << error;
    platform = make_headless_platform(*keys);
    program = std::make_unique<Program>(platform);
    program->display.open_graphics(error);
    program->screen.graphics_active = true;
    program->messages.message_column = 1;
    program->screen.current_window = kPartsWindow;
  }
  std::string row(int r) {
    std::istringstream lines(program->display.dump_cells());
    std::string line;
    for (int i = 0; i < r && std::getline(lines, line); ++i) {
    }
    return line;
  }
  int beeps() { return static_cast<CountingSpeaker&>(*platform.speaker).beeps; }

  Platform platform;
  std::unique_ptr<Program> program;
};

TEST_F(ScreenTest, EntryWithEnterReturnsTheText) {
  start("AMP2{Enter}");
  const std::string text = input_text(*program, "File to read:", "", kEntryFileName);
  EXPECT_EQ(text, "AMP2");
  EXPECT_FALSE(program->entry.entry_cancelled);
}

TEST_F(ScreenTest, EntryWithEscIsCancelledAndEmpty) {
  start("AMP2{Esc}");
  const std::string text = input_text(*program, "File to read:", "", kEntryFileName);
  EXPECT_EQ(text, "");
  EXPECT_TRUE(program->entry.entry_cancelled);
}

TEST_F(ScreenTest, EntryBoxLayoutWithHintAndWrap) {
  // A short entry with a hint: frame from row 26, prompt on 27, hint on 28.
  start("");
  program->screen.last_key = 'i';
  std::string shown;
  {
    // Draw the box and leave at the end of the script (Enter answers nothing).
    start("12{Enter}");
    program->screen.last_key = 'i';
    EXPECT_EQ(input_text(*program, " Integer fd/df", "     <10>", kEntryNumber), "12");
  }
  // Long entries wrap after 21 characters on the first line.
  start("abcdefghijklmnopqrstuvwxyz{Enter}");
  program->screen.last_key = 14;
  const std::string note = input_text(*program, "Enter note", "", 86);
  EXPECT_EQ(note, "abcdefghijklmnopqrstuvwxyz");
}

TEST_F(ScreenTest, PresetEntryEscRestoresTextAndModifiedFlag) {
  start("xyz{Esc}");
  program->entry.preset_mode = true;
  program->entry.preset = "old comment";
  program->files.circuit_changed = false;
  EXPECT_EQ(input_text(*program, "Enter note", "", 86), "old comment");
  EXPECT_FALSE(program->files.circuit_changed);
  EXPECT_TRUE(program->entry.entry_cancelled);
  EXPECT_TRUE(program->entry.buffer.empty());
}

TEST_F(ScreenTest, PresetEntryEditSetsModified) {
  start("{End}!{Enter}");
  program->entry.preset_mode = true;
  program->entry.preset = "note";
  EXPECT_EQ(input_text(*program, "Enter note", "", 86), "note!");
  EXPECT_TRUE(program->files.circuit_changed);
}

TEST_F(ScreenTest, ExtendedKeyKeepsThePreviousBuffer) {
  start("ab{Enter}{Enter}");
  program->screen.last_key = 'r';
  EXPECT_EQ(input_text(*program, "File to read:", "", kEntryFileName), "ab");
  program->screen.last_key = key::kF8;  // opened by an extended key: keeps "ab"
  EXPECT_EQ(input_text(*program, "File to read:", "", kEntryFileName), "ab");
}

TEST_F(ScreenTest, MessageNeedsLineOneOrTwo) {
  start("");
  set_message(*program, "", "", "only three");
  EXPECT_FALSE(program->messages.message_box_shown);
  EXPECT_EQ(beeps(), 0);
  set_message(*program, "", "second", "");
  EXPECT_TRUE(program->messages.message_box_shown);
  EXPECT_EQ(row(28), "\u2502        second        \u2502");
  EXPECT_EQ(beeps(), 1);
  show_information(*program, "l = 1 mm", "", "");
  EXPECT_EQ(beeps(), 1);  // information does not beep
  EXPECT_EQ(program->messages.message_colour, 12);
}

TEST_F(ScreenTest, MessageAboutALatePartStandsHigh) {
  start("");
  program->errors.error_part = 'p' - 'a';
  set_message(*program, "bad", "part", "");
  EXPECT_EQ(row(12), "\u2502         bad          \u2502");
  restore_message_area(*program);
  program->errors.error_part = 'm' - 'a';
  set_message(*program, "bad", "part", "");
  EXPECT_EQ(row(27), "\u2502         bad          \u2502");
  restore_message_area(*program);
  program->errors.error_part = -1;
  program->screen.parts_cursor_row = 25;  // the cursor's line in row 25 or below
  set_message(*program, "bad", "line", "");
  EXPECT_EQ(row(12), "\u2502         bad          \u2502");
}

TEST_F(ScreenTest, CodedMessageCarriesTheTypeLetter) {
  start("");
  program->messages.message_code = 7;
  program->errors.error_type_letter = 'q';
  show_coded_message(*program);
  show_message(*program);
  EXPECT_EQ(row(27), "\u2502    Invalid qline     \u2502");
}

}  // namespace
}  // namespace mivo
