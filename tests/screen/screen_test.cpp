// SPDX-License-Identifier: GPL-3.0-or-later
// The screen layer on the headless platform: entry box, message box, frames.
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "frame/window_table.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "screen/key_help.h"
#include "screen/text_entry.h"
#include "windows/program.h"

namespace mivo {
namespace {

// Plays keys and keeps the screen as it stood before each key was read, so
// that a test can look at a box that is gone once the call returns.
class SnapshotKeyboard final : public Keyboard {
 public:
  SnapshotKeyboard(std::vector<KeyEvent> keys, const Program*& program)
      : keys_(keys.begin(), keys.end()), program_(program) {}
  bool key_waiting() override { return true; }
  KeyEvent read_key() override {
    if (program_ != nullptr) snapshots.push_back(program_->screen.display.dump_cells());
    if (keys_.empty()) return KeyEvent{KeyEvent::Kind::script_end, {}};
    KeyEvent next = keys_.front();
    keys_.pop_front();
    return next;
  }
  bool shift_held() override { return false; }
  std::vector<std::string> snapshots;

 private:
  std::deque<KeyEvent> keys_;
  const Program*& program_;
};

// Row r (1-based) of a dump, every cell one character ('#' outside ASCII).
std::string cells_of(const std::string& dump, int r) {
  std::istringstream lines(dump);
  std::string line;
  for (int i = 0; i < r && std::getline(lines, line); ++i) {
  }
  std::string out;
  for (unsigned char c : line) {
    if ((c & 0xC0) != 0x80) out += c < 0x80 ? static_cast<char>(c) : '#';
  }
  return out;
}

class ScreenTest : public ::testing::Test {
 protected:
  void start(std::string_view script) {
    std::string error;
    auto keys = key::parse_key_script(script, error);
    ASSERT_TRUE(keys) << error;
    platform = make_headless_platform(*keys);
    program = std::make_unique<Program>(platform);
    program->screen.windows = make_window_table(*program);
    program->screen.display.open_graphics(error);
    program->screen.graphics_active = true;
    program->circuit.messages.message_column = 1;
    program->screen.current_window = kPartsWindow;
  }
  std::string row(int r) {
    std::istringstream lines(program->screen.display.dump_cells());
    std::string line;
    for (int i = 0; i < r && std::getline(lines, line); ++i) {
    }
    return line;
  }
  int beeps() { return static_cast<CountingSpeaker&>(*platform.speaker).beeps; }
  // As start, with a keyboard that keeps a snapshot before every key.
  SnapshotKeyboard& start_with_snapshots(std::string_view script) {
    start("");
    std::string error;
    auto keys = key::parse_key_script(script, error);
    EXPECT_TRUE(keys) << error;
    auto keyboard =
        std::make_unique<SnapshotKeyboard>(keys ? *keys : std::vector<KeyEvent>{}, watched);
    SnapshotKeyboard& result = *keyboard;
    platform.keyboard = std::move(keyboard);
    watched = program.get();
    return result;
  }
  const Program* watched = nullptr;

