// SPDX-License-Identifier: GPL-3.0-or-later
// VNA-sized batch sweeps: the branch-line hybrid (four ports) swept in 10 001
// and 100 001 points and written as Touchstone 2.0 with 15 digits, in
// process. The peak resident memory of the process so far is reported with
// each, as the counter peak_MB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "batch/batch_analysis.h"

namespace mivo {
namespace {

double peak_megabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;  // ru_maxrss is in KiB on Linux
}

void BM_BatchSweepOfBranchLine(benchmark::State& state) {
  const std::string points = std::to_string(state.range(0));
  const std::filesystem::path output =
      std::filesystem::temp_directory_path() / ("mivo-bench-" + points + ".s4p");
  BatchRequest request;
  request.files = {std::string(MIVO_SOURCE_DIR) + "/examples/BRANCH.MIV"};
  request.output = output.string();
  request.overrides.points = points;
  request.exports.touchstone.version = 2;
  request.exports.touchstone.digits = 15;
  for (auto _ : state) {
    std::ostringstream out;
    std::ostringstream err;
    if (run_batch_analyses(request, out, err) != 0) state.SkipWithError(err.str().c_str());
  }
  state.counters["peak_MB"] = peak_megabytes();
  state.counters["file_MB"] =
      static_cast<double>(std::filesystem::file_size(output)) / (1024 * 1024);
  std::filesystem::remove(output);
}
BENCHMARK(BM_BatchSweepOfBranchLine)->Arg(10001)->Arg(100001)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mivo
