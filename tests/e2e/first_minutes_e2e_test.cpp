// SPDX-License-Identifier: GPL-3.0-or-later
// A new user's first minutes: the settings circuit that ships plots at once,
// and a run started without a file keeps its files in the folder it was
// started in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "harness.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;

// The dB figure after "Sij " in the PLOT window's read-out, NaN when absent.
double readout_db(const RunResult& run, const std::string& label) {
  for (int r = 1; r <= 9; ++r) {
    const std::string row = left_window_row(run, r);
    const std::size_t at = row.find(label + " ");
    if (at != std::string::npos) return std::strtod(row.c_str() + at + label.size() + 1, nullptr);
  }
  return std::nan("");
}

TEST(FirstMinutes, ShippedSettingsCircuitPlots) {
  // Any key past the start-up screen, then p in the PLOT window.
  const RunResult run = run_mivo({.keys = "x{F2}p{Wait}"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(contains(run.dump, "No circuit")) << run.dump;
  EXPECT_TRUE(contains(run.row(15), "File : SETUP")) << run.dump;
  // The 6 dB pad b then the 75 Ω quarter-wave line d between 50 Ω ports, at
  // fd: the line shows 75²/50 = 112.5 Ω, |Γ| = 62.5 / 162.5 = 0.385, seen
  // through the pad twice: |S11| = 0.385 / 4 (-20.34 dB); |S21| = 0.5 ×
  // √(1 - 0.385²) (-6.72 dB). The board's lossy port paths move both a little.
  EXPECT_NEAR(readout_db(run, "S11"), -20.34, 0.2) << run.dump;
  EXPECT_NEAR(readout_db(run, "S21"), -6.72, 0.1) << run.dump;
}

TEST(FirstMinutes, RunWithoutAFileUsesTheFolderItWasStartedIn) {
  const fs::path dir = fresh_dir("first-minutes-data");
  std::string other = settings_with_parts({"t 33O 90D"});
  other = other.substr(other.find("\r\n") + 2);  // no settings header
  std::ofstream(dir / "OTHER.MIV", std::ios::binary) << other;
  // The program's folder holds the settings (a build tree), whose first line
  // names no data path: a name without a folder is looked for where the run
  // started.
  const RunResult run = run_mivo({.keys = "x{Ctrl+R}OTHER{Enter}", .work_dir = dir});
  EXPECT_TRUE(contains(run.row(15), "File : OTHER")) << run.dump;
  EXPECT_EQ(left_window_row(run, 12), "a t 33\u03A9 90\u00B0") << run.dump;
  // A settings file that names a data path keeps it.
  const fs::path named = fresh_dir("first-minutes-named");
  std::ofstream(named / "OTHER.MIV", std::ios::binary) << settings_with_parts({"t 44O 90D"});
  std::string settings = file_text(MIVO_SETUP_FILE);
  std::string header = "{" + named.string();
  header.resize(68, ' ');
  settings.replace(0, 68, header);
  const RunResult from_named =
      run_mivo({.keys = "x{Ctrl+R}OTHER{Enter}", .work_dir = dir, .settings = settings});
  EXPECT_EQ(left_window_row(from_named, 12), "a t 44\u03A9 90\u00B0") << from_named.dump;
  fs::remove_all(dir);
  fs::remove_all(named);
}

}  // namespace
}  // namespace mivo::test
