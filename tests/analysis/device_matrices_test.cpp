// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/device_matrices.h"

#include <gtest/gtest.h>

#include <vector>

#include "../support/dense_matrix.h"

namespace mivo {

namespace {

using C = std::complex<double>;
using Dense = test_support::Matrix;
using test_support::inverse;
using test_support::product;

// (I - M)(I + M)^-1, computed apart.
Dense cayley(const Dense& m) {
  const std::size_t n = m.size();
  Dense minus = m;
  Dense plus = m;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      minus[i][j] = (i == j ? 1.0 : 0.0) - m[i][j];
      plus[i][j] = (i == j ? 1.0 : 0.0) + m[i][j];
    }
  }
  return product(minus, inverse(plus));
}

WorkMatrix work_of(const Dense& m) {
  WorkMatrix w{};
  for (std::size_t i = 0; i < m.size(); ++i) {
    for (std::size_t j = 0; j < m.size(); ++j) w[i][j] = m[i][j];
  }
  return w;
}

Dense dense_of(const WorkMatrix& w, int n) {
  Dense m(static_cast<std::size_t>(n), std::vector<C>(static_cast<std::size_t>(n)));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j)
      m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = w[i][j];
  }
  return m;
}

const Dense kPassive = {{C(0.3, -0.2), C(0.05, 0.1), C(0.1, 0)},
                        {C(0.6, 0.3), C(-0.2, 0.25), C(0, 0.1)},
                        {C(0.1, -0.1), C(0.02, 0), C(0.4, 0.1)}};

TEST(DeviceMatrices, InvertMatchesAnIndependentInverse) {
  const Dense a = {{C(2, 1), C(0, 0), C(1, -1), C(0.5, 0)},
                   {C(0, 0), C(0, 0), C(3, 0), C(1, 1)},  // a zero pivot to be exchanged
                   {C(1, 0), C(4, -2), C(0, 0), C(0, 0)},
                   {C(0, 1), C(1, 0), C(0, 0), C(2, 2)}};
  WorkMatrix w = work_of(a);
  EXPECT_EQ(invert(w, 4), 0);
  const Dense expected = inverse(a);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_LT(std::abs(w[i][j] - expected[i][j]), 1e-14) << i << j;
  }
}

TEST(DeviceMatrices, SToYIsItsOwnInverse) {
  WorkMatrix w = work_of(kPassive);
  s_to_y(w, 3);
  const Dense y = cayley(kPassive);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_LT(std::abs(w[i][j] - y[i][j]), 1e-14);
  }
  s_to_y(w, 3);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_LT(std::abs(w[i][j] - kPassive[i][j]), 1e-14);
  }
}

// Both ports matched: Y = I, the grounded terminal's row and column make
// every sum zero, and after the exchange the former ground is terminal 2.
TEST(DeviceMatrices, IndefOfAMatchedTwoPort) {
  WorkMatrix w{};
  EXPECT_EQ(indef_convert(w, 2), 0);
  const Dense extended = {{1, 0, -1}, {0, 1, -1}, {-1, -1, 2}};
  Dense s = cayley(extended);
  // Exchange terminals 2 and 3.
  std::swap(s[1], s[2]);
  for (auto& row : s) std::swap(row[1], row[2]);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_LT(std::abs(w[i][j] - s[i][j]), 1e-14) << i << j;
  }
}

// A three-port built from known admittances: its extended admittance
// matrix has zero row and column sums and holds the original in its corner,
// and the four-port stays passive.
TEST(DeviceMatrices, IndefOfAThreePortFromKnownAdmittances) {
  const Dense y = {{C(1.2, 0.3), C(-0.4, 0.1), C(-0.2, 0)},
                   {C(0.8, -0.5), C(0.9, 0.2), C(-0.3, 0.1)},
                   {C(-0.1, 0), C(-0.25, 0), C(0.7, -0.1)}};
  WorkMatrix w = work_of(cayley(y));
  EXPECT_EQ(indef_convert(w, 3), 0);
  const Dense extended = cayley(dense_of(w, 4));  // back to admittances
  for (int i = 0; i < 4; ++i) {
    C row = 0;
    C column = 0;
    for (int j = 0; j < 4; ++j) {
      row += extended[i][j];
      column += extended[j][i];
    }
    EXPECT_LT(std::abs(row), 1e-12) << i;
    EXPECT_LT(std::abs(column), 1e-12) << i;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) EXPECT_LT(std::abs(extended[i][j] - y[i][j]), 1e-12);
  }

  WorkMatrix passive = work_of(kPassive);
  indef_convert(passive, 3);
  for (int j = 0; j < 4; ++j) {
    double power = 0;
    for (int i = 0; i < 4; ++i) power += std::norm(passive[i][j]);
    EXPECT_LE(power, 1.0 + 1e-12) << "column " << j;
  }
}

