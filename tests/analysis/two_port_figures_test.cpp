// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/two_port_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

#include "../support/dense_matrix.h"

namespace mivo {

namespace {

using test_support::inverse;
using test_support::Matrix;
using test_support::product;

constexpr double kPi = std::numbers::pi;
const double kKT0 = kBoltzmann * kNoiseT0;

Cx polar_deg(double magnitude, double degrees) {
  return std::polar(magnitude, degrees * kPi / 180);
}

PortMatrix port_matrix(const Matrix& m) {
  PortMatrix out(static_cast<int>(m.size()));
  for (std::size_t i = 0; i < m.size(); ++i) {
    for (std::size_t j = 0; j < m.size(); ++j) out(int(i), int(j)) = m[i][j];
  }
  return out;
}

PortMatrix two_port_matrix(const TwoPortS& s) {
  return port_matrix({{s.s11, s.s12}, {s.s21, s.s22}});
}

NoisyNetwork thermal(const PortMatrix& s, double temperature_k = kNoiseT0) {
  return {s, passive_noise_correlation(s, temperature_k)};
}

double largest_difference(const PortMatrix& a, const PortMatrix& b) {
  double most = a.size() == b.size() ? 0 : INFINITY;
  for (int i = 0; i < a.size() && i < b.size(); ++i) {
    for (int j = 0; j < a.size() && j < b.size(); ++j)
      most = std::max(most, std::abs(a(i, j) - b(i, j)));
  }
  return most;
}

// S of a reciprocal passive n-port from an impedance matrix z (normalised to
// z0) with a positive definite real part: S = (z - I)(z + I)^-1.
PortMatrix s_of_z(Matrix z) {
  Matrix minus = z;
  Matrix plus = z;
  for (std::size_t i = 0; i < z.size(); ++i) {
    minus[i][i] -= 1.0;
    plus[i][i] += 1.0;
  }
  return port_matrix(product(minus, inverse(plus)));
}

// ---- Group delay ----------------------------------------------------------

TEST(GroupDelay, IdealLineHasItsTransitTimeEverywhere) {
  // S21 = exp(-j w l / v) has the phase -w l / v: the delay is l / v exactly,
  // also on an uneven grid and across many whole turns of phase.
  const double length = 0.1;
  const double v = 2e8;
  std::vector<double> f;
  std::vector<Cx> s21;
  for (double x = 1e6; x < 3e9; x += 7e6 + 0.31 * std::fmod(x, 5.3e7)) {
    f.push_back(x);
    s21.push_back(std::polar(1.0, -2 * kPi * x * length / v));
  }
  ASSERT_GT(f.size(), 50u);
  const GroupDelay d = group_delay(f, s21);
  ASSERT_EQ(d.seconds.size(), f.size());
  for (std::size_t i = 0; i < f.size(); ++i) {
    EXPECT_NEAR(d.seconds[i], length / v, 1e-9 * length / v) << f[i];
    EXPECT_FALSE(d.step_too_coarse[i]) << f[i];
  }
}

TEST(GroupDelay, RcLowPassMatchesItsAnalyticDerivative) {
  // H = 1 / (1 + j w RC): phase -atan(w RC), delay RC / (1 + (w RC)^2).
  // Central differences err by h^2 phase''' / 6 and the one-sided ends by
  // h^2 phase''' / 3: at most 2 h^2 / 3 relative, h being w RC's step;
  // 7e-6 at 10 MHz.
  const double rc = 50 * 1e-12;
  for (const double step : {5e6, 10e6}) {
    std::vector<double> f;
    std::vector<Cx> h;
    for (double x = 0; x <= 20e9; x += step) {
      f.push_back(x);
      h.push_back(1.0 / Cx(1, 2 * kPi * x * rc));
    }
    const GroupDelay d = group_delay(f, h);
    for (std::size_t i = 0; i < f.size(); ++i) {
      const double w = 2 * kPi * f[i];
      const double expected = rc / (1 + w * rc * w * rc);
      EXPECT_NEAR(d.seconds[i], expected, 1e-5 * expected) << "step " << step << " f " << f[i];
    }
  }
}

TEST(GroupDelay, CoarseStepsAreFlaggedAndDegenerateInputs) {
  // 1 ns of delay moves the phase 216 degrees per 600 MHz: beyond 90, the
  // unwrapping cannot tell the turns apart; 100 MHz moves it 36 degrees.
  const double tau = 1e-9;
  const std::vector<double> f = {1e9, 1.1e9, 1.2e9, 1.8e9, 1.9e9};
  std::vector<Cx> s;
  for (double x : f) s.push_back(std::polar(1.0, -2 * kPi * x * tau));
  const GroupDelay d = group_delay(f, s);
  const std::vector<bool> expected = {false, false, true, true, false};
  EXPECT_EQ(d.step_too_coarse, expected);
  EXPECT_NEAR(d.seconds[0], tau, 1e-9 * tau);  // its own neighbours are fine steps

  EXPECT_TRUE(group_delay({1e9, 2e9}, {1}).seconds.empty());  // lengths differ
  EXPECT_TRUE(std::isnan(group_delay({1e9}, {1}).seconds.at(0)));
  // Two points: one slope for both.
  const GroupDelay two = group_delay({1e9, 1.1e9}, {1, std::polar(1.0, -0.2 * kPi)});
  EXPECT_NEAR(two.seconds[0], 1e-9, 1e-18);
  EXPECT_NEAR(two.seconds[1], 1e-9, 1e-18);
}

// ---- Stability ------------------------------------------------------------

// Rollett's factor in its original immittance form, K = (2 Re z11 Re z22 -
// Re z12 z21) / |z12 z21|: the same number from Z instead of S.
double k_from_z(const Matrix& z) {
  return (2 * z[0][0].real() * z[1][1].real() - (z[0][1] * z[1][0]).real()) /
         std::abs(z[0][1] * z[1][0]);
}

// mu is 1 / the largest |Gout| over all passive sources (Edwards & Sinsky's
// geometric meaning); searched on |Gs| = 1, where a bilinear map has it.
double mu_by_search(Cx s11, Cx s12, Cx s21, Cx s22) {
  double largest = 0;
  double best_angle = 0;
  const int n = 4096;
  const auto gout = [&](double angle) {
    const Cx gs = std::polar(1.0, angle);
    return std::abs(s22 + s12 * s21 * gs / (1.0 - s11 * gs));
  };
  for (int i = 0; i < n; ++i) {
    const double angle = 2 * kPi * i / n;
    if (gout(angle) > largest) {
      largest = gout(angle);
      best_angle = angle;
    }
  }
  double lo = best_angle - 2 * kPi / n;
  double hi = best_angle + 2 * kPi / n;
  for (int i = 0; i < 100; ++i) {
    const double a = lo + (hi - lo) / 3;
    const double b = hi - (hi - lo) / 3;
    if (gout(a) < gout(b)) {
      lo = a;
    } else {
      hi = b;
    }
  }
  return 1 / gout((lo + hi) / 2);
}

struct PublishedRow {
  double f;
  TwoPortS s;
};

// The S rows of a version 1 two-port file in MA format, read here on their
// own; the noise rows (frequency falling) end them.
std::vector<PublishedRow> read_ma_two_port(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<PublishedRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('!'));
    std::istringstream words(line);
    double v[9];
    int count = 0;
    while (count < 9 && words >> v[count]) ++count;
    if (count == 0) continue;
    if (count != 9 || (!rows.empty() && v[0] <= rows.back().f)) break;
    rows.push_back({v[0],
                    {polar_deg(v[1], v[2]), polar_deg(v[5], v[6]), polar_deg(v[3], v[4]),
                     polar_deg(v[7], v[8])}});
  }
  return rows;
}