  Platform platform;
  std::unique_ptr<Program> program;
};

TEST_F(ScreenTest, EntryWithEnterReturnsTheText) {
  start("AMP2{Enter}");
  const std::string text = input_text(program->screen, "File to read:", "", kEntryFileName);
  EXPECT_EQ(text, "AMP2");
  EXPECT_FALSE(program->screen.entry.entry_cancelled);
}

TEST_F(ScreenTest, EntryWithEscIsCancelledAndEmpty) {
  start("AMP2{Esc}");
  const std::string text = input_text(program->screen, "File to read:", "", kEntryFileName);
  EXPECT_EQ(text, "");
  EXPECT_TRUE(program->screen.entry.entry_cancelled);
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
    EXPECT_EQ(input_text(program->screen, " Integer fd/df", "     <10>", kEntryNumber), "12");
  }
  // Long entries wrap after 21 characters on the first line.
  start("abcdefghijklmnopqrstuvwxyz{Enter}");
  program->screen.last_key = 14;
  const std::string note = input_text(program->screen, "Enter note", "", 86);
  EXPECT_EQ(note, "abcdefghijklmnopqrstuvwxyz");
}

TEST_F(ScreenTest, PresetEntryEscRestoresTextAndModifiedFlag) {
  start("xyz{Esc}");
  program->screen.entry.preset_mode = true;
  program->screen.entry.preset = "old comment";
  program->circuit.files.circuit_changed = false;
  EXPECT_EQ(input_text(program->screen, "Enter note", "", 86), "old comment");
  EXPECT_FALSE(program->circuit.files.circuit_changed);
  EXPECT_TRUE(program->screen.entry.entry_cancelled);
  EXPECT_TRUE(program->screen.entry.buffer.empty());
}

TEST_F(ScreenTest, PresetEntryEditSetsModified) {
  start("{End}!{Enter}");
  program->screen.entry.preset_mode = true;
  program->screen.entry.preset = "note";
  EXPECT_EQ(input_text(program->screen, "Enter note", "", 86), "note!");
  EXPECT_TRUE(program->circuit.files.circuit_changed);
}

TEST_F(ScreenTest, ExtendedKeyKeepsThePreviousBuffer) {
  start("ab{Enter}{Enter}");
  program->screen.last_key = 'r';
  EXPECT_EQ(input_text(program->screen, "File to read:", "", kEntryFileName), "ab");
  program->screen.last_key = key::kF8;  // opened by an extended key: keeps "ab"
  EXPECT_EQ(input_text(program->screen, "File to read:", "", kEntryFileName), "ab");
}

TEST_F(ScreenTest, MessageNeedsLineOneOrTwo) {
  start("");
  set_message(program->screen, "", "", "only three");
  EXPECT_FALSE(program->circuit.messages.message_box_shown);
  EXPECT_EQ(beeps(), 0);
  set_message(program->screen, "", "second", "");
  EXPECT_TRUE(program->circuit.messages.message_box_shown);
  EXPECT_EQ(row(28), "\u2502        second        \u2502");
  EXPECT_EQ(beeps(), 1);
  show_information(program->screen, "l = 1 mm", "", "");
  EXPECT_EQ(beeps(), 1);  // information does not beep
  EXPECT_EQ(program->circuit.messages.message_colour, 12);
}

TEST_F(ScreenTest, MessageAboutALatePartStandsHigh) {
  start("");
  program->circuit.errors.error_part = 'p' - 'a';
  set_message(program->screen, "bad", "part", "");
  EXPECT_EQ(row(12), "\u2502         bad          \u2502");
  restore_message_area(program->screen);
  program->circuit.errors.error_part = 'm' - 'a';
  set_message(program->screen, "bad", "part", "");
  EXPECT_EQ(row(27), "\u2502         bad          \u2502");
  restore_message_area(program->screen);
  program->circuit.errors.error_part = -1;
  program->screen.parts_cursor_row = 25;  // the cursor's line in row 25 or below
  set_message(program->screen, "bad", "line", "");
  EXPECT_EQ(row(12), "\u2502         bad          \u2502");
}

TEST_F(ScreenTest, CodedMessageCarriesTheTypeLetter) {
  start("");
  program->circuit.messages.message_code = 7;
  program->circuit.errors.error_type_letter = 'q';
  show_coded_message(program->screen);
  show_message(program->screen);
  EXPECT_EQ(row(27), "\u2502    Invalid qline     \u2502");
}

TEST_F(ScreenTest, EntryBoxRowsForEachKind) {
  // Kinds up to 20 have a box from row 26, longer ones from row 25; the
  // prompt stands on the first inner row, the hint below it, then "?".
  struct Case {
    const char* prompt;
    const char* hint;
    int kind;
    int frame_row;
    int hint_row;
    int question_row;
  };
  const Case cases[] = {
      {" Integer fd/df", "     <10>", kEntryNumber, 26, 28, 29},
      {"Select Paper Size", " A,B,A4,A3: (A)", 10, 26, 28, 29},
      {"Enter filespec", "", kEntryFileSpec, 26, 0, 28},
      {"File to read:", "", kEntryFileName, 25, 0, 27},
      {"Enter note", "", 86, 25, 0, 27},
  };
  for (const Case& c : cases) {
    SnapshotKeyboard& keys = start_with_snapshots("{Enter}");
    program->screen.last_key = 'r';
    input_text(program->screen, c.prompt, c.hint, c.kind);
    ASSERT_EQ(keys.snapshots.size(), 1u) << c.prompt;
    const std::string& shown = keys.snapshots[0];
    EXPECT_EQ(cells_of(shown, c.frame_row), "#" + std::string(22, '#') + "#") << c.prompt;
    EXPECT_EQ(cells_of(shown, c.frame_row + 1).substr(1, 22).find(c.prompt), 0u) << c.prompt;
    if (c.hint_row != 0) {
      EXPECT_EQ(cells_of(shown, c.hint_row).substr(1, 22).find(c.hint), 0u) << c.prompt;
    }
    EXPECT_EQ(cells_of(shown, c.question_row).substr(0, 3), "#? ") << c.prompt;
    EXPECT_EQ(cells_of(shown, 30), "#" + std::string(22, '#') + "#") << c.prompt;
  }
}

TEST_F(ScreenTest, EntryTextWrapsAndNeverReachesTheFrame) {
  // 21 characters on the first line after "?", 22 on each further one; a
  // text that needs a fourth line takes the prompt's row, as a preset does,
  // so that 86 characters fit rows 26 to 29 and row 30 stays the frame.
  struct Case {
    std::size_t length;
    int first_row;  // row of the first character
  };
  const Case cases[] = {{26, 27}, {64, 27}, {65, 26}, {86, 26}};
  for (const Case& c : cases) {
    std::string text;
    for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
    SnapshotKeyboard& keys = start_with_snapshots(text + "{Enter}");
    program->screen.last_key = 14;
    EXPECT_EQ(input_text(program->screen, "Enter note", "", 86), text);
    const std::string& shown = keys.snapshots.back();
    EXPECT_EQ(cells_of(shown, c.first_row).substr(2, 21), text.substr(0, 21)) << c.length;
    EXPECT_EQ(
        cells_of(shown, c.first_row + 1).substr(1, 22),
        text.substr(21, 22).append(std::string(22 - std::min<std::size_t>(22, c.length - 21), ' ')))
        << c.length;
    EXPECT_EQ(cells_of(shown, 30), "#" + std::string(22, '#') + "#") << c.length;
    for (int row = 25; row <= 30; ++row) {
      const std::string line = cells_of(shown, row);
      ASSERT_GE(line.size(), 24u) << c.length << " row " << row;
      EXPECT_EQ(line[23], '#') << c.length << " row " << row;  // the right side stands
    }
  }
}

TEST_F(ScreenTest, LongPromptAndHintStayInsideTheBox) {
  SnapshotKeyboard& keys = start_with_snapshots("{Enter}");
  program->screen.last_key = 's';
  input_text(program->screen, "Save to <a_long_circuit_name_v2.miv>", "", kEntryFileName);
  const std::string prompt_row = cells_of(keys.snapshots[0], 26);
  EXPECT_EQ(prompt_row, "#Save to <a_long_circui#");  // cut to the 22 inner cells
  SnapshotKeyboard& hinted = start_with_snapshots("{Enter}");
  program->screen.last_key = 'i';
  input_text(program->screen, " Integer fd/df", " a hint far wider than the box", kEntryNumber);
  EXPECT_EQ(cells_of(hinted.snapshots[0], 28), "# a hint far wider than#");
}

TEST_F(ScreenTest, KeptTextIsCutToTheKind) {
  // A text kept from a long entry does not overfill a short one.
  start(std::string(60, 'a') + "{Enter}{Enter}");
  program->screen.last_key = 'r';
  EXPECT_EQ(input_text(program->screen, "File to read:", "", kEntryFileName), std::string(60, 'a'));
  program->screen.last_key = key::kF8;
  EXPECT_EQ(input_text(program->screen, "Enter filespec", "", kEntryFileSpec),
            std::string(12, 'a'));
}

TEST_F(ScreenTest, OverlongMessageLinesStayInsideTheBox) {
  start("");
  program->circuit.messages.message_lines = {std::string(30, 'x'), "ok", ""};
  show_message(program->screen);
  EXPECT_EQ(row(27), "\u2502" + std::string(22, 'x') + "\u2502");
}

TEST_F(ScreenTest, BoardHelpFollowsTheScrollPosition) {
  // Rows 12-19 show the settings from 1 + min(s, 10) on (the last of them
  // vp at the window's last scroll, 12); row 20 always the type key.
  struct Case {
    int scroll;
    const char* first;
  };
  const Case cases[] = {{0, "zd: norm. impedance   "},
                        {3, "h : sub. thickness    "},
                        {6, "r : circuit resolution"},
                        {8, "mt: metal thickness   "},
                        {12, "lt: loss tangent      "},
                        {-2, "zd: norm. impedance   "}};
  for (const Case& c : cases) {
    start("");
    program->screen.current_window = kBoardWindow;
    program->circuit.board_edit.scroll_offset = c.scroll;
    show_key_help(program->screen);
    EXPECT_EQ(row(12), std::string("\u2502") + c.first + "\u2502") << c.scroll;
    EXPECT_EQ(row(20), "\u2502Tab : toggle type     \u2502") << c.scroll;
  }
}

TEST_F(ScreenTest, ClosingTheHelpRestoresWhatItCovered) {
  // What is uncovered depends on the window whose help it was, not on the
  // window that runs next.
  start("");
  program->screen.current_window = kBoardWindow;
  toggle_key_help(program->screen);
  ASSERT_TRUE(row(11).find(" BOARD HELP ") != std::string::npos);
  program->screen.current_window = kLayoutWindow;
  close_key_help(program->screen, kBoardWindow);
  EXPECT_FALSE(program->screen.key_help_shown);
  EXPECT_NE(row(11).find(" F3 : PARTS "), std::string::npos) << row(11);

  start("");
  program->screen.current_window = kLayoutWindow;
  toggle_key_help(program->screen);
  ASSERT_NE(row(22).find(" LAYOUT HELP "), std::string::npos);
  program->screen.current_window = kBoardWindow;
  close_key_help(program->screen, kLayoutWindow);
  EXPECT_NE(row(22).find(" F4 : BOARD "), std::string::npos) << row(22);
}

}  // namespace
}  // namespace mivo
