// mivo --analyse FILE [--output PATH]: reads a circuit file, rebuilds its
// layout from the keystroke list, sweeps the plot key's frequency grid with
// every joined board port driven and measured, and writes the S-matrix as a
// Touchstone file. Runs without a window, sound or key script.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "frame/program.h"

namespace mivo {

// The S-matrix of every point: n ports (the highest joined port), entry
// s[point][(i - 1) * n + (j - 1)] = Sij.
struct BatchSweep {
  int ports = 0;
  std::vector<double> frequencies;  // fd units
  std::vector<std::vector<Complex>> s;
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

// Sweeps the loaded circuit. False with the message lines of the failure.
bool sweep_all_ports(Program& program, BatchSweep& sweep, std::vector<std::string>& message);

// The Touchstone text of a sweep: magnitude and angle, 12 significant digits.
std::string touchstone_text(const Program& program, const BatchSweep& sweep,
                            const std::string& circuit_name);

// The whole batch run; returns the process status (0 when the file was
// written). Messages go to err, the Touchstone text to PATH or to out.
int run_batch_analysis(const std::string& file, const std::optional<std::string>& output,
                       std::ostream& out, std::ostream& err);

}  // namespace mivo
