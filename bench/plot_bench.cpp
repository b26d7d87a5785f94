// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of a plot (p) of 501 points over a three-part chain between ports 1
// and 2, with S11 and S21 selected: the bare analysis of the points, the
// sweep with its live points, and the whole plot (sweep, curves with their
// spline on both charts, markers), all into the headless framebuffer.
#include <benchmark/benchmark.h>

#include <memory>

#include "../tests/support/network_builder.h"
#include "analysis/sweep.h"
#include "board/board_params.h"
#include "circuit/board_update.h"
#include "parts/parts_list.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "windows/board_window.h"
#include "windows/commands/circuit_file.h"
#include "windows/layout_rebuild.h"
#include "windows/layout_window.h"
#include "windows/plot/plot_lines.h"
#include "windows/plot/plot_sweep.h"
#include "windows/plot/plot_window.h"

namespace mivo {
namespace {

class ChainCircuit {
 public:
  ChainCircuit() : platform(make_headless_platform({})), program(platform) {
    std::string error;
    program.screen.display.open_graphics(error);
    program.screen.graphics_active = true;
    program.circuit.messages.message_column = 1;
    program.screen.current_window = kPlotWindow;
    set_board_defaults(program.circuit.board);
    recompute_board(program.circuit);
    const char* lines[] = {"a t 35\xEA 90\xF8", "b a 3dB", "c t 70\xEA 45\xF8"};
    for (int i = 0; i < 3; ++i) {
      program.circuit.parts.parts[static_cast<std::size_t>(i)].text = lines[i];
      program.circuit.parts.parts[static_cast<std::size_t>(i)].changed = true;
    }
    program.circuit.parts.parse_mode = true;
    PartsContext context = parts_context(program);
    parse_parts_list(context);
    LayoutBuilder build{program.circuit.layout, program.circuit.parts};
    Net* nodes[4];
    for (Net*& n : nodes) n = &build.node();
    build.join_port(*nodes[0], 1);
    build.join_port(*nodes[3], 2);
    for (int i = 0; i < 3; ++i) build.place(i, {nodes[i], nodes[i + 1]});
    program.circuit.plot_key.text[kEntryPts] = "501";
    program.circuit.plot_key.text[kEntryS1] = "S11";
    program.circuit.plot_key.text[kEntryS2] = "S21";
    sync_plot_lines(program);
    derive_plot_values(program);
  }