TEST(Stability, PublishedTransistorAgainstIndependentForms) {
  const std::filesystem::path root =
      std::filesystem::path(MIVO_SOURCE_DIR) / ".." / "shared" / "touchstone";
  if (!std::filesystem::exists(root))
    GTEST_SKIP() << "skipped: the real-world Touchstone files are read from " << root
                 << ", beside the project and not in it; a clone without that folder has none";
  // The ATF-36163 (potentially unstable at low frequencies) and the
  // two-port example of the Touchstone standard.
  int stable_rows = 0;
  int unstable_rows = 0;
  for (const char* name : {"f361632c.s2p", "ex_18.s2p"}) {
    const std::vector<PublishedRow> rows = read_ma_two_port(root / name);
    ASSERT_GE(rows.size(), 2u) << name;
    for (const PublishedRow& row : rows) {
      const TwoPortS& s = row.s;
      Matrix one_minus = {{1.0 - s.s11, -s.s12}, {-s.s21, 1.0 - s.s22}};
      Matrix one_plus = {{1.0 + s.s11, s.s12}, {s.s21, 1.0 + s.s22}};
      const Matrix z = product(one_plus, inverse(one_minus));
      // det S = det(z - I) / det(z + I).
      const Cx det_minus = (z[0][0] - 1.0) * (z[1][1] - 1.0) - z[0][1] * z[1][0];
      const Cx det_plus = (z[0][0] + 1.0) * (z[1][1] + 1.0) - z[0][1] * z[1][0];
      const StabilityFigures figures = stability_figures(s);
      const std::string where = std::string(name) + " at " + std::to_string(row.f);
      EXPECT_NEAR(figures.k, k_from_z(z), 1e-9 * std::abs(figures.k)) << where;
      EXPECT_NEAR(figures.delta_magnitude, std::abs(det_minus / det_plus), 1e-12) << where;
      EXPECT_NEAR(figures.mu, mu_by_search(s.s11, s.s12, s.s21, s.s22), 1e-9) << where;
      // mu' is mu of the two-port turned round.
      EXPECT_NEAR(figures.mu_prime, mu_by_search(s.s22, s.s21, s.s12, s.s11), 1e-9) << where;
      // The two tests agree (they are equivalent); the rows are far from the border.
      EXPECT_EQ(figures.mu > 1, figures.k > 1 && figures.delta_magnitude < 1) << where;
      EXPECT_EQ(figures.mu_prime > 1, figures.mu > 1) << where;
      (unconditionally_stable(figures) ? stable_rows : unstable_rows)++;
    }
  }
  // The ATF-36163 is potentially unstable up to 10 GHz (mu 0.97 there) and
  // unconditionally stable from 11 GHz (mu 1.11): both verdicts occur.
  EXPECT_GT(stable_rows, 0);
  EXPECT_GT(unstable_rows, 0);
}

