// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the analysis: one frequency point and a 501-point sweep of a
// branch-line hybrid (four ports, four lines), and of a circuit that uses all
// eighteen parts a to r.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/support/network_builder.h"
#include "analysis/analysis_state.h"
#include "analysis/sweep.h"
#include "batch/batch_analysis.h"
#include "board/board_params.h"
#include "circuit/circuit_load.h"
#include "layout/layout_model.h"
#include "messages/message_state.h"
#include "parts/line_models.h"
#include "parts/parts_list.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "spawn_quietly.h"

namespace mivo {
namespace {

const std::string kO(1, kOhm);
const std::string kD(1, kDegree);

// A parts list, a layout built record by record and the analysis state.
struct Network {
  Network() {
    set_board_defaults(board);
    compute_board_derived(board, messages, errors);
    messages = MessageState{};
  }
  void line(int index, const std::string& description) {
    PartRecord& p = list.parts[static_cast<std::size_t>(index)];
    p.text = std::string{part_label(index), ' '} + description;
    p.changed = true;
  }
  bool read() { return parse_parts_list(context); }
  Net& node(bool grounded = false) { return build.node(grounded); }
  void place(int index, std::initializer_list<Net*> at) { build.place(index, at); }
  void port(Net& at, int number) {
    build.join_port(at, number);
    analysis.needs.measured[static_cast<std::size_t>(number)] = true;
    analysis.needs.driven[static_cast<std::size_t>(number)] = true;
  }

