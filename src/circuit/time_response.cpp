// SPDX-License-Identifier: GPL-3.0-or-later
#include "circuit/time_response.h"

#include <algorithm>
#include <cmath>

#include "analysis/sweep.h"
#include "analysis/time_transform.h"
#include "circuit/circuit_load.h"
#include "circuit/plot_check.h"
#include "circuit/port_sweep.h"
#include "parts/values.h"

namespace mivo {

using Message = std::vector<std::string>;

bool set_up_harmonics(Circuit& circuit, TimeSweep& sweep, Message& message, int max_harmonic) {
  AnalysisState& analysis = circuit.analysis;
  LayoutState& layout = circuit.layout;
  auto fail = [&](Message lines) {
    message = std::move(lines);
    return false;
  };
  if (Message refusal = analysis_refusal(circuit); !refusal.empty())
    return fail(std::move(refusal));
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
  if (sweep.k1 > max_harmonic) return fail({"fmax/df too large"});
  sweep.curves.clear();
  for (int k = 0; k < 4; ++k) {
    if (analysis.curves[static_cast<std::size_t>(k)].active) sweep.curves.push_back(k);
  }
  set_point_frequencies(analysis, circuit.plot_key.fu, circuit.board.fd, false, true);
  return true;
}

bool sweep_harmonics(Circuit& circuit, int jobs, const std::function<bool(Circuit&)>& load_worker,
                     TimeSweep& sweep, Message& message, int max_harmonic) {
  if (!set_up_harmonics(circuit, sweep, message, max_harmonic)) return false;
  const std::size_t points = static_cast<std::size_t>(circuit.analysis.intervals) + 1;
  sweep.spectra.assign(sweep.curves.size(), std::vector<std::complex<double>>(points));
  const auto ready_worker = [&](Circuit& worker) {
    Message ignored;
    TimeSweep same;
    if (!load_worker || !load_worker(worker)) return false;
    worker.max_points = circuit.max_points;  // after the load, as in sweep_all_ports
    return set_up_harmonics(worker, same, ignored, max_harmonic) && same.curves == sweep.curves;
  };
  const int threads = sweep_thread_count(jobs, static_cast<int>(points));
  return analyse_points_spread(
      circuit, threads, ready_worker, message, [&](const AnalysisState& analysis, int i) {
        for (std::size_t c = 0; c < sweep.curves.size(); ++c) {
          const CurveSelection& curve = analysis.curves[static_cast<std::size_t>(sweep.curves[c])];
          const Complex* s = analysis.result_table[static_cast<std::size_t>(curve.i)]
                                                  [static_cast<std::size_t>(curve.j)];
          sweep.spectra[c][static_cast<std::size_t>(i)] =
              s != nullptr ? std::complex<double>(s->re, s->im) : 0.0;
        }
      });
}

TimeResponse time_response(const Circuit& circuit, const TimeSweep& sweep, bool step) {
  TimeResponse response;
  response.period = 1 / (sweep.df * prefix_multiplier(circuit.board.frequency_prefix));
  const int n = time_samples_for(sweep.k1);
  std::vector<std::vector<double>> samples;
  for (std::size_t c = 0; c < sweep.curves.size(); ++c) {
    samples.push_back(
        real_inverse_fft(spectrum_bins(sweep.spectra[c], sweep.k0, sweep.k1, step, n)));
  }
  std::vector<int> order(static_cast<std::size_t>(n));
  for (int m = 0; m < n; ++m) order[static_cast<std::size_t>(m)] = m;
  std::stable_sort(order.begin(), order.end(),
                   [n](int a, int b) { return shown_time(a, 1.0, n) < shown_time(b, 1.0, n); });
  response.values.assign(samples.size(), {});
  for (int m : order) {
    response.t.push_back(shown_time(m, response.period, n));
    for (std::size_t c = 0; c < samples.size(); ++c) {
      response.values[c].push_back(samples[c][static_cast<std::size_t>(m)]);
    }
  }
  return response;
}

}  // namespace mivo
