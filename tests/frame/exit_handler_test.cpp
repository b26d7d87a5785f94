// SPDX-License-Identifier: GPL-3.0-or-later
// The exit handler's screens, run in-process on the headless platform.
#include "frame/exit_handler.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/headless.h"
#include "screen/screen.h"

namespace mivo {
namespace {

struct Screen {
  std::vector<std::string> rows;
  std::string row(int r) const { return r >= 1 && r <= int(rows.size()) ? rows[r - 1] : ""; }
  // Whether the text starts at the 1-based column (every cell one character).
  bool has(int r, const std::string& text, int column) const {
    std::string cells;
    for (unsigned char c : row(r)) {
      if ((c & 0xC0) != 0x80) cells += c < 0x80 ? static_cast<char>(c) : '#';
    }
    return cells.find(text) == static_cast<std::size_t>(column - 1);
  }
};

class ExitHandlerTest : public ::testing::Test {
 protected:
  ExitHandlerTest() : platform(make_headless_platform({})), program(platform) {
    program.screen.display.enter_text_mode();
    program.video_open = true;
    program.circuit.files.current_name = "AMP.MIV";
  }
  Screen run(int code, std::optional<std::uintptr_t> address = std::nullopt) {
    status = exit_handler(program, code, address);
    Screen screen;
    std::istringstream lines(program.screen.display.dump_cells());
    for (std::string line; std::getline(lines, line);) screen.rows.push_back(line);
    return screen;
  }
  int beeps() { return static_cast<CountingSpeaker&>(*platform.speaker).beeps; }

