// SPDX-License-Identifier: GPL-3.0-or-later
#include "parts/line_models.h"

#include <cmath>
#include <numbers>

#include "parts/part_record.h"
#include "parts/values.h"

namespace mivo {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr float kPiF = std::numbers::pi_v<float>;
constexpr double kEta0 = 120.0 * kPi;  // free-space impedance of the models
constexpr double kMu0 = 1.25664e-6;    // H/m
constexpr double kLn2 = std::numbers::ln2;

double coth(double x) { return 1.0 / tanh_limited(x); }
double sqr(double x) { return x * x; }

// Microstrip dispersion exponent shared by the single and coupled lines.
constexpr double kKjExponent = 1.5763;

}  // namespace

double design_frequency_hz(const Board& board) {
  return board.fd * prefix_multiplier(board.frequency_prefix);
}

double mode_average_permittivity(double even, double odd) {
  const double root_sum = std::sqrt(even) + std::sqrt(odd);
  return 4.0 * even * odd / (root_sum * root_sum);
}

// ---------------------------------------------------------------------------
// Helpers

double tanh_limited(double x) {
  if (x < -30) return -1.0;
  if (x > 30) return 1.0;
  return std::tanh(x);
}

double artanh_limited(double x) {
  constexpr double kLimit = 0.999999999999999;
  if (x > kLimit) x = kLimit;
  if (x < -kLimit) x = -kLimit;
  return 0.5 * std::log((1 + x) / (1 - x));
}

// Hilberg: with e = exp(pi x) (x > 1) or exp(pi / x) (x <= 1) and
// q = (e - 2)/(e + 2), k = sqrt(1 - q^4) or q^2. Written with E = 1/e so that
// a large exponent neither overflows nor rounds q to 1.
double k_from_ratio(double x) {
  if (!(x > 0)) return 1.0;  // zero impedance: an infinitely wide strip
  if (x > 1) {
    const double e_inv = std::exp(-kPi * x);
    const double one_minus_q = 4 * e_inv / (1 + 2 * e_inv);
    const double q = 1 - one_minus_q;
    return std::sqrt(one_minus_q * (1 + q) * (1 + q * q));
  }
  const double e_inv = std::exp(-kPi / x);
  const double q = (1 - 2 * e_inv) / (1 + 2 * e_inv);
  return q * q;
}

double k_from_ratio_complement(double x) {
  if (!(x > 0)) return 0.0;
  if (x > 1) return 1 - k_from_ratio(x);
  const double e_inv = std::exp(-kPi / x);
  return 8 * e_inv / sqr(1 + 2 * e_inv);  // (1 - q)(1 + q)
}

float blend(float a, float b, float c) { return a - (a - b) / (1.0f + c); }

// ---------------------------------------------------------------------------
// Single microstrip

double ms_z01(double u) {
  const double f = 6 + (2 * kPi - 6) * std::exp(-std::pow(30.666 / u, 0.7528));
  return 60 * std::log(f / u + std::sqrt(1 + sqr(2 / u)));
}

double ms_eeff0(const Board& board, double u) {
  const double er = board.er;
  // (u^4 + (u/52)^2) / (u^4 + 0.432), divided through by u^4 for wide strips
  // so that a very large u cannot overflow.
  const double ratio = u > 1 ? (1 + 1 / (2704 * u * u)) / (1 + 0.432 / (u * u * u * u))
                             : (u * u * u * u + sqr(u / 52)) / (u * u * u * u + 0.432);
  const double a = 1 + std::log(ratio) / 49 + std::log(1 + std::pow(u / 18.1, 3)) / 18.7;
  const double b = 0.564 * std::pow((er - 0.9) / (er + 3), 0.053);
  return (er + 1) / 2 + (er - 1) / 2 * std::pow(1 + 10 / u, -a * b);
}

ThicknessCorrection ms_thickness_correction(const Board& board, double u) {
  const double tn = board.mt / board.h;
  const double coth_term = coth(std::sqrt(6.517 * u));
  const double du1 = tn / kPi * std::log(1 + 4 * std::numbers::e / (tn * coth_term * coth_term));
  const double dur = 0.5 * (1 + 1 / std::cosh(std::sqrt(board.er - 1))) * du1;
  return {u + du1, u + dur};
}

