// SPDX-License-Identifier: GPL-3.0-or-later
// Whole circuits checked against results computed here by other means: the
// ideal couplers' textbook matrices, ABCD cascades and a nodal analysis.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "network_fixture.h"

namespace mivo {
namespace {

constexpr double kPi = std::numbers::pi;

class Physics : public NetworkFixture {
 protected:
  static std::string ohms(double z) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", z);
    return std::string(text) + kO;
  }

  // Sij = Sji for every pair of the ports.
  static void expect_reciprocal(const Table& t, int ports, double tol) {
    for (int i = 1; i <= ports; ++i) {
      for (int j = 1; j <= ports; ++j) {
        EXPECT_NEAR(std::abs(t(i, j) - t(j, i)), 0, tol) << "S" << i << j;
      }
    }
  }
  // For a lossless network every column carries unit power.
  static void expect_lossless(const Table& t, int ports, double tol) {
    for (int j = 1; j <= ports; ++j) {
      double power = 0;
      for (int i = 1; i <= ports; ++i) power += std::norm(t(i, j));
      EXPECT_NEAR(power, 1, tol) << "column " << j;
    }
  }
};

// Branch-line hybrid: quarter-wave arms of zd/sqrt2 (1-2, 3-4) and zd (1-4,
// 2-3). At the centre frequency port 1 splits equally into 2 (-j/sqrt2) and
// 3 (-1/sqrt2), with port 4 isolated and every port matched.
TEST_F(Physics, BranchLineCouplerAtItsCentreFrequency) {
  set_line(0, "t " + ohms(50 / std::sqrt(2.0)) + " 90" + kD);
  set_line(1, "t 50" + kO + " 90" + kD);
  read_parts();
  Net& n1 = node();
  Net& n2 = node();
  Net& n3 = node();
  Net& n4 = node();
  place(0, {&n1, &n2});
  place(0, {&n4, &n3});
  place(1, {&n1, &n4});
  place(1, {&n2, &n3});
  join_port(n1, 1);
  join_port(n2, 2);
  join_port(n3, 3);
  join_port(n4, 4);
  need_all_ports();
  const Table t = analyse(1);
  const double r = 1 / std::sqrt(2.0);
  EXPECT_NEAR(std::abs(t(1, 1)), 0, 1e-9);
  EXPECT_NEAR(std::abs(t(2, 1) - cx(0, -r)), 0, 1e-9);
  EXPECT_NEAR(std::abs(t(3, 1) - cx(-r, 0)), 0, 1e-9);
  EXPECT_NEAR(std::abs(t(4, 1)), 0, 1e-9);
  for (int p = 1; p <= 4; ++p) EXPECT_NEAR(std::abs(t(p, p)), 0, 1e-9) << p;
  expect_reciprocal(t, 4, 1e-12);
  expect_lossless(t, 4, 1e-12);

  // Away from the centre, against the nodal analysis.
  for (double f : {0.6, 0.93, 1.4}) {
    NodalCircuit c(4);
    const cx gl{0, 2 * kPi * 0.25 * f};
    c.line(1, 2, 50 / std::sqrt(2.0), gl);
    c.line(4, 3, 50 / std::sqrt(2.0), gl);
    c.line(1, 4, 50, gl);
    c.line(2, 3, 50, gl);
    c.port_nodes = {1, 2, 3, 4};
    const auto want = c.s_matrix(50);
    const Table got = analyse(f);
    for (int i = 1; i <= 4; ++i) {
      for (int j = 1; j <= 4; ++j) {
        EXPECT_NEAR(
            std::abs(got(i, j) -
                     want[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)]),
            0, 1e-9)
            << f << " S" << i << j;
      }
    }
    expect_lossless(got, 4, 1e-12);
  }
}

// Wilkinson divider: two quarter-wave arms of zd sqrt2 and a 2 zd resistor
// between the outputs. At fd: S21 = S31 = -j/sqrt2, every port matched and
// the outputs isolated.
TEST_F(Physics, WilkinsonDividerAtItsCentreFrequency) {
  set_line(0, "t " + ohms(50 * std::sqrt(2.0)) + " 90" + kD);
  set_line(1, "l 100" + kO);
  read_parts();
  Net& in = node();
  Net& out2 = node();
  Net& out3 = node();
  place(0, {&in, &out2});
  place(0, {&in, &out3});
  place(1, {&out2, &out3});
  join_port(in, 1);
  join_port(out2, 2);
  join_port(out3, 3);
  need_all_ports();
  const Table t = analyse(1);
  const double r = 1 / std::sqrt(2.0);
  EXPECT_NEAR(std::abs(t(2, 1) - cx(0, -r)), 0, 1e-9);
  EXPECT_NEAR(std::abs(t(3, 1) - cx(0, -r)), 0, 1e-9);
  for (auto [i, j] : {std::pair{1, 1}, {2, 2}, {3, 3}, {2, 3}, {3, 2}}) {
    EXPECT_NEAR(std::abs(t(i, j)), 0, 1e-9) << i << j;
  }
  expect_reciprocal(t, 3, 1e-12);

  for (double f : {0.5, 1.25}) {
    NodalCircuit c(3);
    const cx gl{0, 2 * kPi * 0.25 * f};
    c.line(1, 2, 50 * std::sqrt(2.0), gl);
    c.line(1, 3, 50 * std::sqrt(2.0), gl);
    c.admittance(2, 3, 1.0 / 100);
    c.port_nodes = {1, 2, 3};
    const auto want = c.s_matrix(50);
    const Table got = analyse(f);
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) {
        EXPECT_NEAR(
            std::abs(got(i, j) -
                     want[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)]),
            0, 1e-9)
            << f << " S" << i << j;
      }
    }
  }
}

