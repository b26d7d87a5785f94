// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of one tuner step in the window, drawing included: the largest
// example (DIVIDER, the Wilkinson divider with four curves) swept in 501
// points, its first line's impedance a variable, each step one Right or Left
// typed on its own (a {Wait} between keys, so none makes a redraw stale):
// the part line rewritten, the parts read again, the sweep, the Smith chart
// and the rectangular plot drawn into the headless framebuffer with their
// curves, markers and read-outs, and the tuner's lines. Target: 16 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "board/board_params.h"
#include "circuit/board_update.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "windows/commands/circuit_file.h"
#include "windows/layout_rebuild.h"
#include "windows/layout_window.h"
#include "windows/plot/plot_lines.h"
#include "windows/plot/plot_window.h"
#include "windows/plot/tuner.h"

namespace mivo {
namespace {

constexpr int kSteps = 20;  // a step is one iteration's share

void BM_TunerStepDivider501(benchmark::State& state) {
  Platform platform = make_headless_platform({});
  Program program(platform);
  std::string error;
  program.screen.display.open_graphics(error);
  program.screen.graphics_active = true;
  program.circuit.messages.message_column = 1;
  set_board_defaults(program.circuit.board);
  recompute_board(program.circuit);
  // A copy whose first line's impedance is a variable: t 70.71O~ 22D.
  std::ifstream example(std::string(MIVO_SOURCE_DIR) + "/examples/DIVIDER.MIV", std::ios::binary);
  std::string file{std::istreambuf_iterator<char>(example), std::istreambuf_iterator<char>()};
  const std::size_t line = file.find("\nt 70.71O ");
  if (line == std::string::npos) {
    state.SkipWithError("DIVIDER.MIV has no 70.71 ohm line");
    return;
  }
  file.insert(line + 9, "~");  // after the unit letter
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mivo-tuner-bench";
  std::filesystem::create_directories(dir);
  std::string path = (dir / "DIVIDER.MIV").string();
  std::ofstream(path, std::ios::binary) << file;
  const bool read = read_circuit_file(program, path, false);
  std::filesystem::remove_all(dir);
  if (!read) {
    state.SkipWithError("DIVIDER.MIV does not read");
    return;
  }
  program.screen.last_key = key::kF2;
  start_replay(program);
  program.screen.current_window = kLayoutWindow;
  run_layout_window(program);
  program.screen.current_window = kPlotWindow;
  program.circuit.plot_key.text[kEntryPts] = "501";
  sync_plot_lines(program);
  run_plot(program, true, false, false, false);
  if (!program.circuit.plot_valid) {
    const auto& m = program.circuit.messages.message_lines;
    state.SkipWithError(("the plot did not run: " + m[0] + " " + m[1] + " " + m[2]).c_str());
    return;
  }
  std::string script;
  for (int k = 0; k < kSteps; ++k) script += k % 2 == 0 ? "{Right}{Wait}" : "{Left}{Wait}";
  script += "{Enter}";
  const auto keys = key::parse_key_script(script, error);
  for (auto _ : state) {
    state.PauseTiming();
    platform.keyboard = std::make_unique<ScriptKeyboard>(*keys, nullptr);
    state.ResumeTiming();
    run_tuner(program);
  }
  if (!program.circuit.plot_valid || !program.curves_shown) state.SkipWithError("a step failed");
  // Seconds a step ("1.9m" is 1.9 ms).
  state.counters["step"] = benchmark::Counter(
      kSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TunerStepDivider501)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mivo