double ms_z(ModelState& models, const Board& board, double u) {
  const double ur = ms_thickness_correction(board, u).ur;
  const double eeff = ms_eeff0(board, ur);
  models.ms_last_eeff = eeff;
  return ms_z01(ur) / std::sqrt(eeff);
}

double microstrip_eeff(ModelState& models, const Board& board, double w) {
  const ThicknessCorrection c = ms_thickness_correction(board, w / board.h);
  const double eeff_r = ms_eeff0(board, c.ur);
  const double z_r = ms_z01(c.ur);
  models.ms_model_z = z_r / std::sqrt(eeff_r);
  return eeff_r * sqr(ms_z01(c.u1) / z_r);
}

double ms_conductor_loss(const Board& board, double w, double z, double eeff) {
  const double h = board.h;
  const double t = board.mt;
  const double u = w / h;
  double b = h;
  double ue = u + 1.25 * t / (kPi * h) * (1 + std::log(2 * h / t));
  if (u < 0.1592) {
    b = 2 * kPi * w;
    ue = u + 1.25 * t / (kPi * h) * (1 + std::log(4 * kPi * w / t));
  }
  const double a = 1 + (1 + 1.25 / kPi * std::log(2 * b / t)) / ue;
  const double k = u < 1 ? (32 - ue * ue) / ((32 + ue * ue) * 2 * kPi * z)
                         : (ue + 0.667 * ue / (ue + 1.444)) * z * eeff / sqr(kEta0);
  return a * k * board.surface_resistance / h;
}

double dielectric_loss(const Board& board, double eeff) {
  const double er = board.er;
  return kPi * er * (eeff - 1) / (std::sqrt(eeff) * (er - 1)) * board.lt *
         design_frequency_hz(board) / 3e11;
}

double stripline_dielectric_loss(const Board& board) {
  return kPi * board.sqrt_er * board.lt / board.wavelength_fd;
}

double roughness(const Board& board, double alpha, double f_hz) {
  if (!(f_hz > 0) || !(board.sr > 0)) return alpha;
  const double skin_depth_um = 1e6 / std::sqrt(kPi * f_hz * kMu0 * board.cd);
  return alpha * (1 + 2 / kPi * std::atan(1.4 * sqr(board.sr / skin_depth_um)));
}

KjTerms kj_terms(ModelState& models, const Board& board, double u, double f_hz, bool short_form) {
  const double fh = f_hz * board.h / 1e10;  // GHz*cm
  const double er = board.er;
  models.kj_fh = fh;
  KjTerms p;
  p.p1 = 0.27488 + (0.6315 + 0.525 / std::pow(1 + 0.157 * fh, 20)) * u -
         0.065683 * std::exp(-8.7513 * u);
  p.p2 = 0.33622 * (1 - std::exp(-0.03442 * er));
  if (!short_form) {
    p.p3 = 0.0363 * std::exp(-4.6 * u) * (1 - std::exp(-std::pow(fh / 3.87, 4.97)));
    p.p4 = 1 + 2.751 * (1 - std::exp(-std::pow(er / 15.916, 8)));
  }
  return p;
}

// ---------------------------------------------------------------------------
// Single stripline

double wheeler_log(double x) {
  const double y = 8 * x / kPi;
  return std::log(1 + 4 * x / kPi * (y + std::sqrt(y * y + 6.27)));
}

namespace {

// Wheeler's effective width W' of a thick strip of width w between ground
// planes b apart (t/b = x); valid for x <= 0.39, used beyond by the loss model.
double wheeler_effective_width(double w, double b, double t) {
  const double x = t / b;
  const double m = 2 / (1 + 2.0 / 3.0 * x / (1 - x));
  const double fringe = std::pow(x / (2 - x), 2) + std::pow(0.0796 * x / (w / b + 1.1 * x), m);
  return (b - t) * (w / (b - t) + x / (kPi * (1 - x)) * (1 - 0.5 * std::log(fringe)));
}

}  // namespace

double sl_z(const Board& board, double w) {
  const double b = board.h;
  const double t = board.mt;
  const double x = t / b;
  // A strip as thick as the spacing touches both ground planes.
  if (!(x < 1)) return 0.0;
  if (x <= 0.39) {
    const double w_eff = wheeler_effective_width(w, b, t);
    return 30 * wheeler_log((b - t) / w_eff) / board.sqrt_er;
  }
  const double y = 1 - x;
  const double fringe = (2 / y) * std::log(1 / y + 1) - (1 / y - 1) * std::log(1 / (y * y) - 1);
  return 94.55 / (board.sqrt_er * (w / (b * y) + fringe / kPi));
}

