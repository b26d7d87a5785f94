// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/commands/file_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mivo {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed at the end.
class FileListFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("mivo-file-list-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  void make(const std::string& name, std::size_t size = 0, int age_seconds = 0) {
    std::ofstream(folder_ / name) << std::string(size, 'x');
    fs::last_write_time(folder_ / name,
                        fs::file_time_type::clock::now() - std::chrono::seconds(age_seconds));
  }
  std::vector<FileEntry> collect(std::string_view spec) {
    std::vector<FileEntry> entries;
    EXPECT_TRUE(collect_file_entries(folder_.string(), spec, entries));
    return entries;
  }
  static std::vector<std::string> names(const std::vector<FileEntry>& entries) {
    std::vector<std::string> out;
    for (const FileEntry& e : entries) out.push_back(e.name);
    return out;
  }

  fs::path folder_;
};

TEST(FileSpec, MatchesAsAShellPatternWithoutRegardToCase) {
  struct Case {
    const char* spec;
    const char* name;
    bool expected;
  };
  const Case cases[] = {
      {"*.MIV", "filter.MIV", true},    {"*.MIV", "filter.miv", true},
      {"*.MIV", "filter.BAK", false},   {"*.DEV", "amp.dev", true},
      {"F?LT*.MIV", "filt2.miv", true}, {"F?LT*.MIV", "flt.miv", false},
      {"*.*", "README", true},          {"*", "a.b.c", true},
      {"*.MIV", ".hidden.miv", false},  {"Long Name.MIV", "long name.miv", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matches_file_pattern(c.spec, c.name), c.expected) << c.spec << " " << c.name;
  }
  EXPECT_EQ(normalise_file_pattern(".DEV"), "*.DEV");
  EXPECT_EQ(normalise_file_pattern("A*.MIV"), "A*.MIV");
}

TEST_F(FileListFolder, ListsMatchingRegularFilesOnly) {
  make("b.MIV");
  make("A.miv");
  make("c.BAK");
  make(".secret.MIV");
  make("a long circuit name.MIV");
  fs::create_directory(folder_ / "folder.MIV");
  std::vector<FileEntry> entries = collect("*.MIV");
  sort_file_entries(entries, false);
  // Byte order: upper case before lower case, names kept whole.
  EXPECT_EQ(names(entries),
            (std::vector<std::string>{"A.miv", "a long circuit name.MIV", "b.MIV"}));
}

TEST_F(FileListFolder, SortsByDateNewestFirst) {
  make("old.MIV", 10, 3000);
  make("new.MIV", 20, 10);
  make("mid.MIV", 30, 500);
  std::vector<FileEntry> entries = collect("*.MIV");
  sort_file_entries(entries, true);
  EXPECT_EQ(names(entries), (std::vector<std::string>{"new.MIV", "mid.MIV", "old.MIV"}));
  EXPECT_EQ(entries[0].size, 20u);
}

TEST_F(FileListFolder, TakesAtMost512Files) {
  for (int i = 0; i < 530; ++i) make("f" + std::to_string(i) + ".MIV");
  EXPECT_EQ(collect("*.MIV").size(), kMaxFileEntries);
  // Whether names were left out: 530 matches are more, exactly 512 are not.
  std::vector<FileEntry> entries;
  bool more = false;
  ASSERT_TRUE(collect_file_entries(folder_.string(), "*.MIV", entries, &more));
  EXPECT_TRUE(more);
  for (int i = 512; i < 530; ++i) fs::remove(folder_ / ("f" + std::to_string(i) + ".MIV"));
  ASSERT_TRUE(collect_file_entries(folder_.string(), "*.MIV", entries, &more));
  EXPECT_EQ(entries.size(), kMaxFileEntries);
  EXPECT_FALSE(more);
}

