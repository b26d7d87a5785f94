// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/discontinuities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "parts/line_models.h"
#include "parts/part_record.h"

namespace mivo {
namespace {

constexpr double kPi = std::numbers::pi;

Board board_of(double er, double h, double mt = 0.035) {
  Board board;
  board.er = er;
  board.h = h;
  board.mt = mt;
  board.sqrt_er = std::sqrt(er);
  return board;
}

// The default board (er 4.8, h 1.6 mm); a 2.9 mm strip on it is close to 50 ohms.
Board fr4() { return board_of(4.8, 1.6); }
constexpr double kW50 = 2.9;

// Largest |(S S^H - I)_ij|.
double unitarity_error(const JunctionMatrix& m) {
  double worst = 0;
  for (int i = 0; i < m.ports; ++i) {
    for (int j = 0; j < m.ports; ++j) {
      Cplx sum = 0;
      for (int k = 0; k < m.ports; ++k) sum += m.at(i, k) * std::conj(m.at(j, k));
      worst = std::max(worst, std::abs(sum - (i == j ? 1.0 : 0.0)));
    }
  }
  return worst;
}

double reciprocity_error(const JunctionMatrix& m) {
  double worst = 0;
  for (int i = 0; i < m.ports; ++i)
    for (int j = 0; j < m.ports; ++j) worst = std::max(worst, std::abs(m.at(i, j) - m.at(j, i)));
  return worst;
}

// Largest distance from the ideal N-way node: S_ii = 2/N - 1, S_ij = 2/N.
double distance_from_ideal_node(const JunctionMatrix& m) {
  const double n = m.ports;
  double worst = 0;
  for (int i = 0; i < m.ports; ++i)
    for (int j = 0; j < m.ports; ++j)
      worst = std::max(worst, std::abs(m.at(i, j) - (2 / n - (i == j ? 1.0 : 0.0))));
  return worst;
}

// ---------------------------------------------------------------------------
// The network builders

TEST(DiscontinuityNetworks, BareStarIsTheIdealNode) {
  // An ideal 3-way node: -1/3 on the diagonal, 2/3 off it; the 2-way node is a through.
  const std::vector<ChainMatrix> arms(4);
  for (std::size_t n = 1; n <= 4; ++n) {
    const JunctionMatrix m = star_network_s(std::span(arms.data(), n), 0, 50);
    EXPECT_EQ(m.ports, static_cast<int>(n));
    EXPECT_LT(distance_from_ideal_node(m), 1e-15) << n << " arms";
  }
  const JunctionMatrix tee = star_network_s(std::span(arms.data(), 3), 0, 50);
  EXPECT_NEAR(tee.at(0, 0).real(), -1.0 / 3, 1e-15);
  EXPECT_NEAR(tee.at(2, 1).real(), 2.0 / 3, 1e-15);
}

TEST(DiscontinuityNetworks, LineInItsOwnImpedanceOnlyDelaysAndItsNegativeUndoesIt) {
  const double z = 37, eeff = 3.3, length = 7.5, f = 3e9;
  const double theta = 2 * kPi * f * std::sqrt(eeff) * length / 299792458e3;
  const std::array<ChainMatrix, 2> matched{line_chain(z, eeff, length, f), ChainMatrix{}};
  const JunctionMatrix m = star_network_s(matched, 0, z);
  EXPECT_LT(std::abs(m.at(0, 0)), 1e-14);
  EXPECT_LT(std::abs(m.at(1, 0) - std::polar(1.0, -theta)), 1e-14);

  const ChainMatrix there_and_back =
      chain_product(line_chain(z, eeff, length, f), line_chain(z, eeff, -length, f));
  EXPECT_LT(std::abs(there_and_back.a - 1.0) + std::abs(there_and_back.b) +
                std::abs(there_and_back.c) + std::abs(there_and_back.d - 1.0),
            1e-14);
}

TEST(DiscontinuityNetworks, StripValuesAreThoseOfMivosLines) {
  // The arms of a node must match the "!" lines drawn into it, or the node
  // itself would reflect: same impedance and permittivity at every frequency.
  Board board = fr4();
  board.wavelength_fd = 300;
  for (double w : {0.4, kW50, 9.0}) {
    for (double f : {0.0, 1e9, 12e9, 40e9, 200e9}) {
      ModelState models;
      PartRecord part;
      part.width = w;
      part.line_length = 10;
      setup_ms_line(models, board, part);
      ms_line_at(models, board, part, f);
      const double eeff = std::pow(part.wavelengths * board.wavelength_fd / part.line_length, 2);
      const StripValues strip = microstrip_at(board, w, f);
      EXPECT_NEAR(strip.z0, part.z_value, 1e-12 * part.z_value) << w << " mm at " << f;
      EXPECT_NEAR(strip.eeff, eeff, 1e-12 * eeff) << w << " mm at " << f;
    }
  }
}

TEST(DiscontinuityNetworks, TransformerArmsGiveTheTeeCoreOfTheQucsPapers) {
  // Transformers n_a, n_b in arms 1 and 2 and a shunt B at the centre have the
  // closed-form S of the Qucs technical papers' tee (with x = jB Z0):
  // S11 = (1 - na^2 (x + 1/nb^2 + 1)) / (1 + na^2 (x + 1/nb^2 + 1)),
  // S13 = 2 na / (na^2 (1/nb^2 + x + 1) + 1), S12 = 2 / (na nb (x + 1) + na/nb + nb/na).
  const double na = 0.83, nb = 0.91, b = 0.0123, z0 = 50;
  const std::array<ChainMatrix, 3> arms{ChainMatrix{1 / na, 0, 0, na},
                                        ChainMatrix{1 / nb, 0, 0, nb}, ChainMatrix{}};
  const JunctionMatrix m = star_network_s(arms, Cplx(0, b), z0);
  const Cplx x(0, b * z0);
  const Cplx k = na * na * (x + 1 / (nb * nb) + 1.0);
  EXPECT_LT(std::abs(m.at(0, 0) - (1.0 - k) / (1.0 + k)), 1e-14);
  EXPECT_LT(std::abs(m.at(0, 2) - 2 * na / (k + 1.0)), 1e-14);
  EXPECT_LT(std::abs(m.at(0, 1) - 2.0 / (na * nb * (x + 1.0) + na / nb + nb / na)), 1e-14);
  const Cplx k3 = 1 / (na * na) + 1 / (nb * nb) + x;
  EXPECT_LT(std::abs(m.at(2, 2) - (1.0 - k3) / (1.0 + k3)), 1e-14);
}

TEST(DiscontinuityNetworks, EveryModelIsLosslessAndReciprocal) {
  // Every equivalent circuit is reactive, so S S^H = I and S = S^T at any
  // frequency and reference, in range or not.
  const Board board = fr4();
  const Board alumina = board_of(9.9, 0.635, 0.005);
  struct Case {
    std::string name;
    std::function<JunctionMatrix(double f, double z_ref)> network;
  };
  const std::vector<Case> cases{
      {"open end", [&](double f, double z) { return open_end_s(open_end(board, kW50, f), f, z); }},
      {"step 2.9/1.0",
       [&](double f, double z) { return width_step_s(width_step(board, kW50, 1.0, f), f, z); }},
      {"step 0.5/2.9",
       [&](double f, double z) { return width_step_s(width_step(board, 0.5, kW50, f), f, z); }},
      {"square bend",
       [&](double f, double z) { return bend_s(square_bend(board, kW50, f), f, z); }},
      {"mitred bend",
       [&](double f, double z) { return bend_s(mitred_bend(board, kW50, f), f, z); }},
      {"tee 2.9/2.9/1.0",
       [&](double f, double z) {
         return tee_junction_s(tee_junction(board, kW50, kW50, 1.0, f), f, z);
       }},
      {"tee 1.0/4.0/2.9",
       [&](double f, double z) {
         return tee_junction_s(tee_junction(board, 1.0, 4.0, kW50, f), f, z);
       }},
      {"cross 0.6/0.3",
       [&](double f, double z) {
         return cross_junction_s(cross_junction(alumina, 0.6, 0.3), f, z);
       }},
  };
  for (const Case& c : cases) {
    for (double f : {1e6, 2e9, 9e9, 30e9}) {
      for (double z_ref : {50.0, 22.0}) {
        const JunctionMatrix m = c.network(f, z_ref);
        EXPECT_LT(unitarity_error(m), 1e-12) << c.name << " at " << f << " Hz, " << z_ref;
        EXPECT_LT(reciprocity_error(m), 1e-12) << c.name << " at " << f << " Hz, " << z_ref;
      }
    }
  }
}

TEST(DiscontinuityNetworks, JunctionsBecomeTheIdealNodeAsFrequencyFalls) {
  // Every element's reactance vanishes with f, leaving Mivo's own ideal node.
  const Board board = fr4();
  const Board alumina = board_of(9.9, 0.635, 0.005);
  const double f = 1e3;
  EXPECT_LT(distance_from_ideal_node(bend_s(square_bend(board, kW50, f), f, 50)), 1e-6);
  EXPECT_LT(distance_from_ideal_node(bend_s(mitred_bend(board, kW50, f), f, 50)), 1e-6);
  EXPECT_LT(distance_from_ideal_node(width_step_s(width_step(board, kW50, 1, f), f, 50)), 1e-6);
  EXPECT_LT(distance_from_ideal_node(tee_junction_s(tee_junction(board, kW50, 1.5, 0.8, f), f, 50)),
            1e-6);
  EXPECT_LT(distance_from_ideal_node(cross_junction_s(cross_junction(alumina, 0.6, 0.3), f, 50)),
            1e-6);
  EXPECT_LT(std::abs(open_end_s(open_end(board, kW50, f), f, 50).at(0, 0) - 1.0), 1e-6);
}

// ---------------------------------------------------------------------------
// Open end

// Hammerstad and Bekkadal's older open-end fit, an independent check:
// dl/h = 0.412 (eeff + 0.3)(u + 0.264) / ((eeff - 0.258)(u + 0.8)).
double hammerstad_open_end_ratio(double u, double eeff) {
  return 0.412 * (eeff + 0.3) * (u + 0.264) / ((eeff - 0.258) * (u + 0.8));
}

TEST(OpenEnd, ExtensionIsAQuarterToAHalfOfTheHeight) {
  // The familiar size of the end effect: dl/h grows with the width from about
  // 0.2 for narrow strips to about 0.5 for wide ones on low permittivity.
  struct Case {
    double er, u, low, high;
  };
  const Case cases[] = {{2.2, 0.2, 0.2, 0.3},
                        {2.2, 3.0, 0.45, 0.55},
                        {4.8, 1.8, 0.35, 0.45},
                        {9.9, 1.0, 0.28, 0.36},
                        {9.9, 10.0, 0.4, 0.5}};
  for (const Case& c : cases) {
    const OpenEnd end = open_end(board_of(c.er, 1.0, 0.001), c.u, 0);
    EXPECT_TRUE(end.in_range);
    EXPECT_GT(end.extension, c.low) << "er " << c.er << " u " << c.u;
    EXPECT_LT(end.extension, c.high) << "er " << c.er << " u " << c.u;
  }
}

TEST(OpenEnd, ExtensionAgreesWithHammerstadBekkadalWhereTheirFitHolds) {
  // The older fit is within a few per cent for strips near u = 1 and drifts
  // low for wide strips, as Kirschning, Jansen and Koster report.
  struct Case {
    double er, u;
  };
  const Case cases[] = {{2.2, 0.5}, {2.2, 1.0}, {4.8, 0.3}, {4.8, 1.0},
                        {4.8, 1.8}, {9.9, 0.3}, {9.9, 1.0}, {9.9, 3.0}};
  for (const Case& c : cases) {
    const OpenEnd end = open_end(board_of(c.er, 1.0, 0.001), c.u, 0);
    const double ratio = end.extension;
    EXPECT_NEAR(ratio, hammerstad_open_end_ratio(c.u, end.strip.eeff), 0.05 * ratio)
        << "er " << c.er << " u " << c.u;
  }
  const OpenEnd wide = open_end(board_of(4.8, 1.0, 0.001), 10.0, 0);
  EXPECT_LT(hammerstad_open_end_ratio(10.0, wide.strip.eeff), 0.92 * wide.extension);
}

TEST(OpenEnd, CapacitanceHoldsTheChargeOfTheExtensionLine) {
  // Seen from a reference equal to the line's impedance, a line of length dl
  // open at its end reflects with phase -2 beta dl; so must the end capacitance.
  const Board board = fr4();
  const double f = 100e6;
  const OpenEnd end = open_end(board, kW50, f);
  const double beta = 2 * kPi * f * std::sqrt(end.strip.eeff) / 299792458e3;
  const Cplx s11 = open_end_s(end, f, end.strip.z0).at(0, 0);
  // -2 atan(beta dl) against -2 beta dl: equal to the third order.
  const double x = beta * end.extension;
  EXPECT_NEAR(std::arg(s11), -2 * x, x * x * x);
  EXPECT_NEAR(std::abs(s11), 1.0, 1e-15);
}

TEST(OpenEnd, ReportsInputsOutsideTheFit) {
  struct Case {
    double er, h, w, f;
    bool in_range;
  };
  const Case cases[] = {
      {4.8, 1.6, kW50, 1e9, true}, {4.8, 1.6, 0.01, 1e9, false},   {4.8, 1.0, 150, 1e9, false},
      {60, 1.6, kW50, 1e9, false}, {4.8, 1.6, kW50, 200e9, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open_end(board_of(c.er, c.h), c.w, c.f).in_range, c.in_range)
        << "er " << c.er << " h " << c.h << " w " << c.w << " f " << c.f;
  }
}

// ---------------------------------------------------------------------------
// Width step

TEST(WidthStep, VanishesAsTheWidthsBecomeEqual) {
  const Board board = fr4();
  const double f = 5e9;
  double last_reflection = 1;
  for (double ratio : {2.0, 1.5, 1.2, 1.05, 1.01, 1.0}) {
    const WidthStep step = width_step(board, kW50 * ratio, kW50, f);
    const double reflection = std::abs(width_step_s(step, f, 50).at(0, 0));
    EXPECT_GE(step.capacitance, 0) << ratio;
    EXPECT_LT(reflection, last_reflection) << ratio;
    last_reflection = reflection;
  }
  const WidthStep none = width_step(board, kW50, kW50, f);
  EXPECT_EQ(none.capacitance, 0);
  EXPECT_EQ(none.inductance_1 + none.inductance_2, 0);
  EXPECT_LT(distance_from_ideal_node(width_step_s(none, f, 50)), 1e-15);
}

TEST(WidthStep, PortsFollowTheirWidths) {
  // Turning the step round swaps its ports; the narrow side, with the larger
  // inductance per length, takes the larger share of the series inductance.
  const Board board = fr4();
  const double f = 4e9;
  const WidthStep down = width_step(board, 4.0, 1.5, f);
  const WidthStep up = width_step(board, 1.5, 4.0, f);
  EXPECT_LT(down.inductance_1, down.inductance_2);
  EXPECT_DOUBLE_EQ(down.inductance_1, up.inductance_2);
  EXPECT_DOUBLE_EQ(down.capacitance, up.capacitance);
  const JunctionMatrix a = width_step_s(down, f, 50);
  const JunctionMatrix b = width_step_s(up, f, 50);
  EXPECT_LT(std::abs(a.at(0, 0) - b.at(1, 1)), 1e-15);
  EXPECT_LT(std::abs(a.at(1, 0) - b.at(0, 1)), 1e-15);
}

TEST(WidthStep, ReportsInputsOutsideTheFit) {
  struct Case {
    double er, ratio;
    bool in_range;
  };
  const Case cases[] = {
      {4.8, 2.0, true}, {9.6, 3.5, true}, {4.8, 1.2, false}, {4.8, 4.0, false}, {12, 2.0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(width_step(board_of(c.er, 1.6), 1.0 * c.ratio, 1.0, 1e9).in_range, c.in_range)
        << "er " << c.er << " ratio " << c.ratio;
  }
}

// ---------------------------------------------------------------------------
// Bends

TEST(Bends, SquareBendCapacitanceAgreesWithGuptaGarg) {
  // The independent Gupta-Garg fit for u >= 1: C/W = (9.5 er + 1.25) u + 5.2 er + 7 pF/m.
  struct Case {
    double er, u;
  };
  const Case cases[] = {{2.5, 1.0}, {2.5, 4.0}, {4.8, 1.8}, {9.9, 1.0}, {9.9, 2.0}, {9.9, 5.0}};
  for (const Case& c : cases) {
    const Board board = board_of(c.er, 1.0, 0.001);
    const Bend bend = square_bend(board, c.u, 1e9);
    const double gupta = c.u * 1e-3 * ((9.5 * c.er + 1.25) * c.u + 5.2 * c.er + 7.0) * 1e-12;
    EXPECT_NEAR(bend.capacitance, gupta, 0.12 * gupta) << "er " << c.er << " u " << c.u;
  }
}

TEST(Bends, MitreCutsTheReflection) {
  // Mitring removes the excess charge of the outer corner: a 50-ohm bend
  // reflects far less mitred than square.
  const Board board = fr4();
  for (double f : {2e9, 5e9}) {
    const double square = std::abs(bend_s(square_bend(board, kW50, f), f, 50).at(0, 0));
    const double mitred = std::abs(bend_s(mitred_bend(board, kW50, f), f, 50).at(0, 0));
    EXPECT_LT(mitred, 0.5 * square) << f;
  }
}

TEST(Bends, OptimumMitreFallsToFiftyTwoPercentForWideStrips) {
  // Douville and James: m = 0.52 + 0.65 exp(-1.35 u), nearly the whole
  // diagonal for narrow strips and 52 % for wide ones.
  double last = 1;
  for (double u : {0.25, 0.5, 1.0, 2.0, 4.0, 20.0}) {
    const double m = optimum_mitre_fraction(u);
    EXPECT_LT(m, last) << u;
    EXPECT_GT(m, 0.52) << u;
    last = m;
  }
  EXPECT_NEAR(optimum_mitre_fraction(0.25), 0.984, 0.001);
  EXPECT_NEAR(optimum_mitre_fraction(20.0), 0.52, 1e-9);
}

TEST(Bends, ReportInputsOutsideTheFit) {
  struct Case {
    double er, h, w, f;
    bool in_range;
  };
  const Case cases[] = {{4.8, 1.6, kW50, 5e9, true},
                        {4.8, 1.6, 0.2, 1e9, false},
                        {4.8, 1.0, 7.0, 1e9, false},
                        {2.2, 1.6, kW50, 1e9, false},
                        {4.8, 1.6, kW50, 8e9, false}};
  for (const Case& c : cases) {
    const Board board = board_of(c.er, c.h);
    EXPECT_EQ(square_bend(board, c.w, c.f).in_range, c.in_range)
        << c.er << " " << c.w << " " << c.f;
    EXPECT_EQ(mitred_bend(board, c.w, c.f).in_range, c.in_range)
        << c.er << " " << c.w << " " << c.f;
  }
}

// ---------------------------------------------------------------------------
// T-junction

TEST(TeeJunction, SymmetricTeeHasMirrorSymmetricS) {
  const Board board = fr4();
  const double f = 6e9;
  const TeeJunction tee = tee_junction(board, kW50, kW50, 1.2, f);
  EXPECT_DOUBLE_EQ(tee.d_a, tee.d_b);
  EXPECT_DOUBLE_EQ(tee.turns_a, tee.turns_b);
  const JunctionMatrix m = tee_junction_s(tee, f, 50);
  EXPECT_LT(std::abs(m.at(0, 0) - m.at(1, 1)), 1e-14);
  EXPECT_LT(std::abs(m.at(0, 2) - m.at(1, 2)), 1e-14);
  // A reactive junction moves the node away from the ideal one.
  EXPECT_GT(distance_from_ideal_node(m), 0.01);
}

TEST(TeeJunction, ElementsGrowFromTheStaticJunction) {
  // As f -> 0 the ratios go to 1 and the susceptance to 0; both grow with f,
  // the susceptance at first in proportion to it.
  const Board board = fr4();
  const TeeJunction low = tee_junction(board, kW50, kW50, kW50, 1e6);
  const TeeJunction mid = tee_junction(board, kW50, kW50, kW50, 2e6);
  const TeeJunction high = tee_junction(board, kW50, kW50, kW50, 6e9);
  EXPECT_NEAR(low.turns_a, 1.0, 1e-6);
  EXPECT_NEAR(mid.susceptance / low.susceptance, 2.0, 1e-3);
  EXPECT_LT(high.turns_a, 0.99);
  EXPECT_GT(std::abs(high.susceptance), 1000 * std::abs(low.susceptance));
  // The reference planes sit a fraction of the other arm's width off its centre line.
  EXPECT_GT(low.d_a, 0);
  EXPECT_LT(low.d_a, kW50 / 2);
}

TEST(TeeJunction, ReportsFrequenciesAboveTheFirstHigherMode) {
  // f_p = 0.4 Z / h GHz: about 12.5 GHz for 50-ohm arms on 1.6 mm.
  const Board board = fr4();
  EXPECT_TRUE(tee_junction(board, kW50, kW50, kW50, 6e9).in_range);
  EXPECT_FALSE(tee_junction(board, kW50, kW50, kW50, 13e9).in_range);
  // A wide 19-ohm side arm has its first higher mode near 4.7 GHz.
  EXPECT_TRUE(tee_junction(board, 0.3, 0.3, 12.0, 4e9).in_range);
  EXPECT_FALSE(tee_junction(board, 0.3, 0.3, 12.0, 6e9).in_range);
}

// ---------------------------------------------------------------------------
// Cross junction

TEST(CrossJunction, OppositeArmsOfEqualWidthMirrorEachOther) {
  const Board alumina = board_of(9.9, 0.635, 0.005);
  const double f = 8e9;
  const JunctionMatrix m = cross_junction_s(cross_junction(alumina, 0.6, 0.3), f, 50);
  EXPECT_LT(std::abs(m.at(0, 0) - m.at(1, 1)), 1e-15);
  EXPECT_LT(std::abs(m.at(2, 2) - m.at(3, 3)), 1e-15);
  EXPECT_LT(std::abs(m.at(0, 2) - m.at(1, 3)), 1e-15);
  EXPECT_GT(distance_from_ideal_node(m), 0.01);
}

TEST(CrossJunction, EqualArmsGiveEqualInductances) {
  const CrossJunction cross = cross_junction(board_of(9.9, 0.635), 0.635, 0.635);
  EXPECT_DOUBLE_EQ(cross.inductance_1, cross.inductance_2);
  EXPECT_GT(cross.capacitance, 0);
  EXPECT_LT(cross.inductance_3, 0);
}

TEST(CrossJunction, ReportsInputsOutsideTheFit) {
  EXPECT_TRUE(cross_junction(board_of(9.9, 1.0), 1.0, 0.5).in_range);
  EXPECT_FALSE(cross_junction(board_of(4.8, 1.0), 1.0, 0.5).in_range);
  EXPECT_FALSE(cross_junction(board_of(9.9, 1.0), 0.2, 0.5).in_range);
  EXPECT_FALSE(cross_junction(board_of(9.9, 1.0), 1.0, 3.5).in_range);
}

}  // namespace
}  // namespace mivo
