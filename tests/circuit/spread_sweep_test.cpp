// SPDX-License-Identifier: GPL-3.0-or-later
// A sweep spread over threads gives, byte for byte, the Touchstone text of
// one thread: each point's result depends only on the circuit and the point,
// and each worker circuit starts its share from the network prepared at
// point 0. Run under ThreadSanitizer by the test command.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "analysis/sweep.h"
#include "batch/batch_analysis.h"
#include "circuit/circuit_load.h"
#include "circuit/port_sweep.h"
#include "files/touchstone_writer.h"

namespace mivo {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(MIVO_SOURCE_DIR) / "examples";

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Loads as the batch does: the file, then the plot key's point count when given.
bool load(Circuit& circuit, const fs::path& path, const std::string& points) {
  std::vector<std::string> message;
  PlotKeyOverrides overrides;
  if (!points.empty()) overrides.points = points;
  return load_circuit(circuit, path.string(), message) &&
         apply_plot_key_overrides(circuit, overrides, message);
}

// The Touchstone text of the sweep of every port on jobs threads (a thread
// for as few as one point), or "failed:" and the message lines. The text the
// threads write row by row is checked against the one written of the whole
// sweep afterwards, with the batch's options and with others.
std::string swept(const fs::path& path, const std::string& points, int jobs,
                  std::function<bool(Circuit&)> load_worker = {},
                  const TouchstoneOptions& options = {}) {
  if (!load_worker) load_worker = [&](Circuit& worker) { return load(worker, path, points); };
  Circuit circuit;
  BatchSweep sweep;
  std::vector<std::string> message;
  std::string text;
  const SweepThreads threads{jobs, load_worker, 1};
  if (!load(circuit, path, points) ||
      !sweep_all_ports_touchstone(circuit, sweep, options, text, message, check_plot_key,
                                  threads)) {
    std::string failed = "failed:";
    for (const std::string& line : message) failed += " " + line;
    return failed;
  }
  EXPECT_EQ(text, joined_ports_touchstone(circuit, sweep, options))
      << path.filename() << " points " << points << " jobs " << jobs;
  return touchstone_text(circuit.board, circuit.comment_line, circuit.parts.sweep, sweep,
                         circuit.files.current_name, options);
}

std::vector<fs::path> examples() {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (entry.path().extension() == ".MIV") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

class SpreadSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("mivo-spread-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The example's text with its first line starting with from replaced by to.
  fs::path variant(const std::string& example, const std::string& from, const std::string& to,
                   const std::string& name) {
    std::string text = read_text(kExamples / example);
    const std::size_t at = text.find("\n" + from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at + 1, text.find('\n', at + 1) - at - 1, to);
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  fs::path dir;
};

// Every example at its own point count and at the batch's 501, on 4 threads
// and on 3 (shares of unequal length on an odd count).
TEST_F(SpreadSweep, EveryExampleGivesTheBytesOfOneThread) {
  const std::vector<fs::path> paths = examples();
  ASSERT_GE(paths.size(), 4u);
  int analysed = 0;
  for (const fs::path& path : paths) {
    for (const std::string points : {"", "501"}) {
      const std::string one = swept(path, points, 1);
      if (!one.starts_with("failed")) ++analysed;
      for (int jobs : {4, 3}) {
        EXPECT_EQ(swept(path, points, jobs), one)
            << path.filename() << " points " << points << " jobs " << jobs;
      }
    }
  }
  // The comparison covers the examples that do not analyse too.
  EXPECT_GT(analysed, static_cast<int>(paths.size()));
}

// The rows the threads write keep the options of the text: digits, pairs,
// comments (and version 2, written after the sweep).
TEST_F(SpreadSweep, TheThreadsRowsFollowTheOptions) {
  const fs::path path = kExamples / "BRANCH.MIV";
  struct Case {
    int version;
    char format;
    int digits;
  };
  const Case cases[] = {{1, 'R', 12}, {1, 'D', 6}, {1, 'M', 17}, {2, 'M', 12}};
  for (const Case& c : cases) {
    TouchstoneOptions options;
    options.version = c.version;
    options.format = c.format;
    options.digits = c.digits;
    options.comments = {"a further line"};
    const std::string one = swept(path, "41", 1, {}, options);
    ASSERT_FALSE(one.starts_with("failed")) << one;
    EXPECT_EQ(swept(path, "41", 3, {}, options), one) << c.version << c.format << c.digits;
  }
}

// A swept part value: each worker sets the value of its own points.
TEST_F(SpreadSweep, AComponentSweepGivesTheBytesOfOneThread) {
  fs::path path = variant("LCL.MIV", "l 3.2pF", "l ?pF", "SWEPT.MIV");
  const std::string one = swept(path, "31", 1);
  ASSERT_NE(one.find("swept at fd"), std::string::npos) << one;
  EXPECT_EQ(swept(path, "31", 4), one);
  EXPECT_EQ(swept(path, "31", 3), one);
}

// Measured data is turned into the sweep's matrices at point 0, which every
// worker analyses first; points past the data fail, and the failure is that
// of one thread whichever thread meets it first.
TEST_F(SpreadSweep, DeviceDataAndAFailurePartWay) {
  const fs::path path = variant("LCL.MIV", "l 8nH", "d SER.S2P", "DEVICE.MIV");
  struct Case {
    const char* data;
    bool fails;
  };
  const Case cases[] = {
      {"0 0.1 0 0.9 -10 0.9 -10 0.1 0\n2 0.2 0 0.8 -50 0.8 -50 0.2 0\n", false},
      // Data to 1.2 GHz of a sweep to 2 GHz: points from 181 of 301 fail.
      {"0 0.1 0 0.9 -10 0.9 -10 0.1 0\n1.2 0.2 0 0.8 -50 0.8 -50 0.2 0\n", true},
  };
  for (const Case& c : cases) {
    std::ofstream(dir / "SER.S2P", std::ios::binary) << "# GHz S MA R 50\n" << c.data;
    const std::string one = swept(path, "301", 1);
    EXPECT_EQ(one.starts_with("failed: Frequency out of"), c.fails) << one;
    EXPECT_EQ(swept(path, "301", 3), one) << c.data;
    EXPECT_EQ(swept(path, "301", 4), one) << c.data;
  }
}

// A worker that cannot load, or whose file no longer gives the same grid,
// leaves its share to the other threads.
TEST_F(SpreadSweep, WorkersThatCannotBeUsedLeaveTheirPointsToTheCaller) {
  const fs::path path = kExamples / "BRANCH.MIV";
  const std::string one = swept(path, "201", 1);
  ASSERT_FALSE(one.starts_with("failed")) << one;
  EXPECT_EQ(swept(path, "201", 4, [](Circuit&) { return false; }), one);
  EXPECT_EQ(swept(path, "201", 4, [&](Circuit& worker) { return load(worker, path, "200"); }), one);
  // Some workers usable, some not.
  std::atomic<int> loads = 0;
  EXPECT_EQ(swept(path, "201", 4,
                  [&](Circuit& worker) { return load(worker, path, ++loads == 2 ? "7" : "201"); }),
            one);
}

// The branch-line's 201-point grid with S21 wanted, as a sweep sets it up.
bool branch_line_grid(Circuit& circuit) {
  if (!load(circuit, kExamples / "BRANCH.MIV", "201") || !check_plot_key(circuit) ||
      !frequency_grid(circuit.analysis, circuit.plot_key, circuit.max_points, circuit.messages,
                      circuit.errors)) {
    return false;
  }
  circuit.analysis.needs = PortNeeds{};
  circuit.analysis.needs.driven[1] = true;
  circuit.analysis.needs.measured[2] = true;
  set_point_frequencies(circuit.analysis, circuit.plot_key.fu, circuit.board.fd, false, false);
  return true;
}

// A worker slow to load holds back none of its points: the others take its
// own share while it loads, each point once, and it finds nothing left. Had
// its share waited for it, the load below would wait out its deadline.
TEST_F(SpreadSweep, ALateWorkersShareIsTakenByTheOthers) {
  Circuit alone;
  ASSERT_TRUE(branch_line_grid(alone));
  const std::size_t points = static_cast<std::size_t>(alone.analysis.intervals) + 1;
  std::vector<std::string> message;
  std::vector<Complex> s21_alone(points);
  ASSERT_TRUE(analyse_points(alone, message, [&](int i) {
    s21_alone[static_cast<std::size_t>(i)] = *alone.analysis.result_table[2][1];
  })) << message.front();

  for (const int threads : {2, 3, 4}) {
    Circuit circuit;
    ASSERT_TRUE(branch_line_grid(circuit));
    std::vector<Complex> s21(points);
    std::vector<std::atomic<int>> taken(points);
    std::atomic<int> taken_in_all = 0;
    std::atomic<int> loads = 0;
    std::atomic<bool> waited_out = false;
    const auto ready_worker = [&](Circuit& worker) {
      if (++loads == 1) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (taken_in_all < static_cast<int>(points)) {
          if (std::chrono::steady_clock::now() > deadline) {
            waited_out = true;
            break;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
      return branch_line_grid(worker);
    };
    ASSERT_TRUE(analyse_points_spread(circuit, threads, ready_worker, message,
                                      [&](const AnalysisState& analysis, int i) {
                                        const auto at = static_cast<std::size_t>(i);
                                        s21[at] = *analysis.result_table[2][1];
                                        ++taken[at];
                                        ++taken_in_all;
                                      }))
        << message.front();
    EXPECT_FALSE(waited_out) << threads << " threads";
    for (std::size_t i = 0; i < points; ++i) {
      EXPECT_EQ(taken[i], 1) << "point " << i << ", " << threads << " threads";
      // Each point's result depends on the circuit and the point alone.
      EXPECT_EQ(s21[i].re, s21_alone[i].re) << "point " << i << ", " << threads << " threads";
      EXPECT_EQ(s21[i].im, s21_alone[i].im) << "point " << i << ", " << threads << " threads";
    }
  }
}

// Threads are asked for (0: every core) and bounded by the points; points
// for fewer than three threads stay on one.
TEST(SpreadSweepThreads, CountFollowsJobsAndPoints) {
  struct Case {
    int jobs, points, per_thread, threads;
  };
  const Case cases[] = {
      {1, 10001, 128, 1},                      // one thread as asked
      {8, 10001, 128, 8}, {2, 10001, 128, 2},  // two when asked for and the points fill them
      {8, 300, 128, 1},                        // 300 points fill only two threads of 128
      {8, 400, 128, 3},   {4, 100, 128, 1},   {4, 3, 1, 3},  // never more threads than points
      {0, 100, 128, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sweep_thread_count(c.jobs, c.points, c.per_thread), c.threads)
        << c.jobs << " jobs, " << c.points << " points";
  }
  EXPECT_GE(sweep_thread_count(0, 100000, 1), 1);
}

}  // namespace
}  // namespace mivo