// ---------------------------------------------------------------------------
// Coupled lines

CoupledStripline cs_pair(const Board& board, double w_over_b, double s_over_b) {
  const double b = board.h;
  const double t = board.mt;
  const double w = w_over_b * b;
  CoupledStripline c;
  c.theta = kPi * s_over_b / 2;
  c.cf = 2 * std::log((2 * b - t) / (b - t));
  if (t > 0) c.cf -= t / b * std::log(t * (2 * b - t) / sqr(b - t));
  c.ae = 1 + std::log(1 + tanh_limited(c.theta)) / kLn2;
  c.ao = 1 + std::log(1 + coth(c.theta)) / kLn2;
  c.ze = 30 * kPi * (b - t) / (board.sqrt_er * (w + b * c.cf * c.ae / (2 * kPi)));
  c.zo = 30 * kPi * (b - t) / (board.sqrt_er * (w + b * c.cf * c.ao / (2 * kPi)));
  return c;
}

CoupledCapacitances cm_capacitances(double u, double g, double er) {
  const double eps_s = (er + 1) / 2 + (er - 1) / 2 / std::sqrt(1 + 10 / u);
  // This model's own constants: 370 and 1.44, not 120 pi and 1.444.
  const double zs = u <= 1 ? 370 * std::log(8 / u + u / 4) / (2 * kPi * std::sqrt(eps_s))
                           : 370 / (std::sqrt(eps_s) * (u + 1.393 + 0.667 * std::log(u + 1.44)));
  const double a = std::exp(-0.1 * std::exp(2.33 - 2.53 * u));
  const double cp = er * u;
  const double cf = 0.5 * (kEta0 * std::sqrt(eps_s) / zs - cp);
  const double cf_gap = cf * std::sqrt(er / eps_s) / (1 + a * tanh_limited(8 * g) / g);

  const double cgd = er / kPi * std::log(coth(kPi * g / 4)) +
                     0.65 * cf * (0.02 * std::sqrt(er) / g + 1 - 1 / (er * er));
  const double k = g / (g + 2 * u);
  double cga = 0;
  if (k * k < 0.5) {
    const double root_kp = std::sqrt(std::sqrt(1 - k * k));
    cga = std::log(2 * (1 + root_kp) / (1 - root_kp)) / kPi;
  } else {
    const double root_k = std::sqrt(k);
    cga = kPi / std::log(2 * (1 + root_k) / (1 - root_k));
  }
  return {cp + cf + cf_gap, cp + cf + cgd + cga};
}