TEST(Stability, PassiveNetworksSitOnOrInsideTheBorder) {
  // A lossless reciprocal two-port (purely reactive symmetric z: S is
  // unitary) has K = |Delta| = mu = 1: the border itself. Any loss makes it
  // strictly unconditionally stable.
  const PortMatrix lossless = s_of_z({{Cx(0, -0.8), Cx(0, -1.7)}, {Cx(0, -1.7), Cx(0, 0.3)}});
  const StabilityFigures border = stability_figures(two_port_of(lossless));
  EXPECT_NEAR(border.k, 1, 1e-12);
  EXPECT_NEAR(border.delta_magnitude, 1, 1e-12);
  EXPECT_NEAR(border.mu, 1, 1e-12);
  EXPECT_NEAR(border.mu_prime, 1, 1e-12);

  struct Case {
    const char* name;
    Matrix z;
  };
  const Case cases[] = {
      {"lossy line", {{Cx(0.05, -0.8), Cx(0.02, -1.7)}, {Cx(0.02, -1.7), Cx(0.05, -0.8)}}},
      {"shunt 1000 z0, series 0.7 z0", {{Cx(1e3, 0), Cx(1e3, 0)}, {Cx(1e3, 0), Cx(1e3 + 0.7, 0)}}},
      {"resistive tee", {{Cx(0.6, 0.2), Cx(0.4, 0)}, {Cx(0.4, 0), Cx(0.9, -0.3)}}},
  };
  for (const Case& c : cases) {
    const StabilityFigures figures = stability_figures(two_port_of(s_of_z(c.z)));
    EXPECT_TRUE(unconditionally_stable(figures)) << c.name << " mu " << figures.mu;
    EXPECT_GT(figures.k, 1) << c.name;
  }
  // A unilateral amplifier with |S11| > 1 is unstable however large K's
  // missing denominator makes it.
  const TwoPortS negative_resistance{1.2, 0, 3, 0.3};
  EXPECT_FALSE(unconditionally_stable(stability_figures(negative_resistance)));
  EXPECT_TRUE(unconditionally_stable(stability_figures({0.5, 0, 3, 0.3})));
}

