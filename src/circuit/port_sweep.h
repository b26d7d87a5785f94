// Sweeps of a whole circuit without a window: the points of the grid set up
// in its analysis state, and the sweep of every joined port that a batch run
// and the Touchstone export write.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "analysis/port_sweep.h"
#include "circuit/circuit.h"
#include "circuit/plot_check.h"
#include "files/touchstone_writer.h"

namespace mivo {

// Why the circuit cannot be analysed at all: the store ran short of memory,
// or the layout went past the node limit. Empty when it can be.
std::vector<std::string> analysis_refusal(const Circuit& circuit);

// Runs the analysis over the grid set up in circuit.analysis (with its point
// frequencies, or a swept part value at fd) and hands each analysed point's
// result table to take_point. False with the message lines of a failure;
// the layout is as before in either case.
bool analyse_points(Circuit& circuit, std::vector<std::string>& message,
                    const std::function<void(int)>& take_point);

// Sweeps the circuit: the frequency sweep of its plot key, or the swept part
// value's range at fd. False with the message lines of the failure. The plot
// key is checked by check_key (the PLOT window checks its lines as edited).
bool sweep_all_ports(Circuit& circuit, BatchSweep& sweep, std::vector<std::string>& message,
                     const std::function<bool(Circuit&)>& check_key = check_plot_key);

// The joined board connectors in order: the ports a Touchstone file holds.
std::vector<int> joined_ports(const LayoutState& layout);

// The Touchstone text of a sweep of every port as the batch writes it: a
// connector that is not joined is left out, the others keep their order, and
// a comment line names the board's connectors of the file's ports.
std::string joined_ports_touchstone(const Circuit& circuit, const BatchSweep& sweep,
                                    TouchstoneOptions options = {});

}  // namespace mivo
