// SPDX-License-Identifier: GPL-3.0-or-later
// What a save leaves in the target's folder: the temporary files of killed
// saves are removed (only those), and a backup left as a second name of the
// target by a kill between the two renames.
#include "files/file_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mivo::test {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  explicit TempDir(const std::string& name)
      : path_(fs::temp_directory_path() /
              ("mivo-output-" + name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  fs::path operator/(const std::string& name) const { return path_ / name; }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(path_)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  fs::path path_;
};

void write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A pid no process has: pids stay below pid_max.
std::string ended_pid() {
  std::ifstream in("/proc/sys/kernel/pid_max");
  long pid_max = 0;
  in >> pid_max;
  return std::to_string(pid_max > 0 ? pid_max : 4194304);
}

TEST(FileOutput, SaveRemovesOnlyTheTemporariesOfEndedSaves) {
  const TempDir dir("stale");
  const std::string ended = ended_pid();
  const std::string own = std::to_string(::getpid());
  struct Case {
    std::string name;
    enum { file, folder, link } kind;
    bool removed;
  };
  const std::vector<Case> cases = {
      {".mivo-save-" + ended + "-Ab3xYz", Case::file, true},
      {".mivo-save-" + ended + "-Ab3xYz.more", Case::file, true},
      {".mivo-save-" + own + "-Ab3xYz", Case::file, false},  // its save still runs
      {".mivo-save-1-Ab3xYz", Case::file, false},            // init, or another user's
      {".mivo-save-0-Ab3xYz", Case::file, false},            // 0 would name a process group
      {".mivo-save-Ab3xYz", Case::file, false},              // no pid: its maker is unknown
      {".mivo-save-" + ended, Case::file, false},
      {"mivo-save-" + ended + "-Ab3xYz", Case::file, false},
      {".mivo-save-" + ended + "-folder", Case::folder, false},
      {".mivo-save-" + ended + "-link00", Case::link, false},
  };
  write(dir / "OTHER.MIV", "other");
  for (const Case& c : cases) {
    if (c.kind == Case::file) write(dir / c.name, "left by a save");
    if (c.kind == Case::folder) fs::create_directory(dir / c.name);
    if (c.kind == Case::link) fs::create_symlink(dir / "OTHER.MIV", dir / c.name);
  }
  ASSERT_TRUE(replace_file((dir / "AMP.MIV").string(), "new", "").ok);
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(fs::symlink_status(dir / c.name)), !c.removed) << c.name;
  }
  EXPECT_EQ(read_text(dir / "OTHER.MIV"), "other");
}

TEST(FileOutput, BackupThatIsASecondNameOfTheTargetStaysTheBackup) {
  // What a save killed between renaming its backup and its circuit leaves.
  const TempDir dir("second-name");
  write(dir / "AMP.MIV", "old");
  fs::create_hard_link(dir / "AMP.MIV", dir / "AMP.BAK");
  ASSERT_TRUE(replace_file((dir / "AMP.MIV").string(), "new", (dir / "AMP.BAK").string()).ok);
  EXPECT_EQ(read_text(dir / "AMP.MIV"), "new");
  EXPECT_EQ(read_text(dir / "AMP.BAK"), "old");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"AMP.BAK", "AMP.MIV"}));
}

}  // namespace
}  // namespace mivo::test
