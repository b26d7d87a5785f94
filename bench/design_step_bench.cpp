// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of one tuner or optimiser step without the drawing: a design
// variable rewritten in its part line, the parts read again, the layout
// rebuilt and a 501-point sweep of every port of the branch-line hybrid.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "circuit/circuit_load.h"
#include "circuit/design_variables.h"
#include "circuit/port_sweep.h"
#include "platform/cp437.h"

namespace mivo {
namespace {

void BM_DesignStepBranchLine501(benchmark::State& state) {
  Circuit circuit;
  std::vector<std::string> message;
  const std::string path = std::string(MIVO_SOURCE_DIR) + "/examples/BRANCH.MIV";
  if (!load_circuit(circuit, path, message)) {
    state.SkipWithError("BRANCH.MIV does not load");
    return;
  }
  // The first line's impedance becomes a variable.
  std::string& text = circuit.parts.parts[0].text;
  text.insert(text.find(kOhm) + 1, "~");
  circuit.parts.parts[0].changed = true;
  circuit.plot_key.text[kEntryPts] = "501";
  std::vector<DesignVariable> variables;
  if (!list_design_variables(circuit, variables, message) || variables.empty()) {
    state.SkipWithError("no variable");
    return;
  }
  const double start = variables[0].mark.number;
  int step = 0;
  for (auto _ : state) {
    const std::vector<double> numbers{start * (++step % 2 == 0 ? 1.0 : 1.01)};
    BatchSweep sweep;
    if (!set_design_values(circuit, variables, numbers, 6, message) ||
        !sweep_all_ports(circuit, sweep, message)) {
      state.SkipWithError("the step failed");
      return;
    }
    benchmark::DoNotOptimize(sweep.s.data());
  }
}
BENCHMARK(BM_DesignStepBranchLine501)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mivo
