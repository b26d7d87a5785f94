// SPDX-License-Identifier: GPL-3.0-or-later
// Sweeps of a whole circuit without a window: the points of the grid set up
// in its analysis state, and the sweep of every joined port that a batch run
// and the Touchstone export write, on one thread or spread over several.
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

// How a sweep is spread over threads. A point's result depends only on the
// circuit and the point, so each extra thread analyses its share of the grid
// on a worker circuit of its own, loaded as the swept circuit was.
struct SweepThreads {
  int jobs = 1;  // threads; 0 is one a core
  // Loads a worker circuit exactly as the swept one was loaded (file and
  // command-line changes); false when it cannot. Empty: one thread.
  std::function<bool(Circuit& worker)> load_worker;
  // A thread starts some 0.2 to 0.6 ms after it is asked for on a loaded
  // machine, some 60 points' analysis and text: a 501-point batch run is no
  // faster on several threads, one of 1001 points is on three. Two threads
  // are slower than one (the one worker is queued behind its starter on the
  // same core), so a sweep too short for three stays on one.
  int points_per_thread = 256;
};

// The threads a sweep of points points takes for jobs (0: the cores this
// process may run on): at most one per points_per_thread, and one when the
// points are not enough for three.
int sweep_thread_count(int jobs, int points,
                       int points_per_thread = SweepThreads{}.points_per_thread);

// analyse_points spread over threads: the caller's circuit analyses the first
// points and takes its share of the rest; each other thread takes its share
// on a worker circuit that ready_worker loads and sets up with the same grid
// (a worker that cannot be readied takes none, and a share its thread has
// not begun when the rest are taken goes to a thread that is ready: nobody
// waits for a late one). take_point gets the analysis state holding point
// i's result table; calls for different points come from different threads
// at once. The failure reported is that of the lowest failing point, as on
// one thread. take_run, when given, is told of each run of points first to
// last once all of them were taken, on the thread (with the circuit) that
// analysed them.
bool analyse_points_spread(Circuit& circuit, int threads,
                           const std::function<bool(Circuit& worker)>& ready_worker,
                           std::vector<std::string>& message,
                           const std::function<void(const AnalysisState&, int)>& take_point,
                           const std::function<void(const Circuit& owner, int first, int last)>&
                               take_run = {});

// Sweeps the circuit: the frequency sweep of its plot key, or the swept part
// value's range at fd. False with the message lines of the failure. The plot
// key is checked by check_key (the PLOT window checks its lines as edited).
// The rows are bit for bit the same however many threads take the points.
bool sweep_all_ports(Circuit& circuit, BatchSweep& sweep, std::vector<std::string>& message,
                     const std::function<bool(Circuit&)>& check_key = check_plot_key,
                     const SweepThreads& threads = {});

// sweep_all_ports with text set to joined_ports_touchstone of the sweep, byte
// for byte; in version 1 each thread writes the rows of the points it analysed.
bool sweep_all_ports_touchstone(Circuit& circuit, BatchSweep& sweep, const TouchstoneOptions& options,
                                std::string& text, std::vector<std::string>& message,
                                const std::function<bool(Circuit&)>& check_key = check_plot_key,
                                const SweepThreads& threads = {});

// The joined board connectors in order: the ports a Touchstone file holds.
std::vector<int> joined_ports(const LayoutState& layout);

// The Touchstone text of a sweep of every port as the batch writes it: a
// connector that is not joined is left out, the others keep their order, and
// a comment line names the board's connectors of the file's ports.
// The noise parameters of a two-port of ports 1 and 2 follow when given.
std::string joined_ports_touchstone(const Circuit& circuit, const BatchSweep& sweep,
                                    TouchstoneOptions options = {},
                                    const std::vector<NoiseParameters>& noise = {});
// The same with the rows of the given points only.
std::string joined_ports_touchstone(const Circuit& circuit, const BatchSweep& sweep,
                                    SweepPoints points, TouchstoneOptions options = {},
                                    const std::vector<NoiseParameters>& noise = {});

}  // namespace mivo