  Platform platform;
  Program program;
  int status = -1;
};

TEST_F(ExitHandlerTest, ProgramStopsShowTheirTextsAtTheirPlaces) {
  struct Case {
    int code;
    int row;
    int column;
    const char* text;
  };
  const Case cases[] = {
      {kExitProgramAltered, 13, 30, "MIVO 2.3 has changed!"},
      {kExitOldSystem, 13, 30, "Incorrect DOS version"},
      {kExitNoVga, 13, 30, "MIVO 2.3 for VGA only"},
      {kExitSOutOfRange, 13, 29 + (24 - 14) / 2, "S out of range"},
      {kExitDisposeNet, 12, 29 + (24 - 12) / 2, "FATAL ERROR:"},
      {kExitDisposeCon, 13, 29 + (24 - 12) / 2, "dispose_con "},
      {kExitGetSAndRemove, 13, 29 + (24 - 16) / 2, "get_s_and_remove"},
      {kExitGetCAndRemove, 13, 29 + (24 - 16) / 2, "get_c_and_remove"},
      {kExitGetKLFromCon, 13, 29 + (24 - 16) / 2, "get_kL_from_con"},
      {kExitNoMemoryToRun, 14, 29 + (24 - 11) / 2, "to run Mivo"},
      {kExitImproperSettings, 14, 29 + (24 - 14) / 2, "or is invalid"},
  };
  for (const Case& c : cases) {
    Program fresh(platform);
    fresh.screen.display.enter_text_mode();
    fresh.video_open = true;
    fresh.circuit.files.current_name = "AMP.MIV";
    const int result = exit_handler(fresh, c.code, std::nullopt);
    std::istringstream lines(fresh.screen.display.dump_cells());
    Screen screen;
    for (std::string line; std::getline(lines, line);) screen.rows.push_back(line);
    EXPECT_EQ(result, c.code);
    EXPECT_TRUE(screen.has(c.row, c.text, c.column)) << c.code << ": " << screen.row(c.row);
    EXPECT_TRUE(screen.has(16, "Press a key", 35)) << c.code;
  }
}

TEST_F(ExitHandlerTest, FaultyBoardNamesTheFileAndTheUnit) {
  program.faulty_board_key = "fd ";
  const Screen screen = run(kExitFaultyBoard);
  EXPECT_TRUE(screen.has(12, "AMP.MIV", 29 + (24 - 7) / 2));
  EXPECT_TRUE(screen.has(13, "has a faulty line ", 29 + (24 - 18) / 2));
  EXPECT_TRUE(screen.has(14, "for unit fd ", 29 + (24 - 12) / 2));
  EXPECT_EQ(beeps(), 1);  // the message box beeps
}

TEST_F(ExitHandlerTest, DriverProblemIsCentred) {
  program.graphics_error_text = "0123456789";  // 30 characters in all: column 26
  const Screen screen = run(kExitDriverProblem);
  EXPECT_TRUE(screen.has(13, "VGA Driver Problem: 0123456789", 26));
}

TEST_F(ExitHandlerTest, OverlongLibraryTextStillStartsOnTheScreen) {
  program.graphics_error_text = std::string(100, 'e');
  const Screen screen = run(kExitGraphicsError);
  EXPECT_TRUE(screen.has(13, "Graphics error: eee", 1)) << screen.row(13);
  EXPECT_EQ(status, kExitGraphicsError);
}

TEST(ExitHandlerKeys, CtrlBreakAtPressAKeyKeepsTheStatus) {
  // Ctrl+Break answers "Press a key" like any key; it must not start a
  // second, normal end that would report success.
  Platform platform = make_headless_platform({KeyEvent{KeyEvent::Kind::ctrl_break, {}}});
  Program program(platform);
  program.screen.display.enter_text_mode();
  program.video_open = true;
  EXPECT_EQ(exit_handler(program, kExitOldSystem, std::nullopt), kExitOldSystem);
}

TEST_F(ExitHandlerTest, RunTimeErrorsShowTheCrashScreen) {
  struct Case {
    int code;
    int column;
    const char* text;
  };
  const Case cases[] = {{kExitDivideByZero, 30, "    Divide by zero"},
                        {kExitStackOverflow, 30, "    Stack overflow"},
                        {kExitInvalidPointer, 28, "Invalid pointer operation"},
                        {kExitFloatOverflow, 29, "Floating point overflow"},
                        {kExitInvalidFloat, 25, "Invalid floating point operation"}};
  for (const Case& c : cases) {
    Program fresh(platform);
    fresh.screen.display.enter_text_mode();
    fresh.video_open = true;
    EXPECT_EQ(exit_handler(fresh, c.code, 0x401000), c.code);
    std::istringstream lines(fresh.screen.display.dump_cells());
    Screen screen;
    for (std::string line; std::getline(lines, line);) screen.rows.push_back(line);
    EXPECT_TRUE(screen.has(5, "Mivo has crashed!", 33)) << c.code;
    EXPECT_TRUE(screen.has(7, "Error Address: ", 30)) << c.code;
    EXPECT_TRUE(screen.has(9, "DOS Error: " + std::to_string(c.code), 34)) << c.code;
    EXPECT_TRUE(screen.has(13, c.text, c.column)) << c.code << screen.row(13);
    EXPECT_TRUE(screen.has(16, "Press a key", 35)) << c.code;
  }
}

TEST_F(ExitHandlerTest, HeapExhaustedShowsTheBox) {
  const Screen screen = run(kExitHeapExhausted, 0x1234);
  EXPECT_TRUE(screen.has(12, "FATAL ERROR:", 29 + (24 - 12) / 2));
  EXPECT_TRUE(screen.has(13, "Mivo out of memory!", 29 + (24 - 19) / 2));
  EXPECT_EQ(status, 203);
}

TEST_F(ExitHandlerTest, CodeTenKeepsTheScreenAndAddsTheBox) {
  write_text(program.screen, 1, 1, 30, "earlier text");
  program.circuit.messages.message_lines = {"", "Made SETUP.MIV", ""};
  const Screen screen = run(kExitSettingsMade);
  EXPECT_EQ(screen.row(1), "earlier text");
  EXPECT_TRUE(screen.has(13, "Made SETUP.MIV", 29 + (24 - 14) / 2));
  EXPECT_TRUE(screen.has(16, "Press a key", 35));
}

TEST_F(ExitHandlerTest, NormalEndShowsNothingAndStatusIsTheCode) {
  std::string error;
  program.screen.display.open_graphics(error);
  program.screen.graphics_active = true;
  write_text(program.screen, 1, 1, 7, "window");
  const Screen screen = run(kExitNormal);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(program.screen.display.graphics_mode());
  for (const auto& row : screen.rows) EXPECT_TRUE(row.empty());
  EXPECT_EQ(beeps(), 0);
  Program big(platform);
  big.screen.display.enter_text_mode();
  EXPECT_EQ(exit_handler(big, 300, std::nullopt), 255);  // statuses stop at 255
}

}  // namespace
}  // namespace mivo
