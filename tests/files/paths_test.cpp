// SPDX-License-Identifier: GPL-3.0-or-later
// Names to paths, backups, the room a save needs, the settings search and
// the safe replacement of a file.
#include "files/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "circuit_fixture.h"
#include "files/file_output.h"
#include "platform/os.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;

// A fresh folder removed again at the end of the test.
class TempDir {
 public:
  explicit TempDir(const std::string& name)
      : path_(fs::temp_directory_path() /
              ("mivo-files-" + name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

void write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(Paths, EnteredNamesBecomeFullPaths) {
  struct Case {
    const char* data_path;
    const char* name;
    const char* path;
    const char* data_path_after;
  };
  const Case cases[] = {
      {"/work", "AMP", "/work/AMP.MIV", "/work"},
      {"/work", "amp", "/work/amp.miv", "/work"},  // all lower case: lower-case extension
      {"/work", "Amp", "/work/Amp.MIV", "/work"},
      {"/work", "AMP.TXT", "/work/AMP.TXT", "/work"},  // an extension is kept
      {"/work", "/other/AMP", "/other/AMP.MIV", "/work"},
      {"/work", "WORK/SETUP", "/work/WORK/SETUP.MIV", "/work"},
      {"", "AMP", "/start/AMP.MIV", "/start"},  // the first name sets the data path
      {"", "/other/AMP", "/other/AMP.MIV", "/other"},
      {"/work", "SETUP", "/prog/SETUP.MIV", "/work"},  // the settings file
      {"/work", "setup.miv", "/prog/SETUP.MIV", "/work"},
  };
  for (const Case& c : cases) {
    FilesState files;
    files.data_path = c.data_path;
    files.start_dir = "/start";
    files.settings_path = "/prog/SETUP.MIV";
    EXPECT_EQ(make_file_name(files, c.name), c.path) << c.name;
    EXPECT_EQ(files.data_path, c.data_path_after) << c.name;
  }
  // Started without a file, every name is the settings file until its header is read.
  FilesState files;
  files.no_file_argument = true;
  files.settings_path = "/prog/SETUP.MIV";
  EXPECT_EQ(build_file_path(files, "AMP", ".MIV"), "/prog/SETUP.MIV");
}

TEST(Paths, BackupNames) {
  struct Case {
    const char* path;
    const char* backup;
  };
  const Case cases[] = {
      {"/w/AMP.MIV", "/w/AMP.BAK"}, {"/w/amp.miv", "/w/amp.bak"}, {"/w/amp.Miv", "/w/amp.BAK"},
      {"/w/AMP", "/w/AMP.BAK"},     {"/w.d/AMP", "/w.d/AMP.BAK"}, {"/w/A.B.TXT", "/w/A.B.BAK"},
      {"/w/AMP.BAK", ""},           {"/w/amp.bak", ""},  // a backup is not backed up
  };
  for (const Case& c : cases) EXPECT_EQ(backup_path_for(c.path), c.backup) << c.path;
}

TEST(Paths, OnlyAWritableRegularBackupIsReplaced) {
  const TempDir dir("backup");
  write(dir / "OK.BAK", "x");
  write(dir / "RO.BAK", "x");
  fs::permissions(dir / "RO.BAK", fs::perms::owner_read);
  fs::create_directory(dir / "DIR.BAK");
  fs::create_symlink(dir / "OK.BAK", dir / "LINK.BAK");
  EXPECT_TRUE(backup_replaceable((dir / "OK.BAK").string()));
  EXPECT_TRUE(backup_replaceable((dir / "NONE.BAK").string()));
  EXPECT_FALSE(backup_replaceable((dir / "RO.BAK").string()));
  EXPECT_FALSE(backup_replaceable((dir / "DIR.BAK").string()));
  EXPECT_FALSE(backup_replaceable((dir / "LINK.BAK").string()));
}

TEST(Paths, RoomASaveNeeds) {
  // 100 points (index 99) with two selections: 10240 + 11 * 99 + 2 * 20 * 99.
  EXPECT_EQ(bytes_needed_for_save(true, 99, 2), 15289u);
  EXPECT_EQ(bytes_needed_for_save(false, 99, 2), 10240u);
  EXPECT_EQ(bytes_needed_for_save(true, 0, 4), 10240u);
  EXPECT_EQ(os::free_space_bytes("/nonexistent/folder"), 0u);
}

TEST(Paths, SettingsFileSearch) {
  const TempDir dir("search");
  fs::create_directories(dir / "prog");
  fs::create_directories(dir / "bin1");
  fs::create_directories(dir / "bin2");
  fs::create_directories(dir / "here");
  fs::create_directories(dir / "share");
  const std::string old_dir = os::current_dir();
  ASSERT_TRUE(os::change_dir((dir / "here").string()));
  FilesState files;
  files.program_dir = (dir / "prog").string();
  const std::string path_list = (dir / "bin1").string() + ":" + (dir / "bin2").string();
  const std::string share = (dir / "share").string();

  EXPECT_EQ(find_settings_file(files, path_list, share), "");
  write(dir / "share" / "SETUP.MIV", "s");
  EXPECT_EQ(find_settings_file(files, path_list, share), share + "/SETUP.MIV");
  write(dir / "bin2" / "setup.miv", "s");  // found without regard to case
  EXPECT_EQ(find_settings_file(files, path_list, share), (dir / "bin2" / "setup.miv").string());
  fs::create_directory(dir / "bin1" / "SETUP.MIV");  // a folder of that name is no file
  EXPECT_EQ(find_settings_file(files, path_list, share), (dir / "bin2" / "setup.miv").string());
  write(dir / "prog" / "SETUP.MIV", "s");
  EXPECT_EQ(find_settings_file(files, path_list, share), (dir / "prog" / "SETUP.MIV").string());
  write(dir / "here" / "SETUP.MIV", "s");  // the current folder first, named relatively
  EXPECT_EQ(find_settings_file(files, path_list, share), "SETUP.MIV");
  ASSERT_TRUE(os::change_dir(old_dir));
}

ssize_t full_disc(int, const void*, std::size_t) {
  errno = ENOSPC;
  return -1;
}

// Writes half of what is asked, then fails as a full disc does.
ssize_t fills_up(int fd, const void* data, std::size_t size) {
  static bool written = false;
  if (written) {
    written = false;
    errno = ENOSPC;
    return -1;
  }
  written = true;
  return ::write(fd, data, size / 2 + 1);
}

TEST(FileOutput, FailedWriteKeepsTheOldFileAndLeavesNothing) {
  const TempDir dir("output-fails");
  const std::string target = (dir / "AMP.MIV").string();
  write(target, "old content");
  write(dir / "AMP.BAK", "older content");
  for (WriteCall call : {full_disc, fills_up}) {
    const OutputResult result =
        replace_file(target, std::string(10000, 'n'), (dir / "AMP.BAK").string(), call);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error_number, ENOSPC);
    EXPECT_EQ(read_text(target), "old content");
    EXPECT_EQ(read_text(dir / "AMP.BAK"), "older content");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
  }
}

TEST(FileOutput, ReplacedFileAndItsBackup) {
  const TempDir dir("output");
  const std::string target = (dir / "AMP.MIV").string();
  // A new file gets the text and no backup.
  ASSERT_TRUE(replace_file(target, "first", (dir / "AMP.BAK").string()).ok);
  EXPECT_EQ(read_text(target), "first");
  EXPECT_FALSE(fs::exists(dir / "AMP.BAK"));
  // Over an existing one, the old text becomes the backup; the mode stays.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(replace_file(target, "second", (dir / "AMP.BAK").string()).ok);
  EXPECT_EQ(read_text(target), "second");
  EXPECT_EQ(read_text(dir / "AMP.BAK"), "first");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // Without a backup name the old text is simply replaced.
  ASSERT_TRUE(replace_file(target, "third", "").ok);
  EXPECT_EQ(read_text(dir / "AMP.BAK"), "first");
  // A link is written through to the file it names.
  fs::create_symlink(target, dir / "LINK.MIV");
  ASSERT_TRUE(replace_file((dir / "LINK.MIV").string(), "fourth", "").ok);
  EXPECT_TRUE(fs::is_symlink(dir / "LINK.MIV"));
  EXPECT_EQ(read_text(target), "fourth");
  // A folder cannot be replaced; a missing folder cannot take a file.
  EXPECT_FALSE(replace_file(dir.path().string(), "x", "").ok);
  EXPECT_FALSE(replace_file((dir / "no" / "X.MIV").string(), "x", "").ok);
}

}  // namespace
}  // namespace mivo::test