void cm_pair(ModelState& models, const Board& board, double u_in, double g_in, PartRecord& part) {
  // Single-precision working values throughout, as the model was fitted.
  const float h = static_cast<float>(board.h);
  const float t = static_cast<float>(board.mt);
  const float er = static_cast<float>(board.er);
  const float u = static_cast<float>(u_in);
  const float g = static_cast<float>(g_in);
  const float w = u * h;
  const float s = g * h;
  const float lg = std::log(g);

  // Thickness corrections of the even and odd widths.
  const float big_b = u < 0.1592f ? 2 * kPiF * w : h;
  const float dw = t * (1 + std::log(2 * big_b / t)) / kPiF;
  const float dt = t / (er * g);
  const float ue = (w + dw * (1 - 0.5f * std::exp(-0.69f * dw / dt))) / h;
  const float uo = ue + dt / h;
  part.model.u_even = ue;
  part.model.u_odd = uo;
  part.model.gap_ratio = g;

  // Static permittivities.
  const float e0 = static_cast<float>(ms_eeff0(board, u));
  const float v = ue * (20 + g * g) / (10 + g * g) + g * std::exp(-g);
  const float ee0 = static_cast<float>(ms_eeff0(board, v));
  const float d = 0.593f + 0.694f * std::exp(-0.562f * uo);
  const float bo = 0.747f * er / (0.15f + er);
  const float co = bo - (bo - 0.207f) * std::exp(-0.414f * uo);
  const float ao = 0.7287f * (e0 - (er + 1) / 2) * (1 - std::exp(-0.179f * uo));
  const float eo0 = ((er + 1) / 2 + ao - e0) * std::exp(-co * std::pow(g, d)) + e0;

  // ln(g^10 / (1 + (g/c)^10)) without forming g^10.
  auto log_ratio10 = [&](float c) { return 10 * lg - std::log(1 + std::pow(g / c, 10.0f)); };
  const float eta0 = static_cast<float>(kEta0);
  const float root_e0 = std::sqrt(e0);

  // Even mode.
  const float zl = static_cast<float>(ms_z01(ue)) / root_e0;
  const float q1 = 0.8695f * std::pow(ue, 0.194f);
  const float q2 = 1 + 0.7519f * g + 0.189f * std::pow(g, 2.31f);
  const float q3 =
      0.1975f + std::pow(16.6f + std::pow(8.4f / g, 6.0f), -0.387f) + log_ratio10(3.4f) / 241;
  const float eg = std::exp(-g);
  const float q4 = (2 * q1 / q2) / (eg * std::pow(ue, q3) + (2 - eg) * std::pow(ue, -q3));
  const float ze = zl * std::sqrt(e0 / ee0) / (1 - zl * root_e0 * q4 / eta0);

  // Odd mode.
  const float zl_odd = static_cast<float>(ms_z01(uo)) / root_e0;
  const float q5 = 1.794f + 1.14f * std::log(1 + 0.638f / (g + 0.517f * std::pow(g, 2.43f)));
  const float q6 =
      0.2305f + log_ratio10(5.8f) / 281.3f + std::log(1 + 0.598f * std::pow(g, 1.154f)) / 5.1f;
  const float q7 = (10 + 190 * g * g) / (1 + 82.3f * g * g * g);
  const float x = -6.5f - 0.95f * lg - std::pow(g / 0.15f, 5.0f);
  const float q8 = x < -50 ? 0.0f : std::exp(x);
  const float q9 = std::log(q7) * (q8 + 1 / 16.5f);
  const float q10 = q4 - (q5 / q2) * std::exp(q6 * std::log(uo) * std::pow(uo, -q9));
  const float zo = zl_odd * std::sqrt(e0 / eo0) / (1 - zl_odd * root_e0 * q10 / eta0);

  part.z_value = ze;
  part.z_value_2 = zo;
  if (models.pair_synthesis_running) return;

  // Limits at high frequency: a zero-thickness coupled stripline of spacing
  // 2h, doubled, holds the whole field in the substrate.
  const float b = 2 * h;
  const float theta = kPiF * s / (2 * b);
  const float ae = 1 + static_cast<float>(std::log(1 + tanh_limited(theta)) / kLn2);
  const float ao_inf = 1 + static_cast<float>(std::log(1 + coth(theta)) / kLn2);
  const float root_er = std::sqrt(er);
  const float ze_inf = 60 * kPiF * b / ((1.38629436f * b * ae / (2 * kPiF) + w) * root_er);
  const float zo_inf = 60 * kPiF * b / ((1.38629436f * b * ao_inf / (2 * kPiF) + w) * root_er);

  // Conductor loss with the current-distribution factor of the pair.
  const float ki = std::exp(-1.2f * std::pow((ze + zo) / (2 * eta0), 0.7f));
  const float rs = static_cast<float>(board.surface_resistance);
  part.loss_c = rs * ki / (ze * ue * h);
  part.loss_c_odd = rs * ki / (zo * uo * h);
  part.loss_d = dielectric_loss(board, ee0);
  part.loss_d_odd = dielectric_loss(board, eo0);
  part.model.model_z0 = ze;
  part.model.model_z0_odd = zo;
  part.model.model_z_inf = ze_inf;
  part.model.model_z_inf_odd = zo_inf;
  part.model.model_eeff = ee0;
  part.model.model_eeff_odd = eo0;
  part.advanced = true;
}

// ---------------------------------------------------------------------------
// "!" set-up and refresh

void setup_ms_line(ModelState& models, const Board& board, PartRecord& part) {
  const double w = part.width;
  const double eeff0 = microstrip_eeff(models, board, w);
  const double zm = models.ms_model_z;
  part.loss_c = ms_conductor_loss(board, w, zm, eeff0);
  part.loss_d = dielectric_loss(board, eeff0);
  part.z_value = zm;
  part.model.model_z0 = zm;
  part.model.model_z_inf = 60 * wheeler_log(2 * board.h / w) / board.sqrt_er;
  part.model.model_eeff = eeff0;
  part.model.u_even = w / board.h;
  part.wavelengths = std::sqrt(eeff0) * part.line_length / board.wavelength_fd;
  part.advanced = true;
}

