// SPDX-License-Identifier: GPL-3.0-or-later
// The time-domain transform of a swept S-parameter: the spectrum on the
// harmonics k0..k1 of df is windowed with a raised cosine, normalised so that
// a through connection gives 1, and turned into 512 samples over one period
// T = 1/df by a real inverse discrete Fourier transform.
#pragma once

#include <array>
#include <complex>
#include <optional>
#include <span>
#include <vector>

namespace mivo {

inline constexpr int kTimeSamples = 512;
inline constexpr int kTimeBins = kTimeSamples / 2 + 1;  // 0 .. 256
inline constexpr int kMaxHarmonic = kTimeSamples / 2;

using TimeBins = std::array<std::complex<double>, kTimeBins>;
using TimeSamples = std::array<double, kTimeSamples>;

// Raised-cosine window 1 + cos(pi b / (k1 + 1)); zero at k1 + 1.
double time_window(int b, int k1);

// The normalisation that makes S = 1 at every harmonic give 1: at t = 0 for
// the impulse, at a quarter period for the step (a square wave).
double time_scale(bool step, int k0, int k1);

// The transform input of one curve; s[b - k0] is the curve's value at
// harmonic b. Harmonics above 256 must have been refused before.
void fill_spectrum(std::span<const std::complex<double>> s, int k0, int k1, bool step,
                   TimeBins& bins);

// h_m = Re(X_0)/2 + sum_{b=1}^{255} Re(X_b e^{+j 2 pi b m / 512}) + Re(X_256)(-1)^m / 2.
void real_inverse_fft(const TimeBins& bins, TimeSamples& samples);

// Where sample m is shown: t_m = m T / 512, or t_m - T beyond 3T/8.
double shown_time(int m, double period);

// ---- Any number of samples -------------------------------------------------
// The window shows 512 samples; a batch time response may take more
// harmonics, and then more samples over the same period: N samples hold
// harmonics up to N/2 without aliasing, and the first 512 of a period keep
// their times T m / 512 at every N/512-th sample.

// The samples a period of harmonics up to k1 takes: 512, or the power of two
// from 2 k1 up.
int time_samples_for(int k1);
// fill_spectrum for samples = 2 (bins - 1) samples: bins 0 .. samples/2.
std::vector<std::complex<double>> spectrum_bins(std::span<const std::complex<double>> s, int k0,
                                                int k1, bool step, int samples);
// real_inverse_fft of bins 0 .. N/2, N a power of two of at least 2.
std::vector<double> real_inverse_fft(const std::vector<std::complex<double>>& bins);
// shown_time of sample m of samples over one period.
double shown_time(int m, double period, int samples);

// Pixel of a sample in the time plot, or nothing where it is not drawn.
std::optional<int> time_pixel_x(double t, double period);
std::optional<int> time_pixel_y(double h, double sr);

}  // namespace mivo