TEST(FileList, AFolderThatCannotBeReadIsReported) {
  std::vector<FileEntry> entries{{"stale", 0, 0}};
  EXPECT_FALSE(collect_file_entries("/nonexistent/mivo/folder", "*.MIV", entries));
  EXPECT_TRUE(entries.empty());
}

TEST(FileList, PagesHold140And56Entries) {
  FileListState list;
  EXPECT_EQ(file_page_end(list, 141), 139);
  EXPECT_EQ(file_page_end(list, 3), 2);
  EXPECT_EQ(file_page_end(list, 0), -1);
  list.long_view = true;
  EXPECT_EQ(file_page_end(list, 141), 55);
}

TEST(FileList, RightInTheLastColumnShowsTheRemainingEntries) {
  FileListState list;
  list.cursor = 4 * kFileListRows + 3;  // fifth column of the short view
  EXPECT_TRUE(file_list_right(list, 141));
  EXPECT_EQ(list.page_start, 1);
  EXPECT_FALSE(file_list_right(list, 141));  // nothing follows the page any more
  EXPECT_EQ(list.page_start, 1);

  FileListState many;
  many.cursor = 4 * kFileListRows;
  EXPECT_TRUE(file_list_right(many, 300));
  EXPECT_EQ(many.page_start, 28);

  FileListState long_view;
  long_view.long_view = true;
  long_view.cursor = 30;  // second column
  EXPECT_TRUE(file_list_right(long_view, 60));
  EXPECT_EQ(long_view.page_start, 4);
}

TEST(FileList, ArrowsMoveWithinThePage) {
  FileListState list;
  // A short last column: Right goes to the page's last entry.
  list.cursor = 20;
  file_list_right(list, 40);
  EXPECT_EQ(list.cursor, 39);
  file_list_down(list, 40);
  EXPECT_EQ(list.cursor, 0);  // from the last entry to the first
  file_list_up(list, 40);
  EXPECT_EQ(list.cursor, 39);
  file_list_left(list, 40);
  EXPECT_EQ(list.cursor, 11);
  EXPECT_FALSE(file_list_left(list, 40));  // first column, first page
  list.page_start = 10;
  EXPECT_TRUE(file_list_left(list, 40));
  EXPECT_EQ(list.page_start, 0);
  // Fewer than two entries: the arrows do nothing.
  FileListState one;
  file_list_down(one, 1);
  file_list_right(one, 1);
  EXPECT_EQ(one.cursor, 0);
}

TEST(FileList, ViewSwitchKeepsTheHighlightedEntry) {
  FileListState list;
  list.cursor = 100;  // entry 101 of 141
  file_list_toggle_view(list, 141);
  EXPECT_TRUE(list.long_view);
  EXPECT_EQ(list.page_start, 84);
  EXPECT_EQ(list.page_start + list.cursor, 100);
  // A page start limited so that the page is as full as possible.
  list.page_start = 0;
  list.cursor = 139;
  list.long_view = true;
  file_list_toggle_view(list, 141);
  EXPECT_EQ(list.page_start, 1);
  EXPECT_EQ(list.cursor, 138);
}

TEST(FileList, DeletionStepsTheHighlightBack) {
  FileListState list;
  list.page_start = 3;
  list.cursor = 5;
  file_list_after_delete(list);
  EXPECT_EQ(list.page_start, 2);
  list.page_start = 0;
  file_list_after_delete(list);
  EXPECT_EQ(list.cursor, 4);
  list.cursor = 0;
  file_list_after_delete(list);
  EXPECT_EQ(list.cursor, 0);
}

TEST(FileList, LongViewShowsSizeAndLocalDate) {
  std::tm day{};
  day.tm_year = 95;
  day.tm_mon = 2;
  day.tm_mday = 5;
  day.tm_hour = 12;
  const FileEntry entry{"x.MIV", static_cast<std::int64_t>(std::mktime(&day)), 1536};
  EXPECT_EQ(file_size_and_date(entry), "   1536 05-03-1995");
}

}  // namespace
}  // namespace mivo