// Wheeler's incremental-inductance rule: the conductor loss follows from the
// change of impedance when every metal surface recedes by half a skin depth.
void setup_sl_line(ModelState& /*models*/, const Board& board, PartRecord& part) {
  const double b = board.h;
  const double t = board.mt;
  const double x = t / b;
  const double w_eff = wheeler_effective_width(part.width, b, t);
  const double big_x = (b - t) / w_eff;
  const double y = 8 * big_x / kPi;
  const double a = 1 + 4 * big_x / kPi * (y + std::sqrt(y * y + 6.27));
  const double z = 30 * std::log(a) / board.sqrt_er;
  const double q = std::sqrt(1 + 6.27 / (y * y));
  const double d = 30 * (3.135 / q - (1 + q - 0.303 / q) * y * y) / (a * w_eff);
  const double g = 1 + 2 * w_eff / (b - t) - (3 * x / (2 - x) + std::log(x / (2 - x))) / kPi;
  part.loss_c = -board.surface_resistance * d * g / (kEta0 * z);
  part.z_value = z;
  part.loss_d = stripline_dielectric_loss(board);
  part.advanced = true;
}

void setup_sl_pair(ModelState& /*models*/, const Board& board, PartRecord& part, double w_over_h,
                   double s_over_h) {
  const double b = board.h;
  const double t = board.mt;
  const CoupledStripline c = cs_pair(board, w_over_h, s_over_h);
  const double l = std::log((2 * b - t) / (b - t)) + 0.5 * std::log(t * (2 * b - t) / sqr(b - t));
  const double e = (s_over_h - 1) * c.cf / (2.77259 * std::exp(c.theta));
  const double k = board.surface_resistance * board.sqrt_er / (3600 * kPi * kPi * (b - t));
  const double ge = 1 - c.ae * l / kPi + e / std::cosh(c.theta);
  const double go = 1 - c.ao * l / kPi - e / std::sinh(c.theta);
  part.z_value = c.ze;
  part.z_value_2 = c.zo;
  part.loss_c = (c.ze * board.sqrt_er * ge + 60 * kPi) * k;
  part.loss_c_odd = (c.zo * board.sqrt_er * go + 60 * kPi) * k;
  part.loss_d = part.loss_d_odd = stripline_dielectric_loss(board);
  part.advanced = true;
}

void ms_line_at(ModelState& models, const Board& board, PartRecord& part, double f_hz) {
  const double fh = board.h * f_hz / 1e10;
  const double lambda0 = board.wavelength_fd;
  if (fh > 25) {
    part.z_value = part.model.model_z_inf;
    part.wavelengths = board.sqrt_er * part.line_length / lambda0;
    return;
  }
  if (!(fh > 0)) {
    part.z_value = part.model.model_z0;
    part.wavelengths = std::sqrt(part.model.model_eeff) * part.line_length / lambda0;
    return;
  }
  // The strip the model was set up for; the drawn width may carry the artwork
  // correction or a Manhattan placeholder size.
  const double u = part.model.u_even > 0 ? part.model.u_even : part.width / board.h;
  const KjTerms k = kj_terms(models, board, u, f_hz, false);
  const double p = k.p1 * k.p2 * std::pow((0.1844 + k.p3 * k.p4) * 10 * fh, kKjExponent);
  const float pf = static_cast<float>(p);
  const float eps_f =
      blend(static_cast<float>(board.er), static_cast<float>(part.model.model_eeff), pf);
  part.z_value = blend(static_cast<float>(part.model.model_z_inf),
                       static_cast<float>(part.model.model_z0), pf);
  // Only the blend is single precision; the root and the length are not.
  part.wavelengths = std::sqrt(static_cast<double>(eps_f)) * part.line_length / lambda0;
}

