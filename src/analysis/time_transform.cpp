// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/time_transform.h"

#include <cmath>
#include <numbers>

namespace mivo {

double time_window(int b, int k1) { return 1 + std::cos(std::numbers::pi * b / (k1 + 1)); }

double time_scale(bool step, int k0, int k1) {
  double sum = 0;
  for (int b = k0; b <= k1; ++b) {
    if (!step) {
      sum += b == 0 ? 1.0 : time_window(b, k1);
    } else if (b % 2 == 1) {
      const double sign = ((b - 1) / 2) % 2 == 0 ? 1.0 : -1.0;
      sum += sign * time_window(b, k1) / b;
    }
  }
  return sum == 0 ? 0 : 1 / sum;
}

void fill_spectrum(std::span<const std::complex<double>> s, int k0, int k1, bool step,
                   TimeBins& bins) {
  bins.fill({});
  const double scale = time_scale(step, k0, k1);
  for (int b = std::max(k0, 0); b <= k1 && b <= kMaxHarmonic; ++b) {
    const std::complex<double> value = s[static_cast<std::size_t>(b - k0)];
    const double weight = scale * time_window(b, k1);
    if (!step) {
      bins[static_cast<std::size_t>(b)] = weight * value;
    } else if (b % 2 == 1) {
      // The odd harmonics of a square wave of period T, integrated.
      bins[static_cast<std::size_t>(b)] = std::complex<double>(0, -weight / b) * value;
    }
  }
}

namespace {

// In-place iterative radix-2 transform with e^{+j...} kernels (no 1/N).
void inverse_fft(std::array<std::complex<double>, kTimeSamples>& x) {
  const std::size_t n = x.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t length = 2; length <= n; length <<= 1) {
    const double angle = 2 * std::numbers::pi / static_cast<double>(length);
    for (std::size_t start = 0; start < n; start += length) {
      for (std::size_t k = 0; k < length / 2; ++k) {
        const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
        const std::complex<double> odd = w * x[start + k + length / 2];
        x[start + k + length / 2] = x[start + k] - odd;
        x[start + k] += odd;
      }
    }
  }
}

}  // namespace

void real_inverse_fft(const TimeBins& bins, TimeSamples& samples) {
  // Re(X e^{j theta}) = (X e^{j theta} + conj(X) e^{-j theta}) / 2: a
  // Hermitian spectrum of 512 bins whose transform is real.
  std::array<std::complex<double>, kTimeSamples> x{};
  x[0] = bins[0].real() / 2;
  x[kMaxHarmonic] = bins[kMaxHarmonic].real() / 2;
  for (int b = 1; b < kMaxHarmonic; ++b) {
    x[static_cast<std::size_t>(b)] = bins[static_cast<std::size_t>(b)] / 2.0;
    x[static_cast<std::size_t>(kTimeSamples - b)] =
        std::conj(bins[static_cast<std::size_t>(b)]) / 2.0;
  }
  inverse_fft(x);
  for (std::size_t m = 0; m < samples.size(); ++m) samples[m] = x[m].real();
}

double shown_time(int m, double period) {
  const double t = m * period / kTimeSamples;
  return t > 3 * period / 8 ? t - period : t;
}

std::optional<int> time_pixel_x(double t, double period) {
  const int x = 250 + static_cast<int>(std::lround((t + period / 8) * 370 / (period / 2)));
  if (x < 250 || x > 617) return std::nullopt;
  return x;
}

std::optional<int> time_pixel_y(double h, double sr) {
  const double pixel = 2 * sr / 215;
  if (h < -sr - pixel || h > sr + pixel) return std::nullopt;
  return 460 - static_cast<int>(std::lround((h + sr) * 215 / (2 * sr)));
}

}  // namespace mivo
