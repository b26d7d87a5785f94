// SPDX-License-Identifier: GPL-3.0-or-later
// The noise figure of a whole circuit between ports 1 and 2 over a sweep
// grid, without a window.
#pragma once

#include <string>
#include <vector>

#include "analysis/circuit_noise.h"
#include "analysis/port_sweep.h"
#include "circuit/circuit.h"

namespace mivo {

// Analyses the points of the grid the last sweep set up in circuit.analysis
// again (sweep_all_ports, or the PLOT window's sweep with its port needs)
// and gives each point's noise at the board's temperature, 290 K. False
// with the message lines when the sweep fails.
bool sweep_circuit_noise(Circuit& circuit, std::vector<CircuitNoise>& noise,
                         std::vector<std::string>& message);

// The noise parameters of the two-port 1-2 at the points where its noise
// figure holds (frequencies in the board's unit), for a Touchstone file.
struct NoiseRows {
  std::vector<NoiseParameters> rows;
  int missing = 0;      // points without noise parameters
  std::string problem;  // why the first of those has none
};

// sweep_circuit_noise turned into noise parameters. False with the message
// lines when the file could not hold them: a component sweep, ports other
// than 1 and 2 joined, or a failed sweep. No row at all is not a failure
// here: rows stays empty and problem says why.
bool sweep_noise_parameters(Circuit& circuit, NoiseRows& noise, std::vector<std::string>& message);

// The rows of a Touchstone file's noise block after sweep_all_ports gave
// sweep: sweep_noise_parameters, a warning for points left out; false with
// the message when there is no row at all, or when version 1's block would
// not start below the last network frequency (which is how readers find it).
bool touchstone_noise_rows(Circuit& circuit, const BatchSweep& sweep, int version,
                           std::vector<NoiseParameters>& rows, std::vector<std::string>& message,
                           std::vector<std::string>& warnings);

// The two-port between ports 1 and 2 at one point: its S (other ports
// terminated in zd) and its noise.
struct TwoPortPoint {
  TwoPortS s;
  CircuitNoise noise;
};

// The same grid analysed with ports 1 and 2 driven and measured, for the
// stability and noise read-outs of a plot whose curves may not include all
// four of S11, S21, S12, S22. The port needs are as before afterwards. False
// with the message lines when ports 1 and 2 are not both joined or the
// sweep fails.
bool sweep_two_port(Circuit& circuit, std::vector<TwoPortPoint>& points,
                    std::vector<std::string>& message);

}  // namespace mivo