void cm_pair_at(ModelState& models, const Board& board, PartRecord& part, double f_hz) {
  const double fn = f_hz * board.h / 1e9;  // GHz*mm
  const double lambda0 = board.wavelength_fd;
  const double er = board.er;
  const LineModelFields& m = part.model;
  if (fn > 225) {
    part.z_value = m.model_z_inf;
    part.z_value_2 = m.model_z_inf_odd;
    part.wavelengths = part.wavelengths_odd = board.sqrt_er * part.line_length / lambda0;
    return;
  }
  if (fn <= 0.005) {
    part.z_value = m.model_z0;
    part.z_value_2 = m.model_z0_odd;
    part.wavelengths = std::sqrt(m.model_eeff) * part.line_length / lambda0;
    part.wavelengths_odd = std::sqrt(m.model_eeff_odd) * part.line_length / lambda0;
    return;
  }
  const double ue = m.u_even;
  const double uo = m.u_odd;
  const double g = m.gap_ratio;

  // Even mode.
  const KjTerms ke = kj_terms(models, board, ue, f_hz, false);
  const double p5 =
      (0.746 + 0.334 * std::exp(-3.3 * std::pow(er / 15, 3))) * std::exp(-std::pow(fn / 18, 0.368));
  const double p6 = 1 + 4.069 * p5 * std::pow(g, 0.479) *
                            std::exp(-1.347 * std::pow(g, 0.595) - 0.17 * std::pow(g, 2.5));
  const double fe = ke.p1 * ke.p2 * std::pow((ke.p3 * ke.p4 + 0.1844 * p6) * fn, kKjExponent);

  // Odd mode.
  const KjTerms ko = kj_terms(models, board, uo, f_hz, false);
  const double p7 = 0.7168 * (1 + 1.076 / (1 + 0.0576 * (er - 1))) -
                    0.7913 * (1 - std::exp(-std::pow(fn / 20, 1.424))) *
                        std::atan(2.481 * std::pow(er / 8, 0.946));
  const double p8 = 0.242 * std::pow(er - 1, 0.55);
  const double p9 =
      0.6366 * (std::exp(-0.3401 * fn) - 1) * std::atan(1.263 * std::pow(uo / 3, 1.629));
  const double p10 = p7 + (1 - p7) / (1 + 1.183 * std::pow(uo, 1.376));
  const double p11 = 1.695 * p8 / (0.414 + 1.605 * p8);
  const double p12 = 0.8928 + 0.1072 * (1 - std::exp(-0.42 * std::pow(fn / 20, 3.215)));
  const double p13 =
      std::fabs(1 - 0.8928 * (1 + p9) * p10 * std::exp(-p11 * std::pow(g, 1.092)) / p12);
  const double fo = ko.p1 * ko.p2 * std::pow((ko.p3 * ko.p4 + 0.1844) * fn * p13, kKjExponent);

  const float er_f = static_cast<float>(er);
  const float fe_f = static_cast<float>(fe);
  const float fo_f = static_cast<float>(fo);
  const float eps_e = blend(er_f, static_cast<float>(m.model_eeff), fe_f);
  const float eps_o = blend(er_f, static_cast<float>(m.model_eeff_odd), fo_f);
  part.z_value = blend(static_cast<float>(m.model_z_inf), static_cast<float>(m.model_z0), fe_f);
  part.z_value_2 =
      blend(static_cast<float>(m.model_z_inf_odd), static_cast<float>(m.model_z0_odd), fo_f);
  part.wavelengths = std::sqrt(static_cast<double>(eps_e)) * part.line_length / lambda0;
  part.wavelengths_odd = std::sqrt(static_cast<double>(eps_o)) * part.line_length / lambda0;
}

LineAttenuation line_attenuation(const Board& board, const PartRecord& part, double f_hz) {
  const double fd_hz = design_frequency_hz(board);
  const double r = f_hz > 0 && fd_hz > 0 ? f_hz / fd_hz : 0.0;
  const double root_r = std::sqrt(r);
  const double len = part.line_length;
  LineAttenuation a;
  switch (part.type_letter) {
    case 't':
      a.even = (part.loss_d * r + roughness(board, part.loss_c, f_hz) * root_r) * len;
      break;
    case 'q': a.even = (part.loss_d * r + part.loss_c * root_r) * len; break;
    case 'c':
      a.even = (part.loss_d * r + roughness(board, part.loss_c, f_hz) * root_r) * len;
      a.odd = (part.loss_d_odd * r + roughness(board, part.loss_c_odd, f_hz) * root_r) * len;
      break;
    default: break;
  }
  return a;
}

}  // namespace mivo
