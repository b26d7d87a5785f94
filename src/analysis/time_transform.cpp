// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/time_transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mivo {

// At b = 0 the value is 2, at b = k1 the smallest positive one, so the top harmonic fades out
// without being lost.
double time_window(int b, int k1) { return 1 + std::cos(std::numbers::pi * b / (k1 + 1)); }

double time_scale(bool step, int k0, int k1) {
  double sum = 0;
  for (int b = k0; b <= k1; ++b) {
    if (!step) {
      // Bin 0 counts as 1 although its window value is 2, because real_inverse_fft halves that
      // bin. With k0 = 0 and k1 = 1 the sum is 1 + 1 = 2 and the scale 0.5.
      sum += b == 0 ? 1.0 : time_window(b, k1);
    } else if (b % 2 == 1) {
      // The sine of harmonic b at a quarter period: +1 for b = 1, -1 for 3, +1 for 5.
      const double sign = ((b - 1) / 2) % 2 == 0 ? 1.0 : -1.0;
      sum += sign * time_window(b, k1) / b;
    }
  }
  // A step range without odd harmonics, such as 2..2, sums to 0; returning 0 keeps the bins
  // finite.
  return sum == 0 ? 0 : 1 / sum;
}

void fill_spectrum(std::span<const std::complex<double>> s, int k0, int k1, bool step,
                   TimeBins& bins) {
  const std::vector<std::complex<double>> all = spectrum_bins(s, k0, k1, step, kTimeSamples);
  std::copy(all.begin(), all.end(), bins.begin());
}

std::vector<std::complex<double>> spectrum_bins(std::span<const std::complex<double>> s, int k0,
                                                int k1, bool step, int samples) {
  // The bins start at zero, which is what harmonics outside k0..k1 and the even ones of a step
  // keep.
  std::vector<std::complex<double>> bins(static_cast<std::size_t>(samples / 2 + 1));
  const double scale = time_scale(step, k0, k1);
  // b indexes bins directly, so negative harmonics are skipped and those above samples / 2
  // dropped, while s stays indexed from k0.
  for (int b = std::max(k0, 0); b <= k1 && b <= samples / 2; ++b) {
    const std::complex<double> value = s[static_cast<std::size_t>(b - k0)];
    const double weight = scale * time_window(b, k1);
    if (!step) {
      bins[static_cast<std::size_t>(b)] = weight * value;
    } else if (b % 2 == 1) {
      // The odd harmonics of a square wave of period T, integrated.
      bins[static_cast<std::size_t>(b)] = std::complex<double>(0, -weight / b) * value;
    }
  }
  return bins;
}

int time_samples_for(int k1) {
  // k1 = 256 still fits 512 samples; 257 takes 1024.
  int samples = kTimeSamples;
  while (samples / 2 < k1) samples *= 2;
  return samples;
}

namespace {

// In-place iterative radix-2 transform with e^{+j...} kernels (no 1/N).
void inverse_fft(std::vector<std::complex<double>>& x) {
  const std::size_t n = x.size();
  // Bit-reversal reordering: j counts with its carry running down from the top bit, so for n = 8
  // it takes 4, 2, 6, 1, 5, 3, 7. This needs n to be a power of two.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    // Swapping only when i < j exchanges each pair once; a second swap would undo it.
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t length = 2; length <= n; length <<= 1) {
    const double angle = 2 * std::numbers::pi / static_cast<double>(length);
    for (std::size_t start = 0; start < n; start += length) {
      for (std::size_t k = 0; k < length / 2; ++k) {
        const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
        const std::complex<double> odd = w * x[start + k + length / 2];
        // The difference is stored first, since the next line overwrites x[start + k].
        x[start + k + length / 2] = x[start + k] - odd;
        x[start + k] += odd;
      }
    }
  }
}

}  // namespace

void real_inverse_fft(const TimeBins& bins, TimeSamples& samples) {
  const std::vector<double> h = real_inverse_fft(std::vector(bins.begin(), bins.end()));
  std::copy(h.begin(), h.end(), samples.begin());
}

std::vector<double> real_inverse_fft(const std::vector<std::complex<double>>& bins) {
  // Re(X e^{j theta}) = (X e^{j theta} + conj(X) e^{-j theta}) / 2: a
  // Hermitian spectrum of N bins whose transform is real.
  const std::size_t half = bins.size() - 1;
  const std::size_t n = 2 * half;
  std::vector<std::complex<double>> x(n);
  // Bins 0 and half are their own mirror images, so they enter once, as half their real part.
  // There must be at least two bins.
  x[0] = bins[0].real() / 2;
  x[half] = bins[half].real() / 2;
  for (std::size_t b = 1; b < half; ++b) {
    x[b] = bins[b] / 2.0;
    x[n - b] = std::conj(bins[b]) / 2.0;
  }
  inverse_fft(x);
  std::vector<double> samples(n);
  for (std::size_t m = 0; m < n; ++m) samples[m] = x[m].real();
  return samples;
}

double shown_time(int m, double period) { return shown_time(m, period, kTimeSamples); }

double shown_time(int m, double period, int samples) {
  const double t = m * period / samples;
  // With T = 8, sample 192 stays at 3, while sample 193 moves to about -4.98, which time_pixel_x
  // then leaves out.
  return t > 3 * period / 8 ? t - period : t;
}

std::optional<int> time_pixel_x(double t, double period) {
  // Half a period spans 370 pixels from -T/8 at x = 250, so t = 0 falls on 343.
  const int x = 250 + static_cast<int>(std::lround((t + period / 8) * 370 / (period / 2)));
  if (x < 250 || x > 617) return std::nullopt;
  return x;
}

std::optional<int> time_pixel_y(double h, double sr) {
  // One pixel's worth of h is tolerated beyond either edge; h = -sr gives y = 460 and h = sr gives
  // 245.
  const double pixel = 2 * sr / 215;
  if (h < -sr - pixel || h > sr + pixel) return std::nullopt;
  return 460 - static_cast<int>(std::lround((h + sr) * 215 / (2 * sr)));
}

}  // namespace mivo
