// SPDX-License-Identifier: GPL-3.0-or-later
// The F8 file list and the F9 help pager end to end, in a data folder of
// circuit files made by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "harness.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;

// A folder with three circuits of different ages and one other file; the
// run opens "home.MIV" from it, so it is the data path.
class FileListRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fresh_dir("file-list");
    const std::string circuit = settings_with_parts({"t 50\xEA 90\xF8"});
    write("home.MIV", circuit, 300);
    write("amp.MIV", settings_with_parts({"x 2:1", "a 3dB"}), 10);
    write("Zfilter.MIV", circuit, 5000);
    write("notes.txt", "not a circuit", 0);
  }
  void TearDown() override { fs::remove_all(folder_); }

  void write(const std::string& name, const std::string& text, int age_seconds) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
    fs::last_write_time(folder_ / name,
                        fs::file_time_type::clock::now() - std::chrono::seconds(age_seconds));
  }
  RunResult run(const std::string& keys) {
    return run_mivo({.args = {"home.MIV"}, .keys = keys, .work_dir = folder_});
  }

  fs::path folder_;
};

TEST_F(FileListRun, ListsTheCircuitsInBothViewsAndOrders) {
  RunResult by_name = run("{F3}{F8}");
  EXPECT_TRUE(contains(by_name.row(1), "  3 *.MIV  ")) << by_name.dump;
  // Byte order: upper case first; names without their extension.
  EXPECT_TRUE(contains(by_name.row(2), "Zfilter")) << by_name.dump;
  EXPECT_TRUE(contains(by_name.row(3), "amp"));
  EXPECT_TRUE(contains(by_name.row(4), "home"));
  EXPECT_FALSE(contains(by_name.dump, "notes"));
  EXPECT_TRUE(contains(by_name.row(30), "#1   Zfilter.MIV   NAME Sort  S,V,P,D,F"))
      << by_name.row(30);

  RunResult by_date = run("{F3}{F8}S");
  EXPECT_TRUE(contains(by_date.row(2), "amp")) << by_date.dump;  // newest first
  EXPECT_TRUE(contains(by_date.row(3), "home"));
  EXPECT_TRUE(contains(by_date.row(4), "Zfilter"));
  EXPECT_TRUE(contains(by_date.row(30), "DATE"));
  EXPECT_TRUE(contains(run("{F3}{F8}SS").row(30), "NAME"));

  RunResult long_view = run("{F3}{F8}V");
  EXPECT_TRUE(contains(long_view.row(3), "amp     ")) << long_view.dump;
  const auto size = fs::file_size(folder_ / "amp.MIV");
  EXPECT_TRUE(contains(long_view.row(3), std::to_string(size) + " ")) << long_view.row(3);

  RunResult spec = run("{F3}{F8}F.txt{Enter}");
  EXPECT_TRUE(contains(spec.row(1), "  1 *.txt  ")) << spec.dump;
  EXPECT_TRUE(contains(spec.row(2), "notes"));
}

TEST_F(FileListRun, DeleteAsksFirst) {
  run("{F3}{F8}{Down}Dn{Esc}");
  EXPECT_TRUE(fs::exists(folder_ / "amp.MIV"));
  RunResult deleted = run("{F3}{F8}{Down}Dy");
  EXPECT_FALSE(fs::exists(folder_ / "amp.MIV"));
  EXPECT_TRUE(contains(deleted.row(1), "  2 *.MIV  ")) << deleted.dump;
  EXPECT_TRUE(fs::exists(folder_ / "home.MIV"));
  EXPECT_TRUE(fs::exists(folder_ / "Zfilter.MIV"));
}

TEST_F(FileListRun, EnterLoadsTheChosenCircuit) {
  RunResult loaded = run("{F3}{F8}{Down}{Enter}");
  EXPECT_EQ(left_window_row(loaded, 12), "a x 2:1") << loaded.dump;
  EXPECT_EQ(left_window_row(loaded, 13), "b a 3dB");
  EXPECT_TRUE(contains(loaded.dump, "File : amp"));
  // The right-hand side is the layout and the plot again.
  EXPECT_TRUE(contains(loaded.row(1), "F1 : LAYOUT")) << loaded.dump;

  // A changed circuit is offered for saving first; N keeps the file as it was.
  const std::string before = file_text(folder_ / "home.MIV");
  RunResult offered = run("{F3}{Down}x 3:1{F8}");
  EXPECT_TRUE(contains(offered.dump, "has been changed")) << offered.dump;
  RunResult declined = run("{F3}{Down}x 3:1{F8}n{Down}{Enter}");
  EXPECT_TRUE(contains(declined.dump, "File : amp")) << declined.dump;
  EXPECT_EQ(file_text(folder_ / "home.MIV"), before);
}

TEST_F(FileListRun, MoreThan512FilesAreSaidAndTheListStaysUsable) {
  for (int i = 0; i < 520; ++i) write("many" + std::to_string(i) + ".MIV", "", 0);
  RunResult many = run("{F3}{F8}{Down}");
  EXPECT_TRUE(contains(many.row(1), "512 *.MIV  ")) << many.dump;
  EXPECT_TRUE(contains(many.dump, "More than 512")) << many.dump;
  EXPECT_TRUE(contains(many.row(30), "#2   ")) << many.row(30);
  RunResult back = run("{F3}{F8}{Esc}");
  EXPECT_TRUE(contains(back.row(1), "F1 : LAYOUT")) << back.dump;
}

TEST_F(FileListRun, EscLeavesAndThePlotWindowComesBack) {
  RunResult from_plot = run("{F2}{F8}{Esc}");
  EXPECT_TRUE(contains(from_plot.row(1), "F1 : LAYOUT")) << from_plot.dump;
  EXPECT_TRUE(contains(from_plot.dump, "File : home"));
}

TEST(HelpPager, PagesAndGivesTheScreenBack) {
  const RunResult first = run_mivo({.keys = "{Enter}{F9}"});
  EXPECT_TRUE(contains(first.row(2), "MIVO  -  A GUIDE FOR THE USER")) << first.dump;
  EXPECT_TRUE(
      contains(first.row(30), "Use Page Up/Down, \u2191\u2193 or Space Bar, other key to exit"));
  const RunResult paged = run_mivo({.keys = "{Enter}{F9}{PgDn}{Down}"});
  EXPECT_FALSE(contains(paged.row(2), "MIVO  -  A GUIDE")) << paged.dump;
  // Space from the last page returns to the start.
  const RunResult wrapped = run_mivo(
      {.keys = "{Enter}{F9}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn} "});
  EXPECT_TRUE(contains(wrapped.row(2), "MIVO  -  A GUIDE")) << wrapped.dump;
  // Any other key leaves; the windows are whole again.
  for (const char* keys : {"{Enter}{F9}{PgDn}x", "{Enter}{F3}{F9}{Esc}", "{Enter}{F2}{F9}q"}) {
    const RunResult left = run_mivo({.keys = keys});
    EXPECT_TRUE(contains(left.row(1), "F1 : LAYOUT")) << keys << "\n" << left.dump;
    EXPECT_FALSE(contains(left.dump, "Space Bar")) << keys;
  }
}

}  // namespace
}  // namespace mivo::test
