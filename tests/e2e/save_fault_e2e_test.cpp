// SPDX-License-Identifier: GPL-3.0-or-later
// Faults of the file system met by the real program: a file-size limit
// (RLIMIT_FSIZE) that the program must survive, and read errors, injected by
// the LD_PRELOAD fault shim.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A circuit whose stored results make its save larger than 16 blocks of 512
// bytes.
std::string large_circuit() {
  std::string text = settings_with_parts({"t 50O 90D", "l 10nH"});
  text = text.substr(text.find("\r\n") + 2);  // no settings header
  text =
      text.substr(0, text.find("\\k")) +
      "\\k\r\ndu 0\r\ndl -50\r\nfl 0\r\nfu 2\r\npts 201\r\nsr 1\r\nS 21\r\nS 11\r\nS 12\r\nS 22\r\n"
      "\\p\r\nt 50O 90D\r\n\\s\r\n";
  for (int n = 0; n < 201; ++n) {
    text += std::to_string(n * 0.01) + " 0.5 10.0 0.5 20.0 0.5 30.0 0.5 40.0\r\n";
  }
  return text;
}

// mivo itself ignores SIGXFSZ here (the harness's shell does not), so that
// the write fails with EFBIG instead of the signal ending mivo (status 153).
TEST(SaveFaults, FileSizeLimitFailsTheSaveAndTheProgramGoesOn) {
  const auto dir = fresh_dir("save-fsize");
  const std::string before = large_circuit();
  write(dir / "BIG.MIV", before);
  const RunResult run = run_mivo({.args = {"BIG"},
                                  .keys = "{Wait}{Home}t 75{Esc}y{Enter}{Wait}",
                                  .work_dir = dir,
                                  .file_size_blocks = 16,
                                  .file_size_signal_ignored = false});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.dump, "or disc error")) << run.dump;
  EXPECT_TRUE(contains(run.dump, "DOS Error 27"));  // EFBIG, as a full disc shows 28
  EXPECT_EQ(file_text(dir / "BIG.MIV"), before);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"BIG.MIV"});  // no temporary file

  // The batch analysis writes through the same save and reports it.
  const fs::path examples = fs::path(MIVO_SOURCE_DIR) / "examples";
  const RunResult batch =
      run_mivo({.args = {"--analyse", (examples / "BRANCH.MIV").string(), "--output", "B.s4p"},
                .dump = false,
                .work_dir = dir,
                .file_size_blocks = 1,
                .file_size_signal_ignored = false});
  EXPECT_EQ(batch.status, 1);
  EXPECT_TRUE(contains(batch.err, "cannot write B.s4p: File too large")) << batch.err;
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"BIG.MIV"});
  fs::remove_all(dir);
}

// The shim itself, on a plain reader: reads of the files the pattern names
// fail with EIO (after the allowed bytes), others read normally.
TEST(SaveFaults, FaultShimFailsTheReadsOfTheNamedFilesOnly) {
  const auto dir = fresh_dir("read-shim");
  write(dir / "AMP.MIV", "0123456789");
  struct Case {
    const char* pattern;
    const char* after;  // MIVO_FAULT_READ_AFTER, or null
    int status;
    const char* read;
  };
  const Case cases[] = {
      {"AMP.MIV", nullptr, 1, ""},       {"*.MIV", nullptr, 1, ""},
      {"*/AMP.MIV", nullptr, 1, ""},  // a pattern with '/' matches the whole path
      {"AMP.MIV", "4", 1, "0123"},       {"OTHER.MIV", nullptr, 0, "0123456789"},
      {"AMP", nullptr, 0, "0123456789"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> faults = {std::string("MIVO_FAULT_READ_PATH=") + c.pattern};
    if (c.after != nullptr) faults.push_back(std::string("MIVO_FAULT_READ_AFTER=") + c.after);
    std::string command = "env";
    for (const std::string& f : shim_env(faults)) command += " '" + f + "'";
    command += " head -c 100 " + (dir / "AMP.MIV").string() + " >" + (dir / "out").string() +
               " 2>/dev/null";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(raw), c.status) << c.pattern;
    EXPECT_EQ(file_text(dir / "out"), c.read) << c.pattern;
  }
  fs::remove_all(dir);
}

