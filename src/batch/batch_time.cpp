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
#include "batch/batch_options.h"
#include "circuit/circuit_load.h"
#include "circuit/plot_check.h"
#include "circuit/port_sweep.h"
#include "circuit/time_response.h"
#include "files/output_target.h"
#include "files/touchstone_writer.h"
#include "parts/values.h"
#include "platform/cp437.h"
#include "platform/os.h"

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

std::uint64_t batch_time_bytes(std::uint64_t harmonics, int samples, int curves) {
  const auto n = static_cast<std::uint64_t>(samples);
  const auto c = static_cast<std::uint64_t>(curves);
  // The spectra, the transform's bins and samples of each curve, the times,
  // and the table's text (a number, a blank and room for "e-100" each).
  return harmonics * c * 16 + n * (c * (16 + 8 + 8) + 8) + n * (c + 1) * 20;
}

bool batch_time_fits(std::uint64_t harmonics, int samples, int curves, std::uint64_t free_bytes,
                     std::vector<std::string>& message) {
  // A system that does not say what is free is not refused.
  if (free_bytes == 0 || batch_time_bytes(harmonics, samples, curves) <= free_bytes) return true;
  message = {"Not enough memory", "for " + std::to_string(harmonics) + " harmonics"};
  return false;
}

int run_batch_time_response(const std::string& file, bool step,
                            const std::optional<std::string>& output, std::ostream& out,
                            std::ostream& err) {
  Circuit circuit;
  circuit.fatal = end_batch_run;
  Message message;
  TimeSweep sweep;
  // Past the window's 256 harmonics the table takes more samples a period;
  // what it holds is checked against free memory before the sweep.
  const auto fits = [&circuit, &sweep, &message] {
    if (!set_up_harmonics(circuit, sweep, message, kBatchMaxPoints)) return false;
    return batch_time_fits(static_cast<std::uint64_t>(sweep.k1 - sweep.k0) + 1,
                           time_samples_for(sweep.k1), static_cast<int>(sweep.curves.size()),
                           os::free_memory_bytes(), message);
  };
  const auto load_worker = [&file](Circuit& worker) {
    std::vector<std::string> ignored;
    worker.max_points = kBatchMaxPoints;
    return load_circuit(worker, file, ignored);
  };
  const bool loaded = load_circuit(circuit, file, message);
  circuit.max_points = kBatchMaxPoints;
  if (!loaded || !fits() ||
      !sweep_harmonics(circuit, kEveryCore, load_worker, sweep, message, kBatchMaxPoints)) {
    err << "mivo: " << file << ":\n";
    for (const std::string& line : message) err << "  " << cp437_to_utf8(line) << "\n";
    return 1;
  }
  return write_batch_output(output, time_table(circuit, sweep, step), out, err);
}

}  // namespace mivo
