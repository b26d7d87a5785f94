// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/discontinuities.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "parts/line_models.h"

namespace mivo {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kC0 = 299792458e3;        // mm/s
constexpr double kEtaVacuum = 376.730313;  // ohms
constexpr double kPico = 1e-12;
constexpr double kNano = 1e-9;
constexpr double kMmToM = 1e-3;
// Above this f*h (GHz*mm) the line models hold the limit values.
constexpr double kDispersionLimitGhzMm = 250;

double omega(double f_hz) { return 2 * kPi * f_hz; }
double ghz_mm(const Board& board, double f_hz) { return f_hz * board.h / 1e9; }
bool within(double x, double lo, double hi) { return x >= lo && x <= hi; }

// Inductance per length of a strip (H/mm): Z sqrt(eeff) / c0.
double inductance_per_length(const StripValues& strip) {
  return strip.z0 * std::sqrt(strip.eeff) / kC0;
}

ChainMatrix series_chain(Cplx z) { return {1, z, 0, 1}; }

// A port seen through an ideal transformer: V_port = V_inner / n, I_port = n I_inner.
ChainMatrix transformer_chain(double n) { return {1 / n, 0, 0, n}; }

// T network: series z1, shunt y, series z2.
JunctionMatrix tee_network_s(Cplx z1, Cplx y, Cplx z2, double z_ref) {
  const std::array<ChainMatrix, 2> arms{series_chain(z1), series_chain(z2)};
  return star_network_s(arms, y, z_ref);
}

// jwC in series with jwL, as an admittance that stays finite at f = 0.
Cplx series_lc_admittance(double c, double l, double f_hz) {
  const double w = omega(f_hz);
  return Cplx(0, w * c) / (1 - w * w * l * c);
}

}  // namespace

// ---------------------------------------------------------------------------
// Networks

ChainMatrix line_chain(double z, double eeff, double length, double f_hz) {
  const double theta = omega(f_hz) * std::sqrt(eeff) * length / kC0;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  return {c, Cplx(0, z * s), Cplx(0, s / z), c};
}

ChainMatrix chain_product(const ChainMatrix& x, const ChainMatrix& y) {
  return {x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c,
          x.c * y.b + x.d * y.d};
}

// Port k driven by a_k behind z_ref: the arm's current into the centre is
// (2 sqrt(R) a_k - (A + R C) Vc) / (B + R D); the centre's node equation gives
// Vc, and b_k = a_k - sqrt(R) I_port,k. The result needs no matrix inverse.
JunctionMatrix star_network_s(std::span<const ChainMatrix> arms, Cplx center_admittance,
                              double z_ref) {
  const std::size_t count = std::min<std::size_t>(arms.size(), 4);
  const double r = z_ref;
  std::array<Cplx, 4> den{};
  Cplx g = center_admittance;
  for (std::size_t k = 0; k < count; ++k) {
    den[k] = arms[k].b + r * arms[k].d;
    g += (arms[k].a + r * arms[k].c) / den[k];
  }
  JunctionMatrix m;
  m.ports = static_cast<int>(count);
  for (std::size_t k = 0; k < count; ++k) {
    const ChainMatrix& arm = arms[k];
    const Cplx det = arm.a * arm.d - arm.b * arm.c;
    for (std::size_t j = 0; j < count; ++j) {
      Cplx s = 2 * r * det / (g * den[k] * den[j]);
      if (j == k) s += 1.0 - 2 * r * arm.d / den[k];
      m.s[k * 4 + j] = s;
    }
  }
  return m;
}

StripValues microstrip_at(const Board& board, double w, double f_hz) {
  ModelState models;
  const double eeff0 = microstrip_eeff(models, board, w);
  const double z0 = models.ms_model_z;
  const double sqrt_er = std::sqrt(board.er);
  const double z_inf = 60 * wheeler_log(2 * board.h / w) / sqrt_er;
  const double fn = ghz_mm(board, f_hz);
  if (!(fn > 0)) return {z0, eeff0};
  if (fn > kDispersionLimitGhzMm) return {z_inf, board.er};
  const double u = w / board.h;
  const KjTerms k = kj_terms(models, board, u, f_hz, false);
  const double p = k.p1 * k.p2 * std::pow((0.1844 + k.p3 * k.p4) * fn, 1.5763);
  const float pf = static_cast<float>(p);
  return {blend(static_cast<float>(z_inf), static_cast<float>(z0), pf),
          blend(static_cast<float>(board.er), static_cast<float>(eeff0), pf)};
}