// ---- Noise ----------------------------------------------------------------

TEST(Noise, PassiveTwoPortsHaveTheReciprocalOfTheirAvailableGain) {
  // At T0 a passive two-port's noise factor is 1 / its available gain; a
  // matched one's is its loss, so a 3 dB attenuator has 3 dB. At another
  // temperature F = 1 + (L - 1) T / T0 (matched).
  struct Case {
    const char* name;
    PortMatrix s;
    double temperature;
    Cx gamma_s;
  };
  const auto matched = [](double loss_db, double degrees) {
    const Cx t = polar_deg(std::pow(10.0, -loss_db / 20), -degrees);
    return two_port_matrix({0, t, t, 0});
  };
  const Case cases[] = {
      {"3 dB attenuator", matched(3, 0), kNoiseT0, 0},
      {"0.5 dB line", matched(0.5, 123), kNoiseT0, 0},
      {"6 dB line", matched(6, 40), kNoiseT0, 0},
      {"20 dB line", matched(20, 300), kNoiseT0, 0},
      {"3 dB attenuator at 77 K", matched(3, 0), 77, 0},
      {"resistive tee 1, 2, 1 z0", s_of_z({{3, 2}, {2, 3}}), kNoiseT0, 0},
      {"resistive tee, mismatched source", s_of_z({{Cx(0.6, 0.2), 0.4}, {0.4, Cx(0.9, -0.3)}}),
       kNoiseT0, polar_deg(0.4, 70)},
      {"6 dB line, mismatched source", matched(6, 40), kNoiseT0, polar_deg(0.5, -30)},
  };
  for (const Case& c : cases) {
    const TwoPortS s = two_port_of(c.s);
    const Cx gout = s.s22 + s.s12 * s.s21 * c.gamma_s / (1.0 - s.s11 * c.gamma_s);
    const double available_gain = std::norm(s.s21) * (1 - std::norm(c.gamma_s)) /
                                  (std::norm(1.0 - s.s11 * c.gamma_s) * (1 - std::norm(gout)));
    const double expected = 1 + (1 / available_gain - 1) * c.temperature / kNoiseT0;
    EXPECT_NEAR(noise_factor(thermal(c.s, c.temperature), c.gamma_s), expected, 1e-12) << c.name;
  }
  EXPECT_NEAR(noise_figure_db(noise_factor(thermal(matched(3, 0)))), 3, 1e-12);
  EXPECT_NEAR(noise_figure_db(noise_factor(thermal(matched(20, 300)))), 20, 1e-11);
}

// The ATF-36163 at 4 GHz as its data sheet gives it: S and the noise row
// (0.62 dB, 0.664 at 56.567 degrees, rn 0.260).
const TwoPortS kAtfS{polar_deg(0.851, -85.411), polar_deg(0.083, 24.376), polar_deg(4.680, 95.434),
                     polar_deg(0.373, -68.236)};
const NoiseParameters kAtfNoise{4, 0.62, polar_deg(0.664, 56.567), 0.260};

TEST(Noise, CorrelationFromNoiseParametersGivesTheirNoiseFigureAtAnySource) {
  // The noise factor from the waves (S, C) and the one from the four noise
  // parameters are two routes to the same number: the correlation matrix is
  // right when they agree for every source, and F is Fmin at Gopt.
  const NoisyNetwork device{two_port_matrix(kAtfS), two_port_noise_correlation(kAtfS, kAtfNoise)};
  EXPECT_NEAR(noise_factor(kAtfNoise, kAtfNoise.gamma_opt), noise_factor_of_db(0.62), 1e-15);
  EXPECT_NEAR(noise_factor(device, kAtfNoise.gamma_opt), noise_factor_of_db(0.62), 1e-12);
  const Cx sources[] = {0, polar_deg(0.3, 10), polar_deg(0.9, -150), polar_deg(0.664, 56.567),
                        Cx(-0.5, 0.1)};
  for (const Cx gs : sources) {
    const double by_parameters = noise_factor(kAtfNoise, gs);
    EXPECT_NEAR(noise_factor(device, gs), by_parameters, 1e-12 * by_parameters) << gs;
    EXPECT_GE(by_parameters, noise_factor_of_db(0.62)) << gs;
  }
  // A correlation matrix is Hermitian with real, positive noise powers.
  const PortMatrix& c = device.noise;
  EXPECT_EQ(c(0, 1), std::conj(c(1, 0)));
  EXPECT_GT(c(0, 0).real(), 0);
  EXPECT_GT(c(1, 1).real(), 0);
  EXPECT_LE(std::norm(c(0, 1)), c(0, 0).real() * c(1, 1).real());
}