// Grounding the new terminal 2 (a short, reflection -1) gives the measured
// two-port back: S_ab + S_a2 (-1) S_2b / (1 + S_22) for a, b in {1, 3}.
TEST(DeviceMatrices, IndefTwoPortWithItsGroundShortedIsTheDevice) {
  const Dense s = {{C(0.552, 0.1), C(0.141, -0.05)}, {C(3.29, -2.1), C(0.187, 0.3)}};
  WorkMatrix w = work_of(s);
  EXPECT_EQ(indef_convert(w, 2), 0);
  const int port[2] = {0, 2};
  for (int a = 0; a < 2; ++a) {
    for (int b = 0; b < 2; ++b) {
      const int i = port[a];
      const int j = port[b];
      const C grounded = w[i][j] - w[i][1] * w[1][j] / (1.0 + w[1][1]);
      EXPECT_LT(std::abs(grounded - s[a][b]), 1e-13) << "S" << a + 1 << b + 1;
    }
  }
}

// I + S = 0: every row of the matrix to invert is zero. Each gives the
// warning and a finite result is still produced.
TEST(DeviceMatrices, SingularIndefStillGivesAMatrix) {
  WorkMatrix w{};
  w[0][0] = -1;
  w[1][1] = -1;
  EXPECT_EQ(indef_convert(w, 2), 2);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::isfinite(std::abs(w[i][j])));
  }
}

TEST(DeviceMatrices, RenormaliseOnePort) {
  // A 50-ohm load against 75 ohms, seen against 50: matched.
  WorkMatrix w{};
  w[0][0] = (50.0 - 75) / (50 + 75);
  std::array<double, kMaxDeviceTerminals> ref{};
  ref[0] = 75;
  renormalise(w, 1, ref, 50);
  EXPECT_LT(std::abs(w[0][0]), 1e-15);
  // An ideal open stays an open.
  w[0][0] = 1;
  renormalise(w, 1, ref, 50);
  EXPECT_LT(std::abs(w[0][0] - 1.0), 1e-15);
}

TEST(DeviceMatrices, PointMatricesInterpolateRealAndImaginaryParts) {
  // A one-port at 1 and 2 GHz: S = 1 and S = j.
  const std::vector<double> f = {1, 2};
  const std::vector<C> m = {C(1, 0), C(0, 1)};
  PointMatrixList out;
  build_point_matrices(out, 1, f, m, {0.5, 1, 1.5, 2, 2.5});
  ASSERT_EQ(out.points.size(), 5u);
  EXPECT_FALSE(out.points[0].present);  // below the data
  EXPECT_FALSE(out.points[4].present);  // above
  ASSERT_TRUE(out.points[2].present);
  // The mean of the parts, not of magnitude and angle (which would give |S| = 1).
  EXPECT_EQ(out.values[out.points[2].offset], C(0.5, 0.5));
  EXPECT_EQ(out.values[out.points[1].offset], C(1, 0));
  EXPECT_EQ(out.values[out.points[3].offset], C(0, 1));

  // No frequencies: the one matrix everywhere.
  build_point_matrices(out, 1, {}, {C(0.3, 0)}, {0.1, 100});
  EXPECT_TRUE(out.points[0].present && out.points[1].present);
  EXPECT_EQ(out.values[out.points[1].offset], C(0.3, 0));

  // A single data frequency: only that frequency.
  build_point_matrices(out, 1, {2}, {C(0.3, 0)}, {1, 2, 3});
  EXPECT_FALSE(out.points[0].present);
  EXPECT_TRUE(out.points[1].present);
  EXPECT_FALSE(out.points[2].present);

  // Several intervals: the bracketing pair is found.
  build_point_matrices(out, 1, {1, 2, 4}, {C(0, 0), C(1, 0), C(3, 0)}, {3});
  EXPECT_EQ(out.values[out.points[0].offset], C(2, 0));
}

}  // namespace

}  // namespace mivo