// ---------------------------------------------------------------------------
// Open end

double open_end_extension_ratio(double u, double er, double eeff) {
  const double e81 = std::pow(eeff, 0.81);
  const double u8544 = std::pow(u, 0.8544);
  const double xi1 = 0.434907 * (e81 + 0.26) / (e81 - 0.189) * (u8544 + 0.236) / (u8544 + 0.87);
  const double xi2 = 1 + std::pow(u, 0.371) / (2.358 * er + 1);
  const double xi3 =
      1 + 0.5274 * std::atan(0.084 * std::pow(u, 1.9413 / xi2)) / std::pow(eeff, 0.9236);
  const double xi4 =
      1 + 0.0377 * std::atan(0.067 * std::pow(u, 1.456)) * (6 - 5 * std::exp(0.036 * (1 - er)));
  const double xi5 = 1 - 0.218 * std::exp(-7.5 * u);
  return xi1 * xi3 * xi5 / xi4;
}

OpenEnd open_end(const Board& board, double w, double f_hz) {
  OpenEnd end;
  const double u = w / board.h;
  end.strip = microstrip_at(board, w, f_hz);
  end.extension = board.h * open_end_extension_ratio(u, board.er, end.strip.eeff);
  end.capacitance = end.extension * std::sqrt(end.strip.eeff) / (kC0 * end.strip.z0);
  end.in_range = within(u, 0.01, 100) && within(board.er, 1, 50) &&
                 ghz_mm(board, f_hz) <= kDispersionLimitGhzMm;
  return end;
}

JunctionMatrix open_end_s(const OpenEnd& end, double f_hz, double z_ref) {
  const std::array<ChainMatrix, 1> arm{};
  return star_network_s(arm, Cplx(0, omega(f_hz) * end.capacitance), z_ref);
}

// ---------------------------------------------------------------------------
// Width step

double step_capacitance(double w_wide, double w_narrow, double er) {
  const double lg = std::log10(er);
  // pF/m of sqrt(w1 w2), linear in the width ratio.
  auto per_length = [lg](double ratio) { return (10.1 * lg + 2.33) * ratio - 12.6 * lg - 3.17; };
  const double ratio = w_wide / w_narrow;
  const double c_per_m = ratio >= 1.5 ? per_length(ratio) : per_length(1.5) * (ratio - 1) / 0.5;
  return std::sqrt(w_wide * w_narrow) * kMmToM * c_per_m * kPico;
}

double step_inductance(double w_wide, double w_narrow, double h) {
  const double ratio = w_wide / w_narrow;
  const double l_per_m =
      40.5 * (ratio - 1) - 75 * std::log10(ratio) + 0.2 * (ratio - 1) * (ratio - 1);
  return h * kMmToM * l_per_m * kNano;
}

WidthStep width_step(const Board& board, double w1, double w2, double f_hz) {
  WidthStep step;
  const double wide = std::max(w1, w2);
  const double narrow = std::min(w1, w2);
  step.capacitance = step_capacitance(wide, narrow, board.er);
  const double l_total = step_inductance(wide, narrow, board.h);
  const double lw1 = inductance_per_length(microstrip_at(board, w1, f_hz));
  const double lw2 = inductance_per_length(microstrip_at(board, w2, f_hz));
  step.inductance_1 = l_total * lw1 / (lw1 + lw2);
  step.inductance_2 = l_total * lw2 / (lw1 + lw2);
  const double ratio = wide / narrow;
  step.in_range = board.er <= 10 && within(ratio, 1.5, 3.5);
  return step;
}

JunctionMatrix width_step_s(const WidthStep& step, double f_hz, double z_ref) {
  const double w = omega(f_hz);
  return tee_network_s(Cplx(0, w * step.inductance_1), Cplx(0, w * step.capacitance),
                       Cplx(0, w * step.inductance_2), z_ref);
}

// ---------------------------------------------------------------------------
// Bends

