// SPDX-License-Identifier: GPL-3.0-or-later
// Saves stopped and killed at random instants: the circuit file and its
// backup are whole at every instant, where the file system has hard links
// and where it has none, and a killed save's temporary files are removed by
// the next save.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "files/file_output.h"
#include "harness.h"

extern char** environ;

namespace mivo::test {
namespace {

namespace fs = std::filesystem;

// Save n's text: its number at both ends of 24 kB of a letter that depends on
// it, so that a part of a save, or a mix of two, is told from a whole one.
std::string save_text(long n) {
  return "save " + std::to_string(n) + "\r\n" +
         std::string(24000, static_cast<char>('a' + n % 26)) + "end " + std::to_string(n) + "\r\n";
}

// The number of the save whose whole text this is; -1 for anything else.
long save_number(const std::string& text) {
  if (!text.starts_with("save ")) return -1;
  const long n = std::strtol(text.c_str() + 5, nullptr, 10);
  return text == save_text(n) ? n : -1;
}

// The file's content, read at once (a check runs thousands of times).
std::string content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string text(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

fs::path backup_of(const fs::path& circuit) {
  fs::path backup = circuit;
  return backup.replace_extension(".BAK");
}

// A process started with MIVO_SAVE_LOOP=<circuit file> saves it again and
// again (MIVO_SAVE_COUNT times, else until killed) with its backup beside it,
// numbering the saves on from the one the file holds, and never runs the
// tests. It writes one byte to standard output when it starts saving.
[[maybe_unused]] const bool kSaveLoop = [] {
  const char* circuit = std::getenv("MIVO_SAVE_LOOP");
  if (circuit == nullptr) return false;
  const char* count = std::getenv("MIVO_SAVE_COUNT");
  const long saves = count != nullptr ? std::atol(count) : -1;
  const std::string backup = backup_of(circuit).string();
  long n = save_number(content(circuit));
  if (n < 0) ::_exit(3);
  if (::write(1, "r", 1) != 1) ::_exit(4);
  for (long done = 0; done != saves; ++done) {
    if (!replace_file(circuit, save_text(++n), backup).ok) ::_exit(5);
  }
  ::_exit(0);
}();

// The folder of the test: on tmpfs where there is one, where a save takes
// microseconds, so that the instants between its renames are a fair share of
// the random ones.
class KillDir {
 public:
  KillDir() {
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    path_ = base / ("mivo-e2e-kill-" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~KillDir() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  KillDir(const KillDir&) = delete;
  KillDir& operator=(const KillDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The saving process, killed when the test leaves it.
class SaveLoop {
 public:
  SaveLoop(const fs::path& circuit, bool without_links, long saves = -1) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      // ASAN_OPTIONS is set again below for a run under the shim.
      if (!(without_links && std::string_view(*e).starts_with("ASAN_OPTIONS=")))
        env.emplace_back(*e);
    }
    env.push_back("MIVO_SAVE_LOOP=" + circuit.string());
    if (saves >= 0) env.push_back("MIVO_SAVE_COUNT=" + std::to_string(saves));
    if (without_links) {
      for (std::string& e : shim_env({"MIVO_FAULT_NO_LINKS=1"})) env.push_back(std::move(e));
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = fs::read_symlink("/proc/self/exe").string();
    char* argv[] = {exe.data(), nullptr};
    int ready[2];
    if (::pipe(ready) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 1);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    char byte = 0;
    started_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~SaveLoop() { kill(); }
  SaveLoop(const SaveLoop&) = delete;
  SaveLoop& operator=(const SaveLoop&) = delete;

  bool started() const { return started_; }
  void stop() {
    ::kill(pid_, SIGSTOP);
    int status = 0;
    ::waitpid(pid_, &status, WUNTRACED);
  }
  void go_on() { ::kill(pid_, SIGCONT); }
  // The exit status once the saves are done.
  int wait() {
    int status = -1;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
};

// The circuit file is a whole save, and its backup the whole save before it
// (or the same one, between the backup's rename and the circuit's).
::testing::AssertionResult both_whole(const fs::path& circuit) {
  const long current = save_number(content(circuit));
  const long backup = save_number(content(backup_of(circuit)));
  if (current < 0) {
    if (!fs::exists(circuit)) return ::testing::AssertionFailure() << circuit << " is missing";
    return ::testing::AssertionFailure()
           << circuit << " holds " << content(circuit).size() << " bytes, not a whole save";
  }
  if (backup != current - 1 && backup != current) {
    return ::testing::AssertionFailure()
           << "after save " << current << " the backup holds "
           << (backup < 0 ? "no whole save" : "save " + std::to_string(backup));
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SaveKill, CircuitAndBackupAreWholeAtEveryInstant) {
  struct Case {
    const char* file_system;
    bool without_links;
  };
  const Case cases[] = {{"with hard links", false}, {"without hard links", true}};
  // Stopping the saving process shows the files as a kill at that instant
  // leaves them, many times a round; each round then ends with a real kill.
  constexpr int kRounds = 12;
  constexpr int kStopsPerRound = 60;
  std::mt19937 random(20260101);
  std::uniform_int_distribution<int> pause_us(0, 400);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_system);
    const KillDir dir;
    const fs::path circuit = dir.path() / "AMP.MIV";
    ASSERT_TRUE(replace_file(circuit.string(), save_text(0), "").ok);
    ASSERT_TRUE(replace_file(circuit.string(), save_text(1), backup_of(circuit).string()).ok);
    for (int round = 0; round < kRounds; ++round) {
      SaveLoop saves(circuit, c.without_links);
      ASSERT_TRUE(saves.started()) << "round " << round;
      for (int stop = 0; stop < kStopsPerRound; ++stop) {
        std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
        saves.stop();
        ASSERT_TRUE(both_whole(circuit)) << "round " << round << ", stop " << stop;
        saves.go_on();
      }
      std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
      saves.kill();
      ASSERT_TRUE(both_whole(circuit)) << "killed in round " << round;
    }
    // The killed saves' temporary files go with the next save.
    const long last = save_number(content(circuit));
    ASSERT_TRUE(
        replace_file(circuit.string(), save_text(last + 1), backup_of(circuit).string()).ok);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"AMP.BAK", "AMP.MIV"}));
    EXPECT_EQ(save_number(content(backup_of(circuit))), last);
  }
}

// Without hard links the backup is a copy, which keeps the mode and the date
// of the version it holds, as the old file's second name would.
TEST(SaveKill, BackupCopyKeepsTheModeAndDateOfTheOldFile) {
  const KillDir dir;
  const fs::path circuit = dir.path() / "AMP.MIV";
  ASSERT_TRUE(replace_file(circuit.string(), save_text(7), "").ok);
  fs::permissions(circuit, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto date = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(circuit, date);
  SaveLoop save(circuit, true, 1);
  ASSERT_TRUE(save.started());
  ASSERT_EQ(save.wait(), 0);
  EXPECT_EQ(save_number(content(circuit)), 8);
  EXPECT_EQ(save_number(content(backup_of(circuit))), 7);
  for (const fs::path& file : {circuit, backup_of(circuit)}) {
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << file;
  }
  EXPECT_EQ(fs::last_write_time(backup_of(circuit)), date);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"AMP.BAK", "AMP.MIV"}));
}

}  // namespace
}  // namespace mivo::test