// A read error on the circuit file named at the start (a real EIO, through
// the shim): before any circuit is on screen there is none to keep, so the
// run ends with the disc read error's status and its reason, never an abort.
TEST(SaveFaults, ReadErrorOnTheCircuitFileNamedAtTheStartEndsTheRunWithItsReason) {
  const auto dir = fresh_dir("read-fault");
  std::string text = settings_with_parts({"t 50O 90D", "l 10nH"});
  text = text.substr(text.find("\r\n") + 2);
  write(dir / "AMP.MIV", text);
  const RunResult run = run_mivo(
      {.args = {"AMP"}, .work_dir = dir, .env = shim_env({"MIVO_FAULT_READ_PATH=AMP.MIV"})});
  EXPECT_EQ(run.status, 100) << run.err;
  EXPECT_TRUE(contains(run.err, "Input/output error")) << run.err;
  EXPECT_FALSE(contains(run.err, "terminate called")) << run.err;
  EXPECT_EQ(file_text(dir / "AMP.MIV"), text);
  fs::remove_all(dir);
}

// The batch modes meet a read error of their circuit file as a message and
// status 1: nothing escapes as an exception, nothing is written.
TEST(ReadFaults, BatchModesReportAReadErrorOfTheCircuitFile) {
  const auto dir = fresh_dir("batch-read-fault");
  fs::copy_file(fs::path(MIVO_SOURCE_DIR) / "examples" / "BRANCH.MIV", dir / "BRANCH.MIV");
  const std::vector<std::vector<std::string>> modes = {
      {"--analyse", "BRANCH.MIV", "--output", "out.s4p"},
      {"--gerber", "BRANCH.MIV", "--output-dir", "fab"},
      {"--artwork-png", "BRANCH.MIV", "--output", "out.png"}};
  for (const auto& args : modes) {
    const RunResult run = run_mivo({.args = args,
                                    .dump = false,
                                    .work_dir = dir,
                                    .env = shim_env({"MIVO_FAULT_READ_PATH=BRANCH.MIV"}),
                                    .headless = false});
    EXPECT_EQ(run.status, 1) << args[0] << ": " << run.err;
    EXPECT_TRUE(contains(run.err, "Disc read error")) << args[0] << ": " << run.err;
    EXPECT_TRUE(contains(run.err, "Input/output error")) << args[0] << ": " << run.err;
    EXPECT_FALSE(contains(run.err, "terminate called")) << args[0] << ": " << run.err;
  }
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"BRANCH.MIV"});
  fs::remove_all(dir);
}

// Whatever is not a regular file, or is larger than a circuit can be, is
// refused at once instead of being read without end.
TEST(ReadFaults, BatchRefusesWhatIsNoCircuitFile) {
  const auto dir = fresh_dir("batch-not-a-file");
  fs::create_directories(dir / "FOLDER.MIV");
  {
    std::ofstream big(dir / "BIG.MIV", std::ios::binary);
    big.seekp((9 << 20) - 1);
    big << 'x';
  }
  struct Case {
    const char* file;
    const char* said;
  } cases[] = {{"/dev/zero", "not a regular file"},
               {"FOLDER.MIV", "not a regular file"},
               {"BIG.MIV", "File too large"}};
  for (const Case& c : cases) {
    const RunResult run = run_mivo(
        {.args = {"--analyse", c.file}, .dump = false, .work_dir = dir, .headless = false});
    EXPECT_EQ(run.status, 1) << c.file << ": " << run.err;
    EXPECT_TRUE(contains(run.err, c.said)) << c.file << ": " << run.err;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mivo::test