namespace {

bool bend_in_range(const Board& board, double u, double f_hz) {
  return within(u, 0.2, 6) && within(board.er, 2.36, 10.4) && ghz_mm(board, f_hz) <= 12;
}

}  // namespace

Bend square_bend(const Board& board, double w, double f_hz) {
  const double u = w / board.h;
  const double er = board.er;
  Bend bend;
  bend.capacitance = w * kMmToM * ((10.35 * er + 2.5) * u + (2.6 * er + 5.64)) * kPico;
  bend.inductance =
      220 * board.h * kMmToM * (1 - 1.35 * std::exp(-0.18 * std::pow(u, 1.39))) * kNano;
  bend.in_range = bend_in_range(board, u, f_hz);
  return bend;
}

Bend mitred_bend(const Board& board, double w, double f_hz) {
  const double u = w / board.h;
  const double er = board.er;
  Bend bend;
  bend.capacitance = w * kMmToM * ((3.93 * er + 0.62) * u + (7.6 * er + 3.80)) * kPico;
  bend.inductance =
      440 * board.h * kMmToM * (1 - 1.062 * std::exp(-0.177 * std::pow(u, 0.947))) * kNano;
  bend.in_range = bend_in_range(board, u, f_hz);
  return bend;
}

double optimum_mitre_fraction(double u) { return 0.52 + 0.65 * std::exp(-1.35 * u); }

JunctionMatrix bend_s(const Bend& bend, double f_hz, double z_ref) {
  const double w = omega(f_hz);
  const Cplx zl(0, w * bend.inductance);
  return tee_network_s(zl, Cplx(0, w * bend.capacitance), zl, z_ref);
}

// ---------------------------------------------------------------------------
// T-junction

namespace {

// Width of the parallel-plate line of the same impedance and permittivity, mm.
double plate_width(const Board& board, const StripValues& strip) {
  return kEtaVacuum * board.h / (std::sqrt(strip.eeff) * strip.z0);
}

// Cut-off of the first higher-order mode of an arm, Hz.
double mode_cutoff(const Board& board, const StripValues& strip) {
  return 0.4e9 * strip.z0 / board.h;
}

// The transformer ratio is real only while T^2 > 0; beyond, hold it small.
constexpr double kMinTurnsSquared = 0.01;

}  // namespace

TeeJunction tee_junction(const Board& board, double w_a, double w_b, double w_2, double f_hz) {
  TeeJunction tee;
  tee.strip_a = microstrip_at(board, w_a, f_hz);
  tee.strip_b = microstrip_at(board, w_b, f_hz);
  tee.strip_2 = microstrip_at(board, w_2, f_hz);
  const double za = tee.strip_a.z0, zb = tee.strip_b.z0, z2 = tee.strip_2.z0;
  const double da = plate_width(board, tee.strip_a);
  const double db = plate_width(board, tee.strip_b);
  const double d2 = plate_width(board, tee.strip_2);
  const double fpa = mode_cutoff(board, tee.strip_a);
  const double fpb = mode_cutoff(board, tee.strip_b);
  const double fp2 = mode_cutoff(board, tee.strip_2);
  const double fa = f_hz / fpa, fb = f_hz / fpb;

  tee.d_a = 0.055 * d2 * za / z2 * (1 - 2 * za / z2 * fa * fa);
  tee.d_b = 0.055 * d2 * zb / z2 * (1 - 2 * zb / z2 * fb * fb);
  const double r = std::sqrt(za * zb) / z2;
  const double q = f_hz * f_hz / (fpa * fpb);
  tee.d_2 = std::sqrt(da * db) *
            (0.5 - r * (0.05 + 0.7 * std::exp(-1.6 * r) + 0.25 * r * q - 0.17 * std::log(r)));

  const double ta2 =
      1 - kPi * fa * fa * ((za / z2) * (za / z2) / 12 + std::pow(0.5 - tee.d_2 / da, 2));
  const double tb2 =
      1 - kPi * fb * fb * ((zb / z2) * (zb / z2) / 12 + std::pow(0.5 - tee.d_2 / db, 2));
  tee.turns_a = std::sqrt(std::max(ta2, kMinTurnsSquared));
  tee.turns_b = std::sqrt(std::max(tb2, kMinTurnsSquared));

  // sqrt(Da Db / (lambda_a lambda_b)) with lambda = c0 / (sqrt(eeff) f), finite at f = 0.
  const double plate_over_wavelength =
      std::sqrt(da * db) * f_hz * std::pow(tee.strip_a.eeff * tee.strip_b.eeff, 0.25) / kC0;
  const double er = board.er;
  tee.susceptance = 5.5 * plate_over_wavelength * (er + 2) / er / (z2 * tee.turns_a * tee.turns_b) *
                    std::sqrt(std::max(tee.d_a * tee.d_b, 0.0)) / d2 *
                    (1 + 0.9 * std::log(r) + 4.5 * r * q - 4.4 * std::exp(-1.3 * r) -
                     20 * (z2 / kEtaVacuum) * (z2 / kEtaVacuum));

  tee.in_range = f_hz < std::min({fpa, fpb, fp2}) && ta2 >= kMinTurnsSquared &&
                 tb2 >= kMinTurnsSquared && tee.d_a > 0 && tee.d_b > 0;
  return tee;
}

