#include "circuit/noise_sweep.h"

#include "circuit/port_sweep.h"

namespace mivo {

bool sweep_circuit_noise(Circuit& circuit, std::vector<CircuitNoise>& noise,
                         std::vector<std::string>& message) {
  // Taken before the sweep rewires the layout.
  const NoiseTopology topology = noise_topology(circuit.layout);
  AnalysisState& analysis = circuit.analysis;
  noise.assign(static_cast<std::size_t>(analysis.intervals) + 1, CircuitNoise{});
  return analyse_points(circuit, message, [&](int i) {
    const double f = analysis.component_sweep
                         ? circuit.board.fd
                         : analysis.point_frequencies[static_cast<std::size_t>(i)];
    noise[static_cast<std::size_t>(i)] = circuit_noise(topology, f, kNoiseT0);
  });
}

}  // namespace mivo
