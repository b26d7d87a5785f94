// mivo --analyse FILE [--output PATH]: reads a circuit file, rebuilds its
// layout from the keystroke list, sweeps the plot key's frequency grid with
// every joined board port driven and measured, and writes the S-matrix as a
// Touchstone file. Runs without a window, sound or key script.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "windows/program.h"

namespace mivo {

// The S-matrix of every point: n ports (the highest joined port), entry
// s[point][(i - 1) * n + (j - 1)] = Sij.
struct BatchSweep {
  int ports = 0;
  std::vector<double> frequencies;  // fd units; the swept value of a component sweep
  std::vector<std::vector<Complex>> s;
  bool component_sweep = false;  // a part value swept at fd in place of frequency
};

// Plot-key lines the command line puts in place of the file's: --points,
// --from and --to as typed.
struct PlotKeyOverrides {
  std::optional<std::string> points;
  std::optional<std::string> from;
  std::optional<std::string> to;
};

// One batch call: the circuits and where their outputs go.
struct BatchRequest {
  std::vector<std::string> files;
  std::optional<std::string> output;      // the file of a single circuit
  std::optional<std::string> output_dir;  // one file per circuit in this folder
  PlotKeyOverrides overrides;
};

// The pending message lines as the box would show them: blank lines left
// out, the blanks around each line removed, coded messages loaded first.
std::vector<std::string> take_message(Program& program);

// Appends x with 12 significant digits in the shortest form ("%.12g"); no "-0".
void append_number(std::string& text, double x);

// Reads the circuit file into the program and rebuilds its layout. False
// with the message lines the windows would show.
bool load_circuit_for_analysis(Program& program, const std::string& path,
                               std::vector<std::string>& message);

// Puts the overriding lines into the loaded circuit's plot key; false with
// a message for a value longer than the PLOT window's line holds.
bool apply_plot_key_overrides(Program& program, const PlotKeyOverrides& overrides,
                              std::vector<std::string>& message);

// The name of a circuit's output in a folder: the circuit's name with .sNp
// for n ports (.SNP when the name has capitals), or "-sweep.txt" (".TXT")
// for a component sweep.
std::string batch_output_name(const std::string& circuit_name, const BatchSweep& sweep);

// Runs the analysis over the grid set up in program.circuit.analysis (with its point
// frequencies, or a swept part value at fd) and hands each analysed point's
// result table to take_point. False with the message lines of a failure;
// the layout is as before in either case.
bool analyse_batch_points(Program& program, std::vector<std::string>& message,
                          const std::function<void(int)>& take_point);

// Sweeps the loaded circuit: the frequency sweep of its plot key, or the
// swept part value's range at fd. False with the message lines of the failure.
bool sweep_all_ports(Program& program, BatchSweep& sweep, std::vector<std::string>& message);

// The Touchstone text of a sweep: magnitude and angle, 12 significant digits.
std::string touchstone_text(const Program& program, const BatchSweep& sweep,
                            const std::string& circuit_name);

// The whole batch run; returns the process status (0 when the file was
// written). Messages go to err, the Touchstone text to PATH or to out.
int run_batch_analysis(const std::string& file, const std::optional<std::string>& output,
                       std::ostream& out, std::ostream& err);
// Every circuit of the request, each to its own output; the status is 0 only
// when every output was written.
int run_batch_analyses(const BatchRequest& request, std::ostream& out, std::ostream& err);

}  // namespace mivo
