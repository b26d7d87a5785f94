// SPDX-License-Identifier: GPL-3.0-or-later
// The branch-line example's sweep of every port on one thread and spread over
// the cores, as the batch analysis runs it (the worker circuits taken from
// the records read once, included), without and with the Touchstone text: 501 points, the PLOT
// window's limit, and up to 10 001 points, past it (the limit raised after
// the load, as the batch raises it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch_analysis.h"
#include "circuit/circuit_load.h"
#include "circuit/port_sweep.h"
#include "platform/os.h"

namespace mivo {
namespace {

const std::string kBranchLine = std::string(MIVO_SOURCE_DIR) + "/examples/BRANCH.MIV";
constexpr int kEveryCore = 0;

// Loads the branch-line with its point count replaced, for points past 501;
// the limit is raised after the load, as the batch does.
bool load_branch_line(Circuit& circuit, int points) {
  std::vector<std::string> message;
  PlotKeyOverrides overrides;
  overrides.points = std::to_string(points);
  if (!load_circuit(circuit, kBranchLine, message)) return false;
  circuit.max_points = std::max(circuit.max_points, points);
  return apply_plot_key_overrides(circuit, overrides, message);
}

// The batch's threads: each worker takes the records read once for the
// swept circuit, with the point count replaced.
SweepThreads batch_threads(int points, int jobs) {
  Circuit reader;
  auto file = std::make_shared<ReadCircuitFile>();
  std::vector<std::string> message;
  if (!read_circuit_file(reader, kBranchLine, *file, message)) return {jobs, {}};
  PlotKeyOverrides overrides;
  overrides.points = std::to_string(points);
  return batch_sweep_threads(std::move(file), overrides, jobs);
}

// Arguments: points, jobs. A number of jobs is that many threads whatever
// the points; 0 is the batch's default (every core, bounded by the points).
// With touchstone, the Touchstone text the batch writes, its rows written by
// the threads that analysed them.
void sweep_branch_line(benchmark::State& state, bool touchstone) {
  const int points = static_cast<int>(state.range(0));
  const int jobs = static_cast<int>(state.range(1));
  SweepThreads threads = batch_threads(points, jobs);
  if (jobs != kEveryCore) threads.points_per_thread = 1;
  os::retain_freed_memory();  // as the batch run does
  for (auto _ : state) {
    state.PauseTiming();
    Circuit circuit;
    if (!load_branch_line(circuit, points)) state.SkipWithError("the example did not load");
    BatchSweep sweep;
    std::string text;
    std::vector<std::string> message;
    state.ResumeTiming();
    const bool swept =
        touchstone
            ? sweep_all_ports_touchstone(circuit, sweep, {}, text, message, check_plot_key, threads)
            : sweep_all_ports(circuit, sweep, message, check_plot_key, threads);
    if (!swept) state.SkipWithError("the sweep failed");
    benchmark::DoNotOptimize(sweep.s.data());
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["threads"] = sweep_thread_count(jobs, points, threads.points_per_thread);
}

void BM_SweepBranchLine(benchmark::State& state) {
  sweep_branch_line(state, false);
  state.counters["points"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SweepBranchLine)
    ->ArgNames({"points", "jobs"})
    ->Args({501, 1})
    ->Args({501, 2})
    ->Args({501, 3})
    ->Args({501, 4})
    ->Args({501, 8})
    ->Args({501, kEveryCore})
    ->Args({1001, 1})
    ->Args({1001, 2})
    ->Args({1001, 4})
    ->Args({2001, 1})
    ->Args({2001, 2})
    ->Args({2001, 4})
    ->Args({10001, 1})
    ->Args({10001, 2})
    ->Args({10001, 4})
    ->Args({10001, 8})
    ->Args({10001, kEveryCore})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_SweepBranchLineTouchstone(benchmark::State& state) { sweep_branch_line(state, true); }
BENCHMARK(BM_SweepBranchLineTouchstone)
    ->ArgNames({"points", "jobs"})
    ->Args({501, 1})
    ->Args({501, 4})
    ->Args({10001, 1})
    ->Args({10001, 2})
    ->Args({10001, 4})
    ->Args({10001, 8})
    ->Args({10001, kEveryCore})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// What a worker thread pays before its first point: the circuit read from
// its file and its layout replayed.
void BM_LoadBranchLineWorker(benchmark::State& state) {
  for (auto _ : state) {
    Circuit circuit;
    if (!load_branch_line(circuit, 501)) state.SkipWithError("the example did not load");
    benchmark::DoNotOptimize(&circuit);
  }
}
BENCHMARK(BM_LoadBranchLineWorker)->Unit(benchmark::kMicrosecond)->ThreadRange(1, 8)->UseRealTime();

// What a batch worker pays instead: the records read once for the swept
// circuit taken into a circuit of its own, its layout replayed.
void BM_TakeBranchLineWorker(benchmark::State& state) {
  Circuit swept;
  ReadCircuitFile file;
  std::vector<std::string> message;
  if (!read_circuit_file(swept, kBranchLine, file, message)) {
    state.SkipWithError("the example did not read");
  }
  for (auto _ : state) {
    Circuit circuit;
    if (!take_circuit_file(circuit, file, message)) state.SkipWithError("the records did not load");
    benchmark::DoNotOptimize(&circuit);
  }
}
BENCHMARK(BM_TakeBranchLineWorker)->Unit(benchmark::kMicrosecond)->ThreadRange(1, 8)->UseRealTime();

}  // namespace
}  // namespace mivo