// A series-L, shunt-C, series-L low-pass against its ABCD cascade:
// S21 = 2/(A + B/zd + C zd + D), S11 = (A + B/zd - C zd - D)/(same).
TEST_F(Physics, LumpedLowPassAgainstItsAbcdCascade) {
  set_line(0, "l 8nH");
  set_line(1, "l 6pF");
  read_parts();
  Net& in = node();
  Net& mid = node();
  Net& out = node();
  Net& ground = node(true);
  place(0, {&in, &mid});
  place(1, {&mid, &ground});
  place(0, {&mid, &out});
  join_port(in, 1);
  join_port(out, 2);
  need_all_ports();
  for (double f : {0.05, 0.4, 1.0, 1.3, 2.7}) {
    const double w = 2 * kPi * f * 1e9;
    const cx zl{0, w * 8e-9};
    const cx yc{0, w * 6e-12};
    // [1 Z; 0 1][1 0; Y 1][1 Z; 0 1]
    const cx a = 1.0 + zl * yc;
    const cx b = zl * (2.0 + zl * yc);
    const cx c = yc;
    const cx d = 1.0 + zl * yc;
    const cx den = a + b / 50.0 + c * 50.0 + d;
    const Table t = analyse(f);
    EXPECT_NEAR(std::abs(t(2, 1) - 2.0 / den), 0, 1e-12) << f;
    EXPECT_NEAR(std::abs(t(1, 1) - (a + b / 50.0 - c * 50.0 - d) / den), 0, 1e-12) << f;
    EXPECT_NEAR(std::norm(t(1, 1)) + std::norm(t(2, 1)), 1, 1e-12) << f;
    expect_reciprocal(t, 2, 1e-14);
  }
}

// A lossless mesh of lines, a series L-C, an open and a shorted stub against
// the nodal analysis.
TEST_F(Physics, MeshedCircuitAgainstNodalAnalysis) {
  set_line(0, "t 35" + kO + " 50" + kD);
  set_line(1, "t 80" + kO + " 120" + kD);
  set_line(2, "l 2nH+1.5pF");
  set_line(3, "t 60" + kO + " 90" + kD);
  read_parts();
  Net& n1 = node();
  Net& n2 = node();
  Net& n3 = node();
  Net& n4 = node();
  Net& n5 = node();
  Net& g = node(true);
  place(0, {&n1, &n2});
  place(1, {&n2, &n3});
  place(2, {&n3, &n1});
  place(0, {&n3, &n4});
  place(1, {&n4, &g});   // shorted stub
  place(3, {&n2, &n5});  // open stub
  place(0, {&n4, &n1});
  join_port(n1, 1);
  join_port(n4, 2);
  join_port(n3, 3);
  need_all_ports();
  for (double f : {0.3, 0.8, 1.1, 1.9}) {
    const double w = 2 * kPi * f * 1e9;
    NodalCircuit c(5);
    auto gl = [f](double degrees) { return cx(0, 2 * kPi * degrees / 360 * f); };
    c.line(1, 2, 35, gl(50));
    c.line(2, 3, 80, gl(120));
    c.admittance(3, 1, 1.0 / cx(0, w * 2e-9 - 1 / (w * 1.5e-12)));
    c.line(3, 4, 35, gl(50));
    c.line(4, 0, 80, gl(120));
    c.line(2, 5, 60, gl(90));
    c.line(4, 1, 35, gl(50));
    c.port_nodes = {1, 4, 3};
    const auto want = c.s_matrix(50);
    const Table got = analyse(f);
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) {
        EXPECT_NEAR(
            std::abs(got(i, j) -
                     want[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)]),
            0, 1e-8)
            << f << " S" << i << j;
      }
    }
    expect_reciprocal(got, 3, 1e-12);
    expect_lossless(got, 3, 1e-9);
  }
}

// Driving only some ports gives the same entries as driving all of them.
TEST_F(Physics, PortNeedsDoNotChangeTheComputedEntries) {
  set_line(0, "t 40" + kO + " 70" + kD);
  set_line(1, "x 1.5");
  set_line(2, "a 3dB");
  read_parts();
  Net& n1 = node();
  Net& n2 = node();
  Net& n3 = node();
  Net& n4 = node();
  place(0, {&n1, &n2});
  place(1, {&n2, &n3});
  place(2, {&n3, &n4});
  place(0, {&n4, &n1});
  place(0, {&n2, &n4});
  join_port(n1, 1);
  join_port(n3, 2);
  join_port(n4, 3);
  need_all_ports();
  const Table all = analyse(1.3);
  expect_reciprocal(all, 3, 1e-12);
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      analysis.needs = PortNeeds{};
      analysis.needs.measured[static_cast<std::size_t>(i)] = true;
      analysis.needs.driven[static_cast<std::size_t>(j)] = true;
      const Table one = analyse(1.3);
      EXPECT_NEAR(std::abs(one(i, j) - all(i, j)), 0, 1e-12) << i << j;
    }
  }
}

}  // namespace
}  // namespace mivo
