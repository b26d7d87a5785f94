// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-process start: what a script that runs mivo in a loop pays per run,
// beside /bin/true started the same way. Each repetition is one start; the
// median of the repetitions is the figure to read. The paired benchmarks
// start /bin/true and mivo in turn and report the median of the pairs'
// ratios ("x_true"), which a machine's drift in speed does not move.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "spawn_quietly.h"

namespace {

void start(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : state) {
    if (!spawn_quietly(args)) state.SkipWithError("the run failed");
  }
}

const std::string kScreenshot =
    (std::filesystem::temp_directory_path() / ("mivo-bench-" + std::to_string(::getpid()) + ".png"))
        .string();

// MIVO_BENCH_EXE names another build to compare with.
const std::string kMivo = [] {
  const char* other = std::getenv("MIVO_BENCH_EXE");
  return std::string(other != nullptr ? other : MIVO_EXE);
}();

void BM_Start_BinTrue(benchmark::State& state) { start(state, {"/bin/true"}); }
void BM_Start_Version(benchmark::State& state) { start(state, {kMivo, "--version"}); }
// Start-up screen, a key, the four windows drawn, the exit handler.
void BM_Start_HeadlessRun(benchmark::State& state) {
  start(state, {kMivo, "--headless", "--keys", "x"});
}
void BM_Start_HeadlessRunWithScreenshot(benchmark::State& state) {
  start(state, {kMivo, "--headless", "--keys", "x", "--screenshot", kScreenshot});
  std::filesystem::remove(kScreenshot);
}

// The run beside /bin/true, pair by pair; the time is the run's own.
void beside_true(benchmark::State& state, const std::vector<std::string>& args) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> ratios;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    const bool floor_ran = spawn_quietly({"/bin/true"});
    const Clock::time_point t1 = Clock::now();
    const bool ran = spawn_quietly(args);
    const Clock::time_point t2 = Clock::now();
    if (!floor_ran || !ran) state.SkipWithError("the run failed");
    const std::chrono::duration<double> floor = t1 - t0;
    const std::chrono::duration<double> run = t2 - t1;
    state.SetIterationTime(run.count());
    ratios.push_back(run.count() / floor.count());
  }
  if (ratios.empty()) return;
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  state.counters["x_true"] = ratios[ratios.size() / 2];
}

const std::string kBranchLine = std::string(MIVO_SOURCE_DIR) + "/examples/BRANCH.MIV";
const std::string kOutput =
    (std::filesystem::temp_directory_path() / ("mivo-bench-" + std::to_string(::getpid()) + ".s4p"))
        .string();

void BM_Pair_Version(benchmark::State& state) { beside_true(state, {kMivo, "--version"}); }
// The 501-point branch-line to standard output, and to a file (a temporary
// flushed to the disc and renamed over the target).
void BM_Pair_AnalyseBranchLine501(benchmark::State& state) {
  beside_true(state, {kMivo, "--analyse", kBranchLine, "--points", "501", "--output", "-"});
}
void BM_Pair_AnalyseBranchLine501ToFile(benchmark::State& state) {
  beside_true(state, {kMivo, "--analyse", kBranchLine, "--points", "501", "--output", kOutput});
  std::filesystem::remove(kOutput);
}

// The same to a file in memory (tmpfs, where the flushes cost nothing): what
// the run costs beside the disc.
const std::string kMemoryOutput = "/dev/shm/mivo-bench-" + std::to_string(::getpid()) + ".s4p";
void BM_Pair_AnalyseBranchLine501ToMemory(benchmark::State& state) {
  if (!std::filesystem::is_directory("/dev/shm")) {
    state.SkipWithError("no /dev/shm");
    return;
  }
  beside_true(state,
              {kMivo, "--analyse", kBranchLine, "--points", "501", "--output", kMemoryOutput});
  std::filesystem::remove(kMemoryOutput);
}

// A script's day: every example ten times over (160 circuits of 101 to 501
// points) in one call, into a folder in memory, on one thread and alongside
// (--jobs 8, and every core: no --jobs).
void BM_AnalyseManyCircuits(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path memory =
      fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  const fs::path in = memory / ("mivo-bench-many-" + std::to_string(::getpid()));
  const fs::path out = in / "out";
  std::vector<std::string> args = {kMivo, "--analyse"};
  fs::create_directories(out);
  for (const auto& entry : fs::directory_iterator(fs::path(MIVO_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() != ".MIV") continue;
    for (int copy = 0; copy < 10; ++copy) {
      const fs::path to = in / (entry.path().stem().string() + "_" + std::to_string(copy) + ".MIV");
      fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing);
      args.push_back(to.string());
    }
  }
  if (state.range(0) > 0) {  // 0: without --jobs, every core
    args.push_back("--jobs");
    args.push_back(std::to_string(state.range(0)));
  }
  args.push_back("--output-dir");
  args.push_back(out.string());
  for (auto _ : state) {
    if (!spawn_quietly(args)) state.SkipWithError("the run failed");
  }
  fs::remove_all(in);
}
BENCHMARK(BM_AnalyseManyCircuits)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(8)
    ->Arg(0)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

#define MIVO_PAIR_BENCH(name) \
  BENCHMARK(name)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond)

MIVO_PAIR_BENCH(BM_Pair_Version);
MIVO_PAIR_BENCH(BM_Pair_AnalyseBranchLine501);
MIVO_PAIR_BENCH(BM_Pair_AnalyseBranchLine501ToFile);
MIVO_PAIR_BENCH(BM_Pair_AnalyseBranchLine501ToMemory);

#define MIVO_PROCESS_BENCH(name)                                                      \
  BENCHMARK(name)->Iterations(1)->Repetitions(200)->ReportAggregatesOnly(true)->Unit( \
      benchmark::kMillisecond)

MIVO_PROCESS_BENCH(BM_Start_BinTrue);
MIVO_PROCESS_BENCH(BM_Start_Version);
MIVO_PROCESS_BENCH(BM_Start_HeadlessRun);
MIVO_PROCESS_BENCH(BM_Start_HeadlessRunWithScreenshot);

}  // namespace
