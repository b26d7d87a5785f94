// SPDX-License-Identifier: GPL-3.0-or-later
// The HP-GL file dialogue of Ctrl+A: the file and its extension in the data
// folder, the refusals and their messages, and an old file kept whole when a
// board is refused or a write fails.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "artwork/hpgl_artwork.h"
#include "artwork_fixture.h"
#include "windows/commands/artwork_keys.h"

namespace mivo {
namespace {

using test::ArtworkProgram;

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HpglDialogue : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("mivo-hpgl-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // A program whose data folder is the test's, with one strip laid out.
  std::unique_ptr<ArtworkProgram> start(const std::string& keys, bool strip = true) {
    auto a = std::make_unique<ArtworkProgram>(keys);
    a->program->circuit.files.data_path = folder.string();
    Board& board = a->program->circuit.board;
    board.artwork_output = 2;
    board.p = 1;
    board.s = 50;
    if (strip) {
      auto& b = *a->builder;
      PartRecord& t = b.part('t', 30, 2);
      Net& from = b.node(10, 20);
      Net& to = b.node(40, 20);
      b.line(t, from, to, kRight);
    }
    return a;
  }

  std::filesystem::path folder;
};

TEST_F(HpglDialogue, WritesTheFileWithItsExtensionInTheDataFolder) {
  auto a = start("amp{Enter}a{Enter}");
  write_hpgl_artwork(*a->program);
  const auto path = folder / "amp.hpg";
  ASSERT_TRUE(std::filesystem::exists(path)) << a->screen();
  EXPECT_EQ(read_all(path),
            "IN;SP1;\r\nPUPA4942,3381;PD;\r\nER80,1200;PU;\r\n"
            "IP;PA0,7962;SP0;\r\n");
  EXPECT_TRUE(a->on_screen("HP-GL data"));
  EXPECT_TRUE(a->on_screen("written to file"));
  EXPECT_TRUE(a->on_screen("amp.hpg"));
  EXPECT_EQ(a->beeps(), 0);
}

TEST_F(HpglDialogue, RefusalsAndTheirMessages) {
  struct Case {
    const char* what;
    std::string keys;
    bool strip;
    double p;
    const char* shown;  // empty: nothing shown
  };
  const Case cases[] = {
      {"no circuit", "x{Enter}{Enter}", false, 1, "to do HPGL file"},
      {"empty name", "{Enter}{Enter}", true, 1, ""},
      {"missing folder", "nowhere/x{Enter}{Enter}", true, 1, "non existant disc"},
      {"board larger than the paper", "big{Enter}A4{Enter}", true, 4, "Reduction ratio"},
      // 300 mm: more than A3's 276 mm; said before the name is asked for.
      {"board larger than any paper", "big{Enter}A3{Enter}", true, 6, "any paper"},
  };
  for (const Case& c : cases) {
    auto a = start(c.keys, c.strip);
    a->program->circuit.board.p = c.p;
    write_hpgl_artwork(*a->program);
    if (*c.shown != '\0') {
      EXPECT_TRUE(a->on_screen(c.shown)) << c.what << "\n" << a->screen();
    } else {
      EXPECT_FALSE(a->on_screen("HP-GL data")) << c.what;
    }
    EXPECT_FALSE(a->on_screen("written to file")) << c.what;
    // A refusal leaves no file, not even an empty one.
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << c.what;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
}

TEST_F(HpglDialogue, RefusedBoardLeavesAnOldFileAsItWas) {
  std::ofstream(folder / "big.hpg", std::ios::binary) << "IN;old plot;";
  auto a = start("big{Enter}A4{Enter}");
  a->program->circuit.board.p = 4;
  write_hpgl_artwork(*a->program);
  EXPECT_TRUE(a->on_screen("Reduction ratio")) << a->screen();
  EXPECT_EQ(read_all(folder / "big.hpg"), "IN;old plot;");
  // A board that fits replaces it.
  auto b = start("big{Enter}A4{Enter}");
  write_hpgl_artwork(*b->program);
  EXPECT_TRUE(b->on_screen("written to file")) << b->screen();
  EXPECT_TRUE(read_all(folder / "big.hpg").starts_with("IN;SP1;")) << read_all(folder / "big.hpg");
}

// A plot file that cannot be written whole (past the process's file size
// limit, as on a full disc) is reported and the old one stays.
TEST_F(HpglDialogue, FailedWriteKeepsTheOldFile) {
  std::ofstream(folder / "amp.hpg", std::ios::binary) << "IN;old;";
  auto a = start("amp{Enter}a{Enter}");
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 16;
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  write_hpgl_artwork(*a->program);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(a->on_screen("Cannot write")) << a->screen();
  EXPECT_EQ(read_all(folder / "amp.hpg"), "IN;old;");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(HpglDialogue, FileThatCannotBeCreatedIsReported) {
  // A folder stands where the file would go.
  std::filesystem::create_directories(folder / "taken.hpg");
  auto a = start("taken.hpg{Enter}{Enter}");
  write_hpgl_artwork(*a->program);
  EXPECT_TRUE(a->on_screen("Cannot create")) << a->screen();
  EXPECT_FALSE(a->on_screen("written to file"));
}

TEST_F(HpglDialogue, NeverWritesOverTheSettingsFileBeforeItsHeaderWasRead) {
  auto a = start("art{Enter}{Enter}");
  a->program->circuit.files.no_file_argument = true;
  a->program->circuit.files.settings_path = (folder / "SETUP.MIV").string();
  write_hpgl_artwork(*a->program);
  EXPECT_FALSE(std::filesystem::exists(folder / "SETUP.MIV"));
  EXPECT_TRUE(std::filesystem::exists(folder / "art.hpg"));
}

}  // namespace
}  // namespace mivo
