// SPDX-License-Identifier: GPL-3.0-or-later
// Cost a frequency point of a chain of lossy lines between two ports, for 1
// to 100 lines: the reduction should grow in proportion to the lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "../tests/support/network_builder.h"
#include "analysis/analysis_state.h"
#include "analysis/sweep.h"
#include "board/board_params.h"
#include "layout/layout_model.h"
#include "messages/message_state.h"
#include "parts/line_models.h"
#include "parts/parts_list.h"
#include "platform/cp437.h"

namespace mivo {
namespace {

constexpr int kPoints = 501;

struct Chain {
  explicit Chain(int lines) {
    set_board_defaults(board);
    compute_board_derived(board, messages, errors);
    messages = MessageState{};
    PartRecord& line = list.parts[0];
    line.text = std::string{"a q 50"} + kOhm + " 37" + kDegree + " 80Q";
    line.changed = true;
    if (!parse_parts_list(context)) {
      std::fprintf(stderr, "parts: %s\n", messages.message_lines[0].c_str());
    }
    LayoutBuilder records{layout, list};
    lay_line_chain(records, 0, lines);
    for (std::size_t p = 1; p <= 2; ++p)
      analysis.needs.measured[p] = analysis.needs.driven[p] = true;
  }

  Board board;
  MessageState messages;
  ErrorState errors;
  ModelState models;
  PartsList list;
  PartsContext context{list, board, messages, errors, models, false};
  LayoutState layout;
  AnalysisState analysis;
};

// A 501-point sweep; the per_point counter is the time of one point.
void BM_ChainSweep501(benchmark::State& state) {
  Chain c(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    begin_sweep(c.analysis, c.layout);
    for (int i = 0; i < kPoints; ++i) {
      if (analyse_point(c.analysis, c.layout, c.context, i, 0.5 + i * 0.002) !=
          PointOutcome::analysed) {
        state.SkipWithError("a point failed");
      }
      benchmark::DoNotOptimize(c.analysis.result_table[2][1]);
      release_point(c.analysis);
    }
    end_sweep(c.analysis, c.layout, c.list);
  }
  state.counters["per_point"] = benchmark::Counter(
      kPoints, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChainSweep501)
    ->Arg(1)
    ->Arg(16)
    ->Arg(32)
    ->Arg(64)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mivo
