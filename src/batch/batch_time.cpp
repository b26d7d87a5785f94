#include "batch/batch_time.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <ostream>
#include <vector>

#include "batch/batch_analysis.h"
#include "analysis/sweep.h"
#include "analysis/time_transform.h"
#include "circuit/circuit_load.h"
#include "circuit/plot_check.h"
#include "circuit/port_sweep.h"
#include "files/output_target.h"
#include "files/touchstone_writer.h"
#include "parts/values.h"
#include "platform/cp437.h"

namespace mivo {
namespace {

using Message = std::vector<std::string>;

// A time response takes every core (BatchRequest::jobs = 0).
constexpr int kEveryCore = 0;

// The plotted curves on the harmonics of df: spectra[k][b - k0].
struct TimeSweep {
  int k0 = 0;
  int k1 = 0;
  double df = 0;            // fd units
  std::vector<int> curves;  // indices of the active selection lines
  std::vector<std::vector<std::complex<double>>> spectra;
};

// The plot key checked, the grid of harmonics and the curves selected.
bool set_up_harmonics(Circuit& circuit, TimeSweep& sweep, Message& message) {
  AnalysisState& analysis = circuit.analysis;
  LayoutState& layout = circuit.layout;
  auto fail = [&](Message lines) {
    message = std::move(lines);
    return false;
  };
  if (Message refusal = analysis_refusal(circuit); !refusal.empty()) return fail(std::move(refusal));
  if (layout.store.first_net == nullptr) return fail({"No circuit", "to analyse"});
  if (circuit.parts.sweep_active) return fail({"Frequency", "sweep needed", "for time plot"});
  circuit.errors.parse_error = false;
  if (!check_plot_key(circuit) ||
      !time_domain_grid(analysis, circuit.plot_key, circuit.board, circuit.max_points, "",
                        circuit.messages, circuit.errors)) {
    return fail(take_message(circuit));
  }
  if (!select_curves(analysis, circuit.plot_key, layout)) {
    circuit.messages.message_code = kNoConnectedPair;
    return fail(take_message(circuit));
  }
  sweep.df = analysis.dx;
  sweep.k0 = static_cast<int>(std::lround(analysis.x0 / analysis.dx));
  sweep.k1 = sweep.k0 + analysis.intervals;
  if (sweep.k1 > kMaxHarmonic) return fail({"fmax/df too large"});
  sweep.curves.clear();
  for (int k = 0; k < 4; ++k) {
    if (analysis.curves[static_cast<std::size_t>(k)].active) sweep.curves.push_back(k);
  }
  set_point_frequencies(analysis, circuit.plot_key.fu, circuit.board.fd, false, true);
  return true;
}

// The harmonics, spread over threads as jobs asks, each further thread on a
// circuit read from the same file.
bool sweep_harmonics(Circuit& circuit, const std::string& file, int jobs, TimeSweep& sweep,
                     Message& message) {
  if (!set_up_harmonics(circuit, sweep, message)) return false;
  const std::size_t points = static_cast<std::size_t>(circuit.analysis.intervals) + 1;
  sweep.spectra.assign(sweep.curves.size(), std::vector<std::complex<double>>(points));
  const auto ready_worker = [&](Circuit& worker) {
    Message ignored;
    TimeSweep same;
    return load_circuit(worker, file, ignored) && set_up_harmonics(worker, same, ignored) &&
           same.curves == sweep.curves;
  };
  const int threads = sweep_thread_count(jobs, static_cast<int>(points));
  return analyse_points_spread(
      circuit, threads, ready_worker, message, [&](const AnalysisState& analysis, int i) {
        for (std::size_t c = 0; c < sweep.curves.size(); ++c) {
          const CurveSelection& curve =
              analysis.curves[static_cast<std::size_t>(sweep.curves[c])];
          const Complex* s =
              analysis.result_table[static_cast<std::size_t>(curve.i)]
                                   [static_cast<std::size_t>(curve.j)];
          sweep.spectra[c][static_cast<std::size_t>(i)] =
              s != nullptr ? std::complex<double>(s->re, s->im) : 0.0;
        }
      });
}

// One row per sample, in time order over the window -5T/8 .. 3T/8 that
// holds the plotted -T/8 .. 3T/8.
std::string time_table(const Circuit& circuit, const TimeSweep& sweep, bool step) {
  const double period = 1 / (sweep.df * prefix_multiplier(circuit.board.frequency_prefix));
  std::vector<TimeSamples> samples(sweep.curves.size());
  TimeBins bins;
  for (std::size_t c = 0; c < sweep.curves.size(); ++c) {
    fill_spectrum(sweep.spectra[c], sweep.k0, sweep.k1, step, bins);
    real_inverse_fft(bins, samples[c]);
  }
  std::string text = "! " + cp437_to_utf8(circuit.files.current_name) + ": " +
                     (step ? "step" : "impulse") + " response from Mivo " + MIVO_VERSION +
                     ", df = fd/10, period ";
  append_number(text, period);
  text += " s\n! t/s";
  for (int k : sweep.curves) {
    text += ' ' + circuit.plot_key.text[static_cast<std::size_t>(kEntryS1 + k)];
  }
  text += '\n';
  std::vector<int> order(kTimeSamples);
  for (int m = 0; m < kTimeSamples; ++m) order[static_cast<std::size_t>(m)] = m;
  std::stable_sort(order.begin(), order.end(),
                   [](int a, int b) { return shown_time(a, 1.0) < shown_time(b, 1.0); });
  for (int m : order) {
    append_number(text, shown_time(m, period));
    for (const TimeSamples& h : samples) {
      text += ' ';
      append_number(text, h[static_cast<std::size_t>(m)]);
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
  if (!load_circuit(circuit, file, message) ||
      !sweep_harmonics(circuit, file, kEveryCore, sweep, message)) {
    err << "mivo: " << file << ":\n";
    for (const std::string& line : message) err << "  " << cp437_to_utf8(line) << "\n";
    return 1;
  }
  const std::string text = time_table(circuit, sweep, step);
  if (!output) {
    out << text;
    out.flush();
    if (out) return 0;
    err << "mivo: cannot write to standard output: " << stream_failure_reason(out) << "\n";
    return 1;
  }
  const OutputResult written = write_output(*output, text);
  if (!written.ok) {
    err << "mivo: cannot write " << *output << ": " << std::strerror(written.error_number) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace mivo