TEST(Noise, NoiseParametersComeBackFromTheirCorrelationMatrix) {
  // The inverse of two_port_noise_correlation: whatever S, the four noise
  // parameters that built C come back from (S, C).
  struct Case {
    const char* name;
    TwoPortS s;
    NoiseParameters noise;
  };
  const Case cases[] = {
      {"ATF-36163 at 4 GHz", kAtfS, kAtfNoise},
      {"Gopt = 0, matched", {0, 0, 3, 0}, {0, 2, 0, 0.3}},
      {"Gopt near the rim", kAtfS, {0, 0.3, polar_deg(0.97, -170), 0.05}},
      {"an inverting stage with loss",
       {Cx(0.2, -0.1), 0.01, -0.5, 0.4},
       {0, 6, Cx(-0.2, 0.3), 1.5}},
  };
  for (const Case& c : cases) {
    const NoisyNetwork network{two_port_matrix(c.s), two_port_noise_correlation(c.s, c.noise)};
    const std::optional<NoiseParameters> back = noise_parameters_of(network);
    ASSERT_TRUE(back) << c.name;
    EXPECT_NEAR(back->fmin_db, c.noise.fmin_db, 1e-9) << c.name;
    EXPECT_NEAR(std::abs(back->gamma_opt - c.noise.gamma_opt), 0, 1e-9) << c.name;
    EXPECT_NEAR(back->rn_normalised, c.noise.rn_normalised, 1e-9) << c.name;
  }
  // A matched 3 dB pad at T0 (Bosma): Fmin is its loss at Gopt = 0, and the
  // parameters give the waves' F at any other source too (Rothe & Dahlke).
  const double a = std::pow(10.0, -3.0 / 20);
  const NoisyNetwork pad = thermal(two_port_matrix({0, a, a, 0}));
  const std::optional<NoiseParameters> passive = noise_parameters_of(pad);
  ASSERT_TRUE(passive);
  EXPECT_NEAR(passive->fmin_db, 3, 1e-12);
  EXPECT_NEAR(std::abs(passive->gamma_opt), 0, 1e-12);
  for (const Cx gs : {polar_deg(0.5, 40), polar_deg(0.9, -120)}) {
    EXPECT_NEAR(noise_factor(*passive, gs), noise_factor(pad, gs), 1e-12) << gs;
  }
  // No signal path, no figure; a lossless network adds nothing.
  EXPECT_FALSE(noise_parameters_of(thermal(two_port_matrix({0.5, 0, 0, 0.5}))));
  EXPECT_FALSE(noise_parameters_of(thermal(PortMatrix::identity(3))));
  const std::optional<NoiseParameters> lossless =
      noise_parameters_of(thermal(two_port_matrix({0, 1, 1, 0})));
  ASSERT_TRUE(lossless);
  EXPECT_NEAR(lossless->fmin_db, 0, 1e-15);
  EXPECT_EQ(lossless->rn_normalised, 0);
}

NoisyNetwork amplifier(double gain_db, double nf_db, Cx gamma_opt, double rn) {
  const TwoPortS s{0, 0, std::pow(10.0, gain_db / 20), 0};
  return {two_port_matrix(s), two_port_noise_correlation(s, {0, nf_db, gamma_opt, rn})};
}

