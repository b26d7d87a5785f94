// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/time_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace mivo {
namespace {

using cd = std::complex<double>;

TimeSamples transform(const std::vector<cd>& s, int k0, int k1, bool step) {
  TimeBins bins;
  fill_spectrum(s, k0, k1, step, bins);
  TimeSamples h;
  real_inverse_fft(bins, h);
  return h;
}

TEST(TimeTransform, EqualsTheDirectSum) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-1, 1);
  TimeBins bins;
  for (cd& b : bins) b = {value(random), value(random)};
  TimeSamples h;
  real_inverse_fft(bins, h);
  for (int m = 0; m < kTimeSamples; ++m) {
    double direct = bins[0].real() / 2 + bins[256].real() / 2 * (m % 2 == 0 ? 1 : -1);
    for (int b = 1; b < 256; ++b) {
      direct += (bins[static_cast<std::size_t>(b)] *
                 std::polar(1.0, 2 * std::numbers::pi * b * m / kTimeSamples))
                    .real();
    }
    EXPECT_NEAR(h[static_cast<std::size_t>(m)], direct, 1e-9 * std::max(1.0, std::abs(direct)))
        << "m " << m;
  }
}

TEST(TimeTransform, ThroughConnectionImpulseIsOneAtTimeZero) {
  const int k0 = 0, k1 = 100;
  const TimeSamples h = transform(std::vector<cd>(k1 - k0 + 1, 1.0), k0, k1, false);
  EXPECT_NEAR(h[0], 1.0, 1e-12);
  // The window's main lobe: gone within a few samples either side.
  for (int m = 12; m < kTimeSamples - 12; ++m)
    EXPECT_LT(std::abs(h[static_cast<std::size_t>(m)]), 0.02);
}

TEST(TimeTransform, ThroughConnectionStepIsASquareWave) {
  const int k0 = 1, k1 = 150;
  const TimeSamples h = transform(std::vector<cd>(k1 - k0 + 1, 1.0), k0, k1, true);
  // A quarter period after t = 0 the windowed series is normalised to 1.
  EXPECT_NEAR(h[kTimeSamples / 4], 1.0, 1e-12);
  for (int m = 20; m < 236; ++m) EXPECT_NEAR(h[static_cast<std::size_t>(m)], 1.0, 0.05) << m;
  for (int m = 276; m < 492; ++m) EXPECT_NEAR(h[static_cast<std::size_t>(m)], -1.0, 0.05) << m;
}

TEST(TimeTransform, MatchedLoadGivesNothing) {
  for (bool step : {false, true}) {
    const TimeSamples h = transform(std::vector<cd>(51, 0.0), 0, 50, step);
    for (double sample : h) EXPECT_EQ(sample, 0.0);
  }
}

TEST(TimeTransform, DelayMovesTheImpulse) {
  // S_b = e^{-j 2 pi b D / 512} is a delay of D samples.
  const int k1 = 200, delay = 37;
  std::vector<cd> s;
  for (int b = 0; b <= k1; ++b)
    s.push_back(std::polar(1.0, -2 * std::numbers::pi * b * delay / 512));
  const TimeSamples h = transform(s, 0, k1, false);
  const auto peak = std::max_element(h.begin(), h.end());
  EXPECT_EQ(peak - h.begin(), delay);
  EXPECT_NEAR(*peak, 1.0, 1e-12);
}

TEST(TimeTransform, AcceptsTheTopHarmonic) {
  const TimeSamples h = transform(std::vector<cd>(257, 1.0), 0, kMaxHarmonic, false);
  // The Nyquist bin enters the samples with half its weight, so the through
  // connection falls short of 1 by W_256 / 2 of the sum: about 1.5e-7.
  EXPECT_NEAR(h[0], 1.0, 1e-6);
}

TEST(TimeTransform, TimeAxisRunsFromMinusAnEighthToThreeEighths) {
  const double period = 10e-9;  // fd = 1 GHz, fd/df = 10
  EXPECT_DOUBLE_EQ(shown_time(0, period), 0);
  EXPECT_DOUBLE_EQ(shown_time(192, period), 3.75e-9);
  EXPECT_DOUBLE_EQ(shown_time(193, period), 193 * period / 512 - period);
  EXPECT_EQ(time_pixel_x(-1.25e-9, period), 250);
  EXPECT_EQ(time_pixel_x(3.7e-9, period), 250 + 366);
  EXPECT_EQ(time_pixel_x(3.75e-9, period), std::nullopt);  // x = 620, beyond the frame
  EXPECT_EQ(time_pixel_x(0, period), 250 + 93);
  EXPECT_EQ(time_pixel_y(0, 1), 460 - 108);
  EXPECT_EQ(time_pixel_y(1, 1), 245);
  EXPECT_EQ(time_pixel_y(-1, 1), 460);
  EXPECT_EQ(time_pixel_y(1.02, 1), std::nullopt);
}

}  // namespace
}  // namespace mivo

namespace mivo {
namespace {

// The same harmonics over twice the samples: the same trigonometric sum
// sampled twice as often, so every second sample is the 512-sample one, and
// the times there are the same numbers.
TEST(TimeTransform, MoreSamplesOfTheSameHarmonicsAgreeAtTheSharedTimes) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> value(-1, 1);
  const int k0 = 1, k1 = 200;
  std::vector<cd> s(k1 - k0 + 1);
  for (cd& x : s) x = {value(random), value(random)};
  for (const bool step : {false, true}) {
    TimeBins bins;
    fill_spectrum(s, k0, k1, step, bins);
    TimeSamples h;
    real_inverse_fft(bins, h);
    const std::vector<double> fine = real_inverse_fft(spectrum_bins(s, k0, k1, step, 1024));
    ASSERT_EQ(fine.size(), 1024u);
    for (int m = 0; m < kTimeSamples; ++m) {
      EXPECT_NEAR(fine[static_cast<std::size_t>(2 * m)], h[static_cast<std::size_t>(m)], 1e-12)
          << m;
      EXPECT_EQ(shown_time(2 * m, 10.0, 1024), shown_time(m, 10.0)) << m;
    }
  }
  struct Case {
    int k1;
    int samples;
  };
  // N/2 harmonics fit N samples; 512 is the least.
  for (const Case c : {Case{1, 512}, Case{256, 512}, Case{257, 1024}, Case{512, 1024},
                       Case{513, 2048}, Case{10000, 32768}}) {
    EXPECT_EQ(time_samples_for(c.k1), c.samples) << c.k1;
  }
}

}  // namespace
}  // namespace mivo
