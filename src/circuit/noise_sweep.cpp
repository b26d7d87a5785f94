// SPDX-License-Identifier: GPL-3.0-or-later
#include "circuit/noise_sweep.h"

#include <optional>
#include <utility>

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

bool sweep_noise_parameters(Circuit& circuit, NoiseRows& noise, std::vector<std::string>& message) {
  noise = NoiseRows{};
  if (circuit.parts.sweep_active) {
    return fail_with(message, {"Noise data need", "a frequency sweep", ""});
  }
  if (joined_ports(circuit.layout) != std::vector<int>{1, 2}) {
    return fail_with(message, {"Noise data only", "for a two-port", "of ports 1 and 2"});
  }
  std::vector<CircuitNoise> points;
  if (!sweep_circuit_noise(circuit, points, message)) return false;
  const std::vector<double>& f = circuit.analysis.point_frequencies;
  for (std::size_t i = 0; i < points.size() && i < f.size(); ++i) {
    std::optional<NoiseParameters> row;
    if (points[i].problem.empty()) row = noise_parameters_of(points[i].network);
    if (!row) {
      if (noise.problem.empty()) {
        noise.problem =
            points[i].problem.empty() ? "no signal from port 1 to 2" : points[i].problem;
      }
      ++noise.missing;
      continue;
    }
    row->frequency = f[i];
    noise.rows.push_back(*row);
  }
  return true;
}

bool touchstone_noise_rows(Circuit& circuit, const BatchSweep& sweep, int version,
                           std::vector<NoiseParameters>& rows, std::vector<std::string>& message,
                           std::vector<std::string>& warnings) {
  NoiseRows noise;
  if (!sweep_noise_parameters(circuit, noise, message)) return false;
  if (noise.rows.empty()) return fail_with(message, {"No noise data:", noise.problem, ""});
  if (version == 1 && !sweep.frequencies.empty() &&
      !(noise.rows.front().frequency < sweep.frequencies.back())) {
    return fail_with(message, {"Noise data in", "version 1 need two", "or more frequencies"});
  }
  if (noise.missing > 0) {
    warnings.push_back("noise data: " + noise.problem + " (" + std::to_string(noise.missing) +
                       " points without them)");
  }
  rows = std::move(noise.rows);
  return true;
}

bool sweep_two_port(Circuit& circuit, std::vector<TwoPortPoint>& points,
                    std::vector<std::string>& message) {
  const auto& ports = circuit.layout.store.ports;
  if (!ports[1].joined || !ports[2].joined) {
    return fail_with(message, {"Only when ports", "1 and 2 are", "joined"});
  }
  const NoiseTopology topology = noise_topology(circuit.layout);
  AnalysisState& analysis = circuit.analysis;
  const PortNeeds saved = analysis.needs;
  analysis.needs = PortNeeds{};
  for (std::size_t p : {1u, 2u}) {
    analysis.needs.measured[p] = true;
    analysis.needs.driven[p] = true;
  }
  points.assign(static_cast<std::size_t>(analysis.intervals) + 1, TwoPortPoint{});
  const bool ok = analyse_points(circuit, message, [&](int i) {
    auto s = [&analysis](std::size_t r, std::size_t c) -> Cx {
      const Complex* v = analysis.result_table[r][c];
      return v != nullptr ? Cx{v->re, v->im} : Cx{};
    };
    const double f = analysis.component_sweep
                         ? circuit.board.fd
                         : analysis.point_frequencies[static_cast<std::size_t>(i)];
    TwoPortPoint& point = points[static_cast<std::size_t>(i)];
    point.s = {s(1, 1), s(1, 2), s(2, 1), s(2, 2)};
    point.noise = circuit_noise(topology, f, kNoiseT0);
  });
  analysis.needs = saved;
  return ok;
}

}  // namespace mivo