TEST(Noise, CascadesFollowFriis) {
  // 1 dB of loss before a 10 dB stage of 2 dB: F = F1 + (F2 - 1) / G1 with
  // F1 = 1 / G1 = 10^0.1 (all matched).
  const NoisyNetwork pad =
      thermal(two_port_matrix({0, std::pow(10.0, -0.05), std::pow(10.0, -0.05), 0}));
  const NoisyNetwork stage = amplifier(10, 2, 0, 0.2);
  const NoisyNetwork chain = connect_networks(pad, 1, stage, 0);
  ASSERT_EQ(chain.s.size(), 2);
  const double g1 = std::pow(10.0, -0.1);
  const double friis = 1 / g1 + (noise_factor_of_db(2) - 1) / g1;
  EXPECT_NEAR(noise_factor(chain), friis, 1e-12);
  EXPECT_NEAR(std::abs(chain.s(1, 0)), std::pow(10.0, 0.45), 1e-12);  // 9 dB through

  // Mismatched: the second stage sees the first one's output reflection as
  // its source, and the first stage counts with its available gain.
  const PortMatrix tee = s_of_z({{Cx(0.6, 0.2), 0.4}, {0.4, Cx(0.9, -0.3)}});
  const TwoPortS first = two_port_of(tee);
  const NoiseParameters second_noise{0, 1.2, polar_deg(0.5, 40), 0.3};
  const TwoPortS second_s{polar_deg(0.6, -60), polar_deg(0.05, 30), polar_deg(3, 100),
                          polar_deg(0.4, -20)};
  const NoisyNetwork second{two_port_matrix(second_s),
                            two_port_noise_correlation(second_s, second_noise)};
  const double ga1 = std::norm(first.s21) / (1 - std::norm(first.s22));
  const double expected = 1 / ga1 + (noise_factor(second_noise, first.s22) - 1) / ga1;
  EXPECT_NEAR(noise_factor(connect_networks(thermal(tee), 1, second, 0)), expected, 1e-12);
}

TEST(Noise, JoinsKeepThermalEquilibriumAndDoNotDependOnTheirOrder) {
  // Passive networks at one temperature joined in any way form a passive
  // network at that temperature: its noise must be k T (I - S S^H) of the
  // joined S (Bosma). A loop (two ports of one network) exercises the
  // general join where S_kl is not zero.
  const double t = 400;
  const NoisyNetwork a = thermal(s_of_z({{Cx(1.2, 0.3), Cx(0.5, -0.2), Cx(0.3, 0.1)},
                                         {Cx(0.5, -0.2), Cx(0.9, 0.7), Cx(0.2, 0)},
                                         {Cx(0.3, 0.1), Cx(0.2, 0), Cx(0.7, -0.4)}}),
                                 t);
  const NoisyNetwork b =
      thermal(s_of_z({{Cx(0.4, 1.1), Cx(0.3, 0.2)}, {Cx(0.3, 0.2), Cx(0.8, -0.6)}}), t);
  // a's ports 1 and 2 both to b, in two orders: a1-b0 then the loop a2-b1,
  // or a2-b1 then the loop a1-b0. Either leaves a's port 0 alone.
  const NoisyNetwork first = connect_ports(connect_networks(a, 1, b, 0), 1, 2);
  const NoisyNetwork second = connect_ports(connect_networks(a, 2, b, 1), 1, 2);
  ASSERT_EQ(first.s.size(), 1);
  EXPECT_LT(largest_difference(first.s, second.s), 1e-14);
  EXPECT_LT(largest_difference(first.noise, second.noise), 1e-14 * kBoltzmann * t);
  EXPECT_LT(largest_difference(first.noise, passive_noise_correlation(first.s, t)),
            1e-13 * kBoltzmann * t);

  // With an amplifier (not reciprocal, S12 != S21) in the loop: a's port 0
  // sees Gamma = S00 + S0x B (I - Sxx B)^-1 Sx0, x = {1, 2}, b's waves
  // being the ones a's ports 1 and 2 receive.
  const TwoPortS amp{polar_deg(0.6, -60), polar_deg(0.05, 30), polar_deg(3, 100),
                     polar_deg(0.4, -20)};
  const NoisyNetwork active{two_port_matrix(amp), two_port_noise_correlation(amp, kAtfNoise)};
  const NoisyNetwork loop_one = connect_ports(connect_networks(a, 1, active, 0), 1, 2);
  const NoisyNetwork loop_two = connect_ports(connect_networks(a, 2, active, 1), 1, 2);
  const Matrix sxx = {{a.s(1, 1), a.s(1, 2)}, {a.s(2, 1), a.s(2, 2)}};
  const Matrix bm = {{amp.s11, amp.s12}, {amp.s21, amp.s22}};
  Matrix inner = product(sxx, bm);
  for (std::size_t i = 0; i < 2; ++i) {
    for (std::size_t j = 0; j < 2; ++j) inner[i][j] = (i == j ? 1.0 : 0.0) - inner[i][j];
  }
  const Matrix m = product(bm, inverse(inner));  // 2 x 2; times the column S10, S20
  const Cx gamma = a.s(0, 0) + a.s(0, 1) * (m[0][0] * a.s(1, 0) + m[0][1] * a.s(2, 0)) +
                   a.s(0, 2) * (m[1][0] * a.s(1, 0) + m[1][1] * a.s(2, 0));
  EXPECT_LT(std::abs(loop_one.s(0, 0) - gamma), 1e-13);
  EXPECT_LT(std::abs(loop_two.s(0, 0) - gamma), 1e-13);
  EXPECT_LT(largest_difference(loop_one.noise, loop_two.noise),
            1e-12 * loop_one.noise(0, 0).real());

  // A cascade of two-ports against the textbook cascade formulas.
  const NoisyNetwork chain = connect_networks(b, 1, a, 0);  // ports: b0, a1, a2
  const NoisyNetwork closed = connect_ports(chain, 1, 2);   // a's ports 1, 2 joined
  ASSERT_EQ(chain.s.size(), 3);
  EXPECT_LT(largest_difference(chain.noise, passive_noise_correlation(chain.s, t)),
            1e-13 * kBoltzmann * t);
  EXPECT_LT(largest_difference(closed.noise, passive_noise_correlation(closed.s, t)),
            1e-13 * kBoltzmann * t);
  const TwoPortS sb = two_port_of(b.s);
  const TwoPortS sa{a.s(0, 0), a.s(0, 1), a.s(1, 0), a.s(1, 1)};
  const Cx loop = 1.0 - sb.s22 * sa.s11;
  EXPECT_LT(std::abs(chain.s(0, 0) - (sb.s11 + sb.s12 * sb.s21 * sa.s11 / loop)), 1e-14);
  EXPECT_LT(std::abs(chain.s(1, 0) - sb.s21 * sa.s21 / loop), 1e-14);
  EXPECT_LT(std::abs(chain.s(0, 1) - sb.s12 * sa.s12 / loop), 1e-14);

  // Ports out of range or joined to themselves give an empty network.
  EXPECT_EQ(connect_ports(a, 1, 1).s.size(), 0);
  EXPECT_EQ(connect_networks(a, 3, b, 0).s.size(), 0);
}