  Board board;
  MessageState messages;
  ErrorState errors;
  ModelState models;
  PartsList list;
  PartsContext context{list, board, messages, errors, models, false};
  LayoutState layout;
  AnalysisState analysis;
  LayoutBuilder build{layout, list};
};

void branch_line(Network& c) {
  c.line(0, "t 35.355" + kO + " 90" + kD);
  c.line(1, "t 50" + kO + " 90" + kD);
  if (!c.read()) std::fprintf(stderr, "parts: %s\n", c.messages.message_lines[0].c_str());
  Net& n1 = c.node();
  Net& n2 = c.node();
  Net& n3 = c.node();
  Net& n4 = c.node();
  c.place(0, {&n1, &n2});
  c.place(0, {&n4, &n3});
  c.place(1, {&n1, &n4});
  c.place(1, {&n2, &n3});
  c.port(n1, 1);
  c.port(n2, 2);
  c.port(n3, 3);
  c.port(n4, 4);
}

// Every one of the eighteen parts in one circuit: lines with and without
// the dispersion model, Q lines, coupled lines, lumped parts of both forms,
// transformers and attenuators, in a chain with stubs to ground.
void eighteen_parts(Network& c) {
  const char* lines[] = {
      "t 50"
      "\xEA"
      " 90"
      "\xF8",
      "t 35"
      "\xEA"
      " 90"
      "\xF8 !",
      "q 60"
      "\xEA"
      " 45"
      "\xF8"
      " 100Q",
      "c 60"
      "\xEA"
      " 42"
      "\xEA"
      " 90"
      "\xF8",
      "l 10nH",
      "l 2pF",
      "l 50"
      "\xEA",
      "x 1.5",
      "a 3dB",
      "t 70"
      "\xEA"
      " 30"
      "\xF8",
      "c 55"
      "\xEA"
      " 45"
      "\xEA"
      " 45"
      "\xF8 !",
      "l 1nH+1pF",
      "t 40"
      "\xEA"
      " 60"
      "\xF8",
      "q 45"
      "\xEA"
      " 30"
      "\xF8"
      " 200Q",
      "x 0.8",
      "a 1dB",
      "l 20"
      "\xEA"
      "+3nH",
      "t 90"
      "\xEA"
      " 20"
      "\xF8"};
  for (int k = 0; k < 18; ++k) c.line(k, lines[k]);
  if (!c.read()) {
    std::fprintf(stderr, "parts: %s / %s\n", c.messages.message_lines[0].c_str(),
                 c.messages.message_lines[1].c_str());
  }
  Net& ground = c.node(true);
  Net* at = &c.node();
  c.port(*at, 1);
  int port = 3;
  for (int k = 0; k < 18; ++k) {
    Net& next = c.node();
    const char type = c.list.parts[static_cast<std::size_t>(k)].type_letter;
    if (type == 'c') {
      // The second strip: near end to a port, far end to ground.
      Net& near = c.node();
      c.place(k, {at, &next, &near, &ground});
      c.port(near, port++);
    } else if (type == 'l' && k % 2 == 0) {
      c.place(k, {at, &ground});  // a stub, the chain goes on from here
      continue;
    } else {
      c.place(k, {at, &next});
    }
    at = &next;
  }
  c.port(*at, 2);
}

void one_point(benchmark::State& state, void (*build)(Network&)) {
  Network c;
  build(c);
  for (auto _ : state) {
    begin_sweep(c.analysis, c.layout);
    analyse_point(c.analysis, c.layout, c.context, 0, 0.9);
    benchmark::DoNotOptimize(c.analysis.result_table[2][1]);
    end_sweep(c.analysis, c.layout, c.list);
  }
}

void sweep_501(benchmark::State& state, void (*build)(Network&)) {
  Network c;
  build(c);
  for (auto _ : state) {
    begin_sweep(c.analysis, c.layout);
    for (int i = 0; i <= 500; ++i) {
      analyse_point(c.analysis, c.layout, c.context, i, 0.5 + i * 0.002);
      benchmark::DoNotOptimize(c.analysis.result_table[2][1]);
      release_point(c.analysis);
    }
    end_sweep(c.analysis, c.layout, c.list);
  }
}

void BM_BranchLinePoint(benchmark::State& state) { one_point(state, branch_line); }
void BM_BranchLineSweep501(benchmark::State& state) { sweep_501(state, branch_line); }
void BM_EighteenPartsPoint(benchmark::State& state) { one_point(state, eighteen_parts); }
void BM_EighteenPartsSweep501(benchmark::State& state) { sweep_501(state, eighteen_parts); }

BENCHMARK(BM_BranchLinePoint);
BENCHMARK(BM_BranchLineSweep501)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EighteenPartsPoint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EighteenPartsSweep501)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mivo

// The whole batch analysis of the branch-line example in process: reading the
// file, the replay, the 101-point sweep and the Touchstone text.
namespace mivo {
namespace {

void BM_BatchAnalysisOfBranchLine(benchmark::State& state) {
  const std::string file = std::string(MIVO_SOURCE_DIR) + "/examples/BRANCH.MIV";
  for (auto _ : state) {
    std::ostringstream out;
    std::ostringstream err;
    benchmark::DoNotOptimize(run_batch_analysis(file, std::nullopt, out, err));
  }
}
BENCHMARK(BM_BatchAnalysisOfBranchLine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mivo

// The whole mivo --analyse process on the branch-line example, as a script
// running it in a loop pays per run (read beside BM_Start_BinTrue): to
// standard output, and to a file (written safely: a temporary file flushed to
// disc and renamed).
namespace mivo {
namespace {

const std::string kBranchLine = std::string(MIVO_SOURCE_DIR) + "/examples/BRANCH.MIV";

void BM_Process_AnalyseBranchLine(benchmark::State& state) {
  for (auto _ : state) {
    if (!spawn_quietly({MIVO_EXE, "--analyse", kBranchLine})) state.SkipWithError("the run failed");
  }
}
void BM_Process_AnalyseBranchLineToFile(benchmark::State& state) {
  const std::string output = (std::filesystem::temp_directory_path() /
                              ("mivo-bench-" + std::to_string(::getpid()) + ".s4p"))
                                 .string();
  for (auto _ : state) {
    if (!spawn_quietly({MIVO_EXE, "--analyse", kBranchLine, "--output", output})) {
      state.SkipWithError("the run failed");
    }
  }
  std::filesystem::remove(output);
}
BENCHMARK(BM_Process_AnalyseBranchLine)
    ->Iterations(1)
    ->Repetitions(200)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Process_AnalyseBranchLineToFile)
    ->Iterations(1)
    ->Repetitions(200)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mivo

// The largest example circuit (the most layout keys), read from its file:
// one point and a 501-point sweep with every joined port driven and measured.
namespace mivo {
namespace {

struct LoadedExample {
  explicit LoadedExample(const std::string& name) {
    std::vector<std::string> message;
    if (!load_circuit(circuit, std::string(MIVO_SOURCE_DIR) + "/examples/" + name, message)) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), message.empty() ? "" : message[0].c_str());
      return;
    }
    AnalysisState& a = circuit.analysis;
    for (std::size_t p = 1; p <= 4; ++p) {
      const bool joined = circuit.layout.store.ports[p].joined;
      a.needs.measured[p] = a.needs.driven[p] = joined;
    }
    a.intervals = 500;
    a.x0 = 0.5;
    a.dx = 0.002;
    set_point_frequencies(a, 1.5, circuit.board.fd, false, false);
    loaded = true;
  }
  mivo::Circuit circuit;
  bool loaded = false;
};

void BM_LargestExamplePoint(benchmark::State& state) {
  LoadedExample e("DIVIDER.MIV");
  if (!e.loaded) state.SkipWithError("the example did not load");
  PartsContext parts = parts_context(e.circuit, false);
  for (auto _ : state) {
    begin_sweep(e.circuit.analysis, e.circuit.layout);
    analyse_point(e.circuit.analysis, e.circuit.layout, parts, 0, 1.0);
    end_sweep(e.circuit.analysis, e.circuit.layout, e.circuit.parts);
  }
}
void BM_LargestExampleSweep501(benchmark::State& state) {
  LoadedExample e("DIVIDER.MIV");
  if (!e.loaded) state.SkipWithError("the example did not load");
  PartsContext parts = parts_context(e.circuit, false);
  AnalysisState& a = e.circuit.analysis;
  for (auto _ : state) {
    begin_sweep(a, e.circuit.layout);
    for (int i = 0; i <= 500; ++i) {
      analyse_point(a, e.circuit.layout, parts, i,
                    a.point_frequencies[static_cast<std::size_t>(i)]);
      release_point(a);
    }
    end_sweep(a, e.circuit.layout, e.circuit.parts);
  }
}
BENCHMARK(BM_LargestExamplePoint);
BENCHMARK(BM_LargestExampleSweep501)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mivo
