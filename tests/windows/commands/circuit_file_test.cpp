// SPDX-License-Identifier: GPL-3.0-or-later
// Reading files into a running program: the fallback of an improper file is
// bounded, and the not-found message carries its hint only for the first
// missing settings file.
#include "windows/commands/circuit_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../../files/circuit_fixture.h"
#include "board/board_params.h"
#include "files/paths.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "windows/commands/file_dialogues.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;

class CircuitFileTest : public ::testing::Test {
 protected:
  CircuitFileTest()
      : dir(fs::temp_directory_path() / ("mivo-read-" + std::to_string(::getpid()))),
        platform(make_headless_platform({})),
        program(platform) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    FilesState& files = program.circuit.files;
    files.start_dir = dir.string();
    files.program_dir = dir.string();
    files.settings_path = (dir / "SETUP.MIV").string();
    files.previous_file = files.settings_path;
    program.circuit.max_points = 50;
    set_board_defaults(program.circuit.board);
    start_graphics(program);
  }
  ~CircuitFileTest() override {
    std::error_code error;
    fs::remove_all(dir, error);
  }

  std::string file(const std::string& name, const std::string& text) {
    std::ofstream((dir / name), std::ios::binary) << text;
    return (dir / name).string();
  }

  fs::path dir;
  Platform platform;
  Program program;
};

TEST_F(CircuitFileTest, ReadReplacesTheRecordsAndRemembersTheFile) {
  std::string path =
      file("AMP.MIV", "amplifier\r\n" + board_then({"\\p", "t 50O 90D", "\\c", " 205 1  right"}));
  program.circuit.files.circuit_changed = true;
  ASSERT_TRUE(read_circuit_file(program, path, false));
  EXPECT_EQ(program.circuit.files.current_name, "AMP.MIV");
  EXPECT_EQ(program.circuit.files.previous_file, path);
  EXPECT_FALSE(program.circuit.files.circuit_changed);
  EXPECT_EQ(program.circuit.comment_line, "amplifier");
  EXPECT_EQ(program.circuit.parts.parts[0].text, "a t 50\xEA 90\xF8");
  EXPECT_TRUE(program.circuit.parts.parts[0].valid);  // read by the parts pass
  ASSERT_EQ(program.circuit.layout.keystroke_list.size(), 1u);
  EXPECT_TRUE(program.circuit.parts.replay_pending);
  EXPECT_EQ(program.screen.last_key, key::kF3);
}

TEST_F(CircuitFileTest, ImproperFileFallsBackOnceAndThenKeepsTheCircuit) {
  std::string good = file("AMP.MIV", board_then({"\\p", "t 50O 90D"}));
  ASSERT_TRUE(read_circuit_file(program, good, false));
  program.circuit.parts.parts[1].text = "b t 60\xEA 90\xF8";  // an edit in memory
  program.circuit.files.circuit_changed = true;

  // The previous file is read again in place of the improper one.
  std::string bad = file("BAD.MIV", "\\k\r\n" + board_then({}));
  EXPECT_TRUE(read_circuit_file(program, bad, false));
  EXPECT_EQ(bad, good);
  EXPECT_EQ(program.circuit.files.current_name, "AMP.MIV");
  EXPECT_EQ(program.circuit.parts.parts[1].text, "b ");

  // When the previous file has gone bad as well, nothing is read again and
  // again: the circuit in memory stays, with its name and changed mark.
  program.circuit.parts.parts[1].text = "b t 60\xEA 90\xF8";
  program.circuit.files.circuit_changed = true;
  file("AMP.MIV", "no sections any more\r\n");
  std::string bad_again = (dir / "BAD.MIV").string();
  EXPECT_FALSE(read_circuit_file(program, bad_again, false));
  EXPECT_EQ(program.circuit.files.current_name, "AMP.MIV");
  EXPECT_TRUE(program.circuit.files.circuit_changed);
  EXPECT_EQ(program.circuit.parts.parts[1].text, "b t 60\xEA 90\xF8");
}

TEST_F(CircuitFileTest, NotFoundHintOnlyForTheFirstMissingSettingsFile) {
  std::ifstream in;
  std::string settings = program.circuit.files.settings_path;
  EXPECT_FALSE(open_for_reading(program, in, settings, false));
  EXPECT_EQ(program.circuit.messages.message_lines[0], "File not found");
  EXPECT_EQ(program.circuit.messages.message_lines[1], "SETUP.MIV");
  EXPECT_EQ(program.circuit.messages.message_lines[2], "Searching");
  std::string other = (dir / "OTHER.MIV").string();
  EXPECT_FALSE(open_for_reading(program, in, other, false));
  EXPECT_EQ(program.circuit.messages.message_lines[2], "");
  EXPECT_FALSE(open_for_reading(program, in, settings, false));
  EXPECT_EQ(program.circuit.messages.message_lines[2], "");  // emptied for good
}

TEST_F(CircuitFileTest, CircuitTextCarriesTheProgramsRecords) {
  program.circuit.parts.parts[0].text = "a t 50\xEA 90\xF8";
  program.circuit.layout.keystroke_list = {{205, 1}};
  const std::string text = circuit_text_of(program, "a note");
  EXPECT_TRUE(text.starts_with("a note\r\n\\b{oard}"));
  EXPECT_NE(text.find("\r\nt 50O 90D\r\n"), std::string::npos);
  EXPECT_EQ(text.find("\\s{"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\\c{ircuit}\r\n 205   1  right\r\n"));
}

}  // namespace
}  // namespace mivo::test