TEST(Noise, InterpolationOverFrequency) {
  const std::vector<NoiseParameters> rows = {
      {2, 0.5, Cx(0.8, 0.4), 0.4}, {4, 0.7, Cx(0.4, 0.6), 0.2}, {8, 1.5, Cx(-0.2, 0.4), 0.3}};
  struct Case {
    double f;
    bool present;
    NoiseParameters expected;  // each field on the straight line between its rows
  };
  const Case cases[] = {
      {1.99, false, {}},
      {2, true, rows[0]},
      {3, true, {3, 0.6, Cx(0.6, 0.5), 0.3}},
      {4, true, rows[1]},
      {7, true, {7, 1.3, Cx(-0.05, 0.45), 0.275}},
      {8, true, rows[2]},
      {8.01, false, {}},
  };
  for (const Case& c : cases) {
    const std::optional<NoiseParameters> got = interpolate_noise(rows, c.f);
    ASSERT_EQ(got.has_value(), c.present) << c.f;
    if (!got) continue;
    EXPECT_DOUBLE_EQ(got->frequency, c.f);
    EXPECT_NEAR(got->fmin_db, c.expected.fmin_db, 1e-15) << c.f;
    EXPECT_LT(std::abs(got->gamma_opt - c.expected.gamma_opt), 1e-15) << c.f;
    EXPECT_NEAR(got->rn_normalised, c.expected.rn_normalised, 1e-15) << c.f;
  }
  // One row holds at its own frequency only; no rows, nowhere.
  EXPECT_TRUE(interpolate_noise({rows[1]}, 4).has_value());
  EXPECT_FALSE(interpolate_noise({rows[1]}, 4.5).has_value());
  EXPECT_FALSE(interpolate_noise({}, 4).has_value());
}

}  // namespace

}  // namespace mivo
