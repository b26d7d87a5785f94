// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/atan2_without_errno.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace mivo {
namespace {

// The Touchstone angles must not move by a bit: every answer is compared with
// std::atan2's bits, including the signed zeros, infinities, NaNs and the
// results that underflow (where only errno tells the two apart).
TEST(Atan2WithoutErrno, SameBitsAsStdAtan2AtTheEdges) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double tiny = std::numeric_limits<double>::denorm_min();
  constexpr double least = std::numeric_limits<double>::min();
  constexpr double most = std::numeric_limits<double>::max();
  const double values[] = {0.0,  -0.0,  1.0,    -1.0,   0.5,  -2.0, 1e-300, -1e300, tiny, -tiny,
                           least, most, -most, inf,    -inf, nan,  3.0,    1e-20,  0.7071067811865476};
  for (const double y : values) {
    for (const double x : values) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(atan2_without_errno(y, x)),
                std::bit_cast<std::uint64_t>(std::atan2(y, x)))
          << "atan2(" << y << ", " << x << ")";
    }
  }
}

// S values as a sweep writes them: every quadrant and magnitudes from
// -300 dB to unity and beyond.
TEST(Atan2WithoutErrno, SameBitsAsStdAtan2OverRandomSValues) {
  std::mt19937_64 random(20261226);
  std::uniform_real_distribution<double> angle(-3.2, 3.2);
  std::uniform_real_distribution<double> decades(-15, 1);
  int differing = 0;
  for (int k = 0; k < 200000; ++k) {
    const double magnitude = std::pow(10.0, decades(random));
    const double a = angle(random);
    const double re = magnitude * std::cos(a);
    const double im = magnitude * std::sin(a);
    if (std::bit_cast<std::uint64_t>(atan2_without_errno(im, re)) !=
        std::bit_cast<std::uint64_t>(std::atan2(im, re))) {
      ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace mivo