JunctionMatrix tee_junction_s(const TeeJunction& tee, double f_hz, double z_ref) {
  // From the centre-line port back to the reference plane, then the transformer.
  auto arm = [f_hz](const StripValues& strip, double offset) {
    return line_chain(strip.z0, strip.eeff, -offset, f_hz);
  };
  const std::array<ChainMatrix, 3> arms{
      chain_product(arm(tee.strip_a, tee.d_a), transformer_chain(tee.turns_a)),
      chain_product(arm(tee.strip_b, tee.d_b), transformer_chain(tee.turns_b)),
      arm(tee.strip_2, tee.d_2)};
  return star_network_s(arms, Cplx(0, tee.susceptance), z_ref);
}

// ---------------------------------------------------------------------------
// Cross junction

namespace {

// C/w1 in pF/m.
double cross_capacitance_per_length(double u1, double u2) {
  return (std::log10(u1) * (86.6 * u2 - 30.9 * std::sqrt(u2) + 367) + u2 * u2 * u2 + 74 * u2 +
          130) *
             std::pow(u1, -1.0 / 3) -
         60 + 1 / (2 * u2) - 0.375 * u1 * (1 - u2);
}

// L1/h in nH/m for the arm of width ratio u1 crossing one of u2.
double cross_arm_inductance_per_length(double u1, double u2) {
  return ((165.6 * u2 + 31.2 * std::sqrt(u2) - 11.8 * u2 * u2) * u1 - 32 * u2 + 3) *
         std::pow(u1, -1.5);
}

// L3/h in nH/m.
double cross_centre_inductance_per_length(double u1, double u2) {
  return -(337.5 + (1 + 7 / u1) / u2 - 5 * u2 * std::cos(kPi / 2 * (1.5 - u1)));
}

}  // namespace

CrossJunction cross_junction(const Board& board, double w1, double w2) {
  const double h = board.h;
  const double u1 = w1 / h, u2 = w2 / h;
  CrossJunction cross;
  cross.capacitance = w1 * kMmToM * cross_capacitance_per_length(u1, u2) * kPico;
  cross.inductance_1 = h * kMmToM * cross_arm_inductance_per_length(u1, u2) * kNano;
  cross.inductance_2 = h * kMmToM * cross_arm_inductance_per_length(u2, u1) * kNano;
  cross.inductance_3 = h * kMmToM * cross_centre_inductance_per_length(u1, u2) * kNano;
  cross.in_range = std::abs(board.er - 9.9) <= 0.05 && within(u1, 0.3, 3) && within(u2, 0.1, 3);
  return cross;
}

JunctionMatrix cross_junction_s(const CrossJunction& cross, double f_hz, double z_ref) {
  const double w = omega(f_hz);
  const ChainMatrix arm1 = series_chain(Cplx(0, w * cross.inductance_1));
  const ChainMatrix arm2 = series_chain(Cplx(0, w * cross.inductance_2));
  const std::array<ChainMatrix, 4> arms{arm1, arm1, arm2, arm2};
  // L3 is negative as fitted, so the centre branch never resonates.
  return star_network_s(arms, series_lc_admittance(cross.capacitance, cross.inductance_3, f_hz),
                        z_ref);
}

}  // namespace mivo
