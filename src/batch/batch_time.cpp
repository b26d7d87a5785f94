// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_time.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <ostream>
#include <vector>

#include "analysis/sweep.h"
#include "analysis/time_transform.h"
#include "batch/batch_analysis.h"
#include "circuit/circuit_load.h"
#include "circuit/plot_check.h"
#include "circuit/port_sweep.h"
#include "circuit/time_response.h"
#include "files/output_target.h"
#include "files/touchstone_writer.h"
#include "parts/values.h"
#include "platform/cp437.h"

namespace mivo {
namespace {

using Message = std::vector<std::string>;

// A time response takes every core (BatchRequest::jobs = 0).
constexpr int kEveryCore = 0;

// One row per sample, in time order over the window -5T/8 .. 3T/8 that
// holds the plotted -T/8 .. 3T/8.
std::string time_table(const Circuit& circuit, const TimeSweep& sweep, bool step) {
  const TimeResponse response = time_response(circuit, sweep, step);
  std::string text = "! " + cp437_to_utf8(circuit.files.current_name) + ": " +
                     (step ? "step" : "impulse") + " response from Mivo " + MIVO_VERSION +
                     ", df = fd/10, period ";
  append_number(text, response.period);
  text += " s\n! t/s";
  for (int k : sweep.curves) {
    text += ' ' + circuit.plot_key.text[static_cast<std::size_t>(kEntryS1 + k)];
  }
  text += '\n';
  for (std::size_t m = 0; m < response.t.size(); ++m) {
    append_number(text, response.t[m]);
    for (const std::vector<double>& curve : response.values) {
      text += ' ';
      append_number(text, curve[m]);
    }
    text += '\n';
  }
  return text;
}

}  // namespace

int run_batch_time_response(const std::string& file, bool step,
                            const std::optional<std::string>& output, std::ostream& out,
                            std::ostream& err) {
  Circuit circuit;
  circuit.fatal = end_batch_run;
  Message message;
  TimeSweep sweep;
  if (!load_circuit(circuit, file, message) || !sweep_harmonics(
                                                   circuit, kEveryCore,
                                                   [&file](Circuit& worker) {
                                                     std::vector<std::string> ignored;
                                                     return load_circuit(worker, file, ignored);
                                                   },
                                                   sweep, message)) {
    err << "mivo: " << file << ":\n";
    for (const std::string& line : message) err << "  " << cp437_to_utf8(line) << "\n";
    return 1;
  }
  return write_batch_output(output, time_table(circuit, sweep, step), out, err);
}

}  // namespace mivo
