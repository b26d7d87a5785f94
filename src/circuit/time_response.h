// SPDX-License-Identifier: GPL-3.0-or-later
// The impulse and step responses of a circuit's plotted S-parameters: the
// analysis on the harmonics of df = fd/ratio and their transform to one period
// of samples in time order.
#pragma once

#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "analysis/time_transform.h"
#include "circuit/circuit.h"

namespace mivo {

// The plotted curves on the harmonics of df: spectra[k][b - k0].
struct TimeSweep {
  int k0 = 0;
  int k1 = 0;
  double df = 0;            // fd units
  std::vector<int> curves;  // indices of the active selection lines
  std::vector<std::vector<std::complex<double>>> spectra;
};

// The plot key checked, the grid of harmonics (df = fd/10) and the curves
// selected; false with the message lines. The window's time plot holds
// harmonics up to 256 (its 512 samples); a batch may allow more.
bool set_up_harmonics(Circuit& circuit, TimeSweep& sweep, std::vector<std::string>& message,
                      int max_harmonic = kMaxHarmonic);

// The harmonics, spread over jobs threads (0 every core), each further thread
// on a circuit that load_worker reads as this one was read.
bool sweep_harmonics(Circuit& circuit, int jobs, const std::function<bool(Circuit&)>& load_worker,
                     TimeSweep& sweep, std::vector<std::string>& message,
                     int max_harmonic = kMaxHarmonic);

// One period of samples in time order over the window -5T/8 .. 3T/8 that
// holds the plotted -T/8 .. 3T/8: times in seconds, and a row of values per
// plotted curve. 512 samples, or time_samples_for(k1) above harmonic 256.
struct TimeResponse {
  double period = 0;  // T = 1/df in seconds
  std::vector<double> t;
  std::vector<std::vector<double>> values;
};
TimeResponse time_response(const Circuit& circuit, const TimeSweep& sweep, bool step);

}  // namespace mivo
