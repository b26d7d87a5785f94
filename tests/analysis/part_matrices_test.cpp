// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/part_matrices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "analysis/stores.h"
#include "network_fixture.h"

namespace mivo {
namespace {

class PartMatrices : public NetworkFixture {
 protected:
  StorageBudget budget;
  Arena store{budget};

  const PartMatrix& build(PartRecord& p, double f) {
    const MatrixPoint point = matrix_point(board, f, store);
    switch (p.type_letter) {
      case 'c': cline_matrix(context, p, point); break;
      case 'l': lumped_matrix(p, point); break;
      case 'x': xformer_matrix(p, point); break;
      case 'a': attenuator_matrix(p, point); break;
      default: line_matrix(context, p, point); break;
    }
    return *p.s_matrix;
  }

  PartRecord line(double zo, double wavelengths, char type = 't') {
    PartRecord p;
    p.type_letter = type;
    p.z_value = zo;
    p.wavelengths = wavelengths;
    p.line_length = 10;
    p.terminal_count = 2;
    return p;
  }
};

void expect_near(cx got, cx want, double tol, const std::string& what) {
  EXPECT_NEAR(got.real(), want.real(), tol) << what;
  EXPECT_NEAR(got.imag(), want.imag(), tol) << what;
}

// A lossless line of Zo = z zd and electrical length nl at f = rho fd.
TEST_F(PartMatrices, LosslessLinesAgainstClosedForms) {
  struct Case {
    double zo, wavelengths, f;
    cx s11, s21;
    const char* why;
  };
  const Case cases[] = {
      {50, 0.25, 1, {0, 0}, {0, -1}, "matched quarter wave: a pure -90 degree delay"},
      {100, 0.25, 1, {0.6, 0}, {0, -0.8}, "z = 2 quarter wave: (z^2-1)/(z^2+1) reflected"},
      {100, 0.25, 0, {0, 0}, {1, 0}, "any line at f = 0 is a through"},
      {20, 0.4, 0, {0, 0}, {1, 0}, "any line at f = 0 is a through"},
      {50, 0.125, 2, {0, 0}, {0, -1}, "an eighth wave at twice fd is a quarter wave"},
      {100, 0.5, 1, {0, 0}, {-1, 0}, "a half wave is transparent with a sign change"},
  };
  for (const Case& c : cases) {
    PartRecord p = line(c.zo, c.wavelengths);
    const PartMatrix& m = build(p, c.f);
    expect_near(to_cx(m.at(1, 1)), c.s11, 1e-15, c.why);
    expect_near(to_cx(m.at(2, 2)), c.s11, 1e-15, c.why);
    expect_near(to_cx(m.at(2, 1)), c.s21, 1e-15, c.why);
    expect_near(to_cx(m.at(1, 2)), c.s21, 1e-15, c.why);
  }
}

// Any lossless line: |S11|^2 + |S21|^2 = 1 and S11 is orthogonal to S21.
TEST_F(PartMatrices, LosslessLineConservesPower) {
  for (double zo : {10.0, 37.0, 50.0, 93.0, 250.0}) {
    for (double f : {0.1, 0.37, 1.0, 1.9, 7.3}) {
      PartRecord p = line(zo, 0.3);
      const PartMatrix& m = build(p, f);
      const cx s11 = to_cx(m.at(1, 1));
      const cx s21 = to_cx(m.at(2, 1));
      EXPECT_NEAR(std::norm(s11) + std::norm(s21), 1, 1e-12) << zo << " " << f;
      EXPECT_NEAR(std::real(s11 * std::conj(s21)), 0, 1e-12) << zo << " " << f;
    }
  }
}

// A matched lossy line only attenuates: |S21| = e^-al; losses scale with f
// (dielectric) and sqrt f (conductor).
TEST_F(PartMatrices, LossyLineAttenuatesByItsNepers) {
  PartRecord p = line(50, 0.25, 'q');
  p.loss_c = 0.01;
  p.loss_d = 0.002;
  for (double f : {0.25, 1.0, 4.0}) {
    const PartMatrix& m = build(p, f);
    const double nepers = (0.002 * f + 0.01 * std::sqrt(f)) * 10;
    EXPECT_NEAR(std::abs(to_cx(m.at(2, 1))), std::exp(-nepers), 1e-14) << f;
    EXPECT_NEAR(std::abs(to_cx(m.at(1, 1))), 0, 1e-15) << f;
  }
}

TEST(LineCore, AttenuationIsCappedAtOneHundredNepers) {
  for (double z : {0.5, 1.0, 2.0}) {
    const LineCore capped = line_core(100, 1.3, z);
    for (double al : {100.0, 150.0, 1e6}) {
      const LineCore c = line_core(al, 1.3, z);
      EXPECT_EQ(c.sinh_gl.re, capped.sinh_gl.re) << al;
      EXPECT_EQ(c.cosh_gl.im, capped.cosh_gl.im) << al;
      EXPECT_EQ(c.inv_d.re, capped.inv_d.re) << al;
      EXPECT_TRUE(std::isfinite(c.inv_d.re) && std::isfinite(c.inv_d.im));
    }
  }
  // A zero denominator (z = 0 at f = 0) gives zero through the guarded reciprocal.
  const LineCore zero = line_core(0, 0, 0);
  EXPECT_EQ(zero.inv_d.re, 0);
  EXPECT_EQ(zero.inv_d.im, 0);
}

TEST_F(PartMatrices, LumpedBothFormsAndTheirDirectCurrentRules) {
  struct Case {
    double form, r, x_plus, x_minus, f;
    cx s11, s21;
    const char* why;
  };
  const Case cases[] = {
      {1, 1, 0, 0, 1, {1.0 / 3, 0}, {2.0 / 3, 0}, "50 ohm series resistor"},
      {1, 1, 0, 0, 0, {1.0 / 3, 0}, {2.0 / 3, 0}, "50 ohm series resistor at f = 0"},
      {1, 1, 0, 0, 5, {1.0 / 3, 0}, {2.0 / 3, 0}, "a resistor does not depend on f"},
      {1, 0, 0, -2, 0, {1, 0}, {0, 0}, "a series capacitor blocks direct current"},
      {1, 0.5, 3, 0, 0, {0.2, 0}, {0.8, 0}, "a series inductor is no impedance at f = 0"},
      {-1, 0, 0, -2, 0, {0, 0}, {1, 0}, "a parallel inductor shorts at f = 0"},
      {-1, 1, 0, 0, 0, {1.0 / 3, 0}, {2.0 / 3, 0}, "conductance 1/zd: S11 = 1/(1 + 2 y)"},
      // z = j(X+ rho + X-/rho) = 0 at rho = 1: the series resonance of L and C.
      {1, 0, 1, -1, 1, {0, 0}, {1, 0}, "series L-C at resonance is a through"},
      // y = j 2 at fd: S11 = 1/(1 + 4j).
      {-1, 0, 2, 0, 1, cx(1, 0) / cx(1, 4), cx(1, 0) - cx(1, 0) / cx(1, 4), "admittance j2"},
      // z = j(1 * 2 - 1/2) at rho = 2: S21 = 1/(1 + j 0.75).
      {1, 0, 1, -1, 2, cx(1, 0) - cx(1, 0) / cx(1, 0.75), cx(1, 0) / cx(1, 0.75), "detuned L-C"},
  };
  for (const Case& c : cases) {
    PartRecord p;
    p.type_letter = 'l';
    p.lumped_form = c.form;
    p.z_value = c.r;
    p.z_value_2 = c.x_plus;
    p.wavelengths = c.x_minus;
    const PartMatrix& m = build(p, c.f);
    expect_near(to_cx(m.at(1, 1)), c.s11, 1e-15, c.why);
    expect_near(to_cx(m.at(2, 2)), c.s11, 1e-15, c.why);
    expect_near(to_cx(m.at(2, 1)), c.s21, 1e-15, c.why);
    expect_near(to_cx(m.at(1, 2)), c.s21, 1e-15, c.why);
  }
}

TEST_F(PartMatrices, TransformerAndAttenuator) {
  struct Case {
    char type;
    double value;
    double s11, s22, s21;
  };
  const Case cases[] = {
      {'x', 1, 0, 0, 1},          {'x', -1, 0, 0, -1},
      {'x', 2, 0.6, -0.6, 0.8},   {'x', -2, 0.6, -0.6, -0.8},
      {'x', 0.5, -0.6, 0.6, 0.8}, {'a', 20, 0, 0, 0.1},
      {'a', 0, 0, 0, 1},          {'a', 6, 0, 0, std::pow(10.0, -0.3)},
  };
  for (const Case& c : cases) {
    PartRecord p;
    p.type_letter = c.type;
    p.z_value = c.value;
    for (double f : {0.0, 1.0, 3.0}) {
      const PartMatrix& m = build(p, f);
      EXPECT_NEAR(m.at(1, 1).re, c.s11, 1e-15) << c.type << c.value;
      EXPECT_NEAR(m.at(2, 2).re, c.s22, 1e-15) << c.type << c.value;
      EXPECT_NEAR(m.at(2, 1).re, c.s21, 1e-15) << c.type << c.value;
      EXPECT_EQ(m.at(1, 2).re, m.at(2, 1).re);
      EXPECT_EQ(m.at(2, 1).im, 0);
    }
  }
}

// Equal mode impedances and lengths: two separate lines, no coupling.
TEST_F(PartMatrices, ClineWithEqualModesIsTwoUncoupledLines) {
  PartRecord p;
  p.type_letter = 'c';
  p.z_value = p.z_value_2 = 70;
  p.wavelengths = p.wavelengths_odd = 0.2;
  p.line_length = 10;
  PartRecord single = line(70, 0.2);
  const PartMatrix s = build(single, 1.3);
  const PartMatrix& m = build(p, 1.3);
  for (auto [i, j] : {std::pair{1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 1}, {4, 2}}) {
    EXPECT_NEAR(std::abs(to_cx(m.at(i, j))), 0, 1e-16) << i << j;
  }
  for (auto [i, j, si, sj] : {std::array{1, 1, 1, 1},
                              {2, 1, 2, 1},
                              {3, 3, 1, 1},
                              {4, 3, 2, 1},
                              {3, 4, 1, 2},
                              {2, 2, 2, 2}}) {
    expect_near(to_cx(m.at(i, j)), to_cx(s.at(si, sj)), 1e-15,
                std::to_string(i) + std::to_string(j));
  }
}

// A quarter-wave coupler with Zoe Zoo = zd^2 is matched, isolates the far end
// of the second line and couples c = (Zoe - Zoo)/(Zoe + Zoo) to terminal 3.
TEST_F(PartMatrices, QuarterWaveCoupledLineCoupler) {
  const double c = std::pow(10.0, -10.0 / 20);  // 10 dB
  PartRecord p;
  p.type_letter = 'c';
  p.z_value = 50 * std::sqrt((1 + c) / (1 - c));
  p.z_value_2 = 50 * std::sqrt((1 - c) / (1 + c));
  p.wavelengths = p.wavelengths_odd = 0.25;
  p.line_length = 10;
  const PartMatrix& m = build(p, 1);
  EXPECT_NEAR(std::abs(to_cx(m.at(1, 1))), 0, 1e-15);
  EXPECT_NEAR(std::abs(to_cx(m.at(4, 1))), 0, 1e-15);
  EXPECT_NEAR(std::abs(to_cx(m.at(3, 1))), c, 1e-15);
  EXPECT_NEAR(std::abs(to_cx(m.at(2, 1))), std::sqrt(1 - c * c), 1e-15);
  for (int i = 1; i <= 4; ++i) {
    double power = 0;
    for (int j = 1; j <= 4; ++j) {
      power += std::norm(to_cx(m.at(j, i)));
      EXPECT_EQ(m.at(i, j).re, m.at(j, i).re);
    }
    EXPECT_NEAR(power, 1, 1e-12) << i;
  }
}

// A "!" tline on microstrip is refreshed for dispersion at each frequency;
// at f = 0 it has its static model values.
TEST_F(PartMatrices, AdvancedLineFollowsDispersion) {
  set_line(0, "t 50" + kO + " 90" + kD + " !");
  read_parts();
  PartRecord& p = part(0);
  ASSERT_TRUE(p.advanced);
  build(p, 0);
  EXPECT_DOUBLE_EQ(p.z_value, p.model.model_z0);
  build(p, 10);
  const double z_at_10 = p.z_value;
  EXPECT_NE(z_at_10, p.model.model_z0);
  // The refresh starts from the static values every time.
  build(p, 3);
  build(p, 10);
  EXPECT_EQ(p.z_value, z_at_10);
}

}  // namespace
}  // namespace mivo