  Platform platform;
  Program program;
};

// The analysis alone: 501 points through the screen-free engine.
void BM_AnalysisOf501Points(benchmark::State& state) {
  ChainCircuit circuit;
  Program& program = circuit.program;
  check_plot_parameters(program);
  setup_points(program, false);
  set_point_frequencies(program.circuit.analysis, program.circuit.plot_key.fu,
                        program.circuit.board.fd, false, false);
  PartsContext parts = parts_context(program);
  int analysed = 0;
  for (auto _ : state) {
    begin_sweep(program.circuit.analysis, program.circuit.layout);
    for (int i = 0; i <= program.circuit.analysis.intervals; ++i) {
      const PointOutcome outcome =
          analyse_point(program.circuit.analysis, program.circuit.layout, parts, i,
                        program.circuit.analysis.point_frequencies[static_cast<std::size_t>(i)]);
      analysed += outcome == PointOutcome::analysed ? 1 : 0;
      release_point(program.circuit.analysis);
    }
    end_sweep(program.circuit.analysis, program.circuit.layout, program.circuit.parts);
  }
  if (analysed == 0) state.SkipWithError("no point was analysed");
}
BENCHMARK(BM_AnalysisOf501Points)->Unit(benchmark::kMillisecond);

// The sweep with its live dots and read-outs.
void BM_SweepOf501Points(benchmark::State& state) {
  ChainCircuit circuit;
  check_plot_parameters(circuit.program);
  for (auto _ : state) run_sweep(circuit.program, false);
}
BENCHMARK(BM_SweepOf501Points)->Unit(benchmark::kMillisecond);

// The whole p: frame, chart, sweep, curves, markers and the time read-out.
void BM_PlotOf501Points(benchmark::State& state) {
  ChainCircuit circuit;
  for (auto _ : state) run_plot(circuit.program, true, false, false, false);
  if (!circuit.program.circuit.plot_valid || circuit.program.circuit.results.last_index != 500) {
    state.SkipWithError("the plot did not run");
  }
}
BENCHMARK(BM_PlotOf501Points)->Unit(benchmark::kMillisecond);

// f: the same without the per-point read-outs.
void BM_FastPlotOf501Points(benchmark::State& state) {
  ChainCircuit circuit;
  for (auto _ : state) {
    circuit.program.plot_window.fast_plot = true;
    run_plot(circuit.program, true, false, false, false);
  }
}
BENCHMARK(BM_FastPlotOf501Points)->Unit(benchmark::kMillisecond);

// An example circuit read and its layout rebuilt by replay, ready for p.
bool load_example(Program& program, const std::string& name) {
  std::string error;
  program.screen.display.open_graphics(error);
  program.screen.graphics_active = true;
  program.circuit.messages.message_column = 1;
  set_board_defaults(program.circuit.board);
  recompute_board(program.circuit);
  std::string path = std::string(MIVO_SOURCE_DIR) + "/examples/" + name;
  if (!read_circuit_file(program, path, false)) return false;
  program.screen.last_key = key::kF2;
  start_replay(program);
  program.screen.current_window = kLayoutWindow;
  run_layout_window(program);
  program.screen.current_window = kPlotWindow;
  return true;
}

// On the examples: 0 the bare analysis of the points, 1 p, 2 f; points, when
// given, replaces the example's own point count.
void BM_Example(benchmark::State& state, const char* name, int mode, const char* points) {
  Platform platform = make_headless_platform({});
  Program program(platform);
  if (!load_example(program, name)) {
    state.SkipWithError("the example does not read");
    return;
  }
  if (points != nullptr) {
    program.circuit.plot_key.text[kEntryPts] = points;
    sync_plot_lines(program);
  }
  if (mode == 0) {
    check_plot_parameters(program);
    setup_points(program, false);
    set_point_frequencies(program.circuit.analysis, program.circuit.plot_key.fu,
                          program.circuit.board.fd, false, false);
    PartsContext parts = parts_context(program);
    for (auto _ : state) {
      begin_sweep(program.circuit.analysis, program.circuit.layout);
      for (int i = 0; i <= program.circuit.analysis.intervals; ++i) {
        analyse_point(program.circuit.analysis, program.circuit.layout, parts, i,
                      program.circuit.analysis.point_frequencies[static_cast<std::size_t>(i)]);
        release_point(program.circuit.analysis);
      }
      end_sweep(program.circuit.analysis, program.circuit.layout, program.circuit.parts);
    }
    return;
  }
  for (auto _ : state) {
    program.plot_window.fast_plot = mode == 2;
    run_plot(program, true, false, false, false);
  }
  if (!program.circuit.plot_valid) state.SkipWithError("the plot did not run");
}
// NOTCH: 501 points, S11 and S21; BRANCH: a branch-line coupler, 101 points, four curves;
// DIVIDER, the largest example (a Wilkinson divider, four curves), swept in 501 points.
BENCHMARK_CAPTURE(BM_Example, notch_analysis, "NOTCH.MIV", 0, nullptr)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Example, notch_p, "NOTCH.MIV", 1, nullptr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Example, notch_f, "NOTCH.MIV", 2, nullptr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Example, branch_analysis, "BRANCH.MIV", 0, nullptr)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Example, branch_p, "BRANCH.MIV", 1, nullptr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Example, divider_analysis, "DIVIDER.MIV", 0, "501")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Example, divider_p, "DIVIDER.MIV", 1, "501")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Example, divider_f, "DIVIDER.MIV", 2, "501")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mivo
