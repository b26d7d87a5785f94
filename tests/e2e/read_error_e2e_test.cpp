// SPDX-License-Identifier: GPL-3.0-or-later
// A circuit file that opens but fails to read (EIO): the window keeps its
// circuit and says so; at start-up the run ends with the disc read error.
// /proc/self/mem read from offset 0 fails with EIO in whichever process
// opens it, so a link to it is a failing circuit file without a shim.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "harness.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;

// A folder with a proper AMP.MIV and a BAD.MIV whose reads fail.
fs::path folder_with_failing_file(const std::string& name) {
  const fs::path dir = fresh_dir(name);
  std::string text = settings_with_parts({"t 50O 90D", "l 10nH"});
  text = text.substr(text.find("\r\n") + 2);  // no settings header
  std::ofstream(dir / "AMP.MIV", std::ios::binary) << text;
  fs::create_symlink("/proc/self/mem", dir / "BAD.MIV");
  return dir;
}

TEST(ReadError, CtrlRKeepsTheCircuitInTheWindow) {
  const fs::path dir = folder_with_failing_file("read-error-ctrl-r");
  // The circuit is changed first (and not saved): the change stays.
  const RunResult run =
      run_mivo({.args = {"AMP"}, .keys = "{Down}l 22nH{Ctrl+R}nBAD{Enter}", .work_dir = dir});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.dump, "Disc read error")) << run.dump;
  EXPECT_TRUE(contains(run.dump, "BAD.MIV")) << run.dump;
  EXPECT_TRUE(contains(run.row(15), "File : AMP")) << run.dump;
  EXPECT_EQ(left_window_row(run, 12), "a t 50\u03A9 90\u00B0");
  EXPECT_EQ(left_window_row(run, 13), "b l 22nH");
  fs::remove_all(dir);
}

// A file far larger than a circuit can be is refused before it is read.
TEST(ReadError, AFileLargerThanAnyCircuitIsRefusedAndTheCircuitKept) {
  const fs::path dir = folder_with_failing_file("read-error-large");
  {
    std::ofstream big(dir / "BIG.MIV", std::ios::binary);
    big.seekp((9 << 20) - 1);
    big << 'x';
  }
  const RunResult run = run_mivo({.args = {"AMP"}, .keys = "{Ctrl+R}BIG{Enter}", .work_dir = dir});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.dump, "File too large")) << run.dump;
  EXPECT_TRUE(contains(run.row(15), "File : AMP")) << run.dump;
  fs::remove_all(dir);
}

TEST(ReadError, AtStartUpTheRunEndsWithTheDiscReadError) {
  const fs::path dir = folder_with_failing_file("read-error-start");
  const RunResult run = run_mivo({.args = {"BAD"}, .work_dir = dir});
  EXPECT_EQ(run.status, 100);  // the run-time error of a failed disc read
  EXPECT_TRUE(contains(run.err, "disc read error")) << run.err;
  EXPECT_TRUE(contains(run.err, "BAD.MIV: Input/output error")) << run.err;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mivo::test
