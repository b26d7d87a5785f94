// Whole-process start: what a script that runs mivo in a loop pays per run,
// beside /bin/true started the same way. Each repetition is one start; the
// median of the repetitions is the figure to read.
#include <benchmark/benchmark.h>
#include <unistd.h>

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

#define MIVO_PROCESS_BENCH(name)                                                      \
  BENCHMARK(name)->Iterations(1)->Repetitions(200)->ReportAggregatesOnly(true)->Unit( \
      benchmark::kMillisecond)

MIVO_PROCESS_BENCH(BM_Start_BinTrue);
MIVO_PROCESS_BENCH(BM_Start_Version);
MIVO_PROCESS_BENCH(BM_Start_HeadlessRun);
MIVO_PROCESS_BENCH(BM_Start_HeadlessRunWithScreenshot);

}  // namespace
