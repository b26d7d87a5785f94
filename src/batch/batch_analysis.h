// SPDX-License-Identifier: GPL-3.0-or-later
// mivo --analyse FILE [--output PATH]: reads a circuit file, rebuilds its
// layout from the keystroke list, sweeps the plot key's frequency grid with
// every joined board port driven and measured, and writes the S-matrix as a
// Touchstone file. Runs without a window, sound or key script.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/port_sweep.h"
#include "batch/batch_options.h"
#include "circuit/circuit.h"
#include "circuit/circuit_load.h"
#include "circuit/port_sweep.h"

namespace mivo {

// Plot-key lines the command line puts in place of the file's: --points,
// --from and --to as typed.
struct PlotKeyOverrides {
  std::optional<std::string> points;
  std::optional<std::string> from;
  std::optional<std::string> to;
  // --discontinuities on|off: the board's dm for this run, over the file's.
  std::optional<int> discontinuity_models;
};

// One batch call: the circuits and where their outputs go.
struct BatchRequest {
  std::vector<std::string> files;
  std::optional<std::string> output;      // the file of a single circuit
  std::optional<std::string> output_dir;  // one file per circuit in this folder
  PlotKeyOverrides overrides;
  int jobs = 0;         // threads a sweep is spread over; 0: every core, 1: one thread
  BatchExport exports;  // Touchstone version, format and digits, or a table
};

// Writes a batch output to its target (standard output without one); the
// status of the run: 0, or 1 with the reason on err.
int write_batch_output(const std::optional<std::string>& target, const std::string& text,
                       std::ostream& out, std::ostream& err);

// The end of a batch run on a broken net or connection list: the fault on
// standard error and its exit code.
[[noreturn]] void end_batch_run(int code);

// The digits of a batch sweep's point count (up to 100 001 points).
inline constexpr std::size_t kBatchPointsLength = 6;

// A plot-key value from the command line as the entry's line holds it: the
// text itself when it fits, else the same number written shorter (0.000001
// as .000001, 1.5000000 as 1.5); nullopt when only a longer text says it.
std::optional<std::string> fitted_plot_key_value(int entry, const std::string& given);

// Puts the overriding lines into the loaded circuit's plot key; false with
// a message for a value that the PLOT window's line cannot hold.
bool apply_plot_key_overrides(Circuit& circuit, const PlotKeyOverrides& overrides,
                              std::vector<std::string>& message);

// The threads of a batch sweep: jobs of them (0: every core), each further
// thread's circuit read from the same file with the same overrides.
SweepThreads batch_sweep_threads(const std::string& file, const PlotKeyOverrides& overrides,
                                 int jobs);
// The same with each further thread's circuit taken from the file as read
// for the swept one, without reading or parsing it again.
SweepThreads batch_sweep_threads(std::shared_ptr<const ReadCircuitFile> file,
                                 const PlotKeyOverrides& overrides, int jobs);

// The name of a circuit's output in a folder: the circuit's name with .sNp
// for n ports (.SNP when the name has capitals), or "-sweep.txt" (".TXT")
// for a component sweep.
std::string batch_output_name(const std::string& circuit_name, const BatchSweep& sweep);

// About how many bytes a batch sweep of points and ports holds with its
// written text; the check refuses a request that does not fit in free memory.
std::uint64_t batch_sweep_bytes(std::uint64_t points, int ports, int digits);
bool batch_sweep_fits(std::uint64_t points, int ports, int digits, std::uint64_t free_bytes,
                      std::vector<std::string>& message);

// The whole batch run; returns the process status (0 when the file was
// written). Messages go to err, the Touchstone text to PATH or to out.
int run_batch_analysis(const std::string& file, const std::optional<std::string>& output,
                       std::ostream& out, std::ostream& err);
// Every circuit of the request, each to its own output; the status is 0 only
// when every output was written.
int run_batch_analyses(const BatchRequest& request, std::ostream& out, std::ostream& err);

}  // namespace mivo
