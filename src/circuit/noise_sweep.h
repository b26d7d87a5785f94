// The noise figure of a whole circuit between ports 1 and 2 over a sweep
// grid, without a window.
#pragma once

#include <string>
#include <vector>

#include "analysis/circuit_noise.h"
#include "circuit/circuit.h"

namespace mivo {

// Analyses the points of the grid the last sweep set up in circuit.analysis
// again (sweep_all_ports, or the PLOT window's sweep with its port needs)
// and gives each point's noise at the board's temperature, 290 K. False
// with the message lines when the sweep fails.
bool sweep_circuit_noise(Circuit& circuit, std::vector<CircuitNoise>& noise,
                         std::vector<std::string>& message);

}  // namespace mivo
