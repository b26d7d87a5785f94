// SPDX-License-Identifier: GPL-3.0-or-later
#include "parts/line_synthesis.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "parts/part_record.h"
#include "parts/values.h"

namespace mivo {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kMargin = 1.000025;  // range checks let a rounding slip through
constexpr double kManhattanResolution = 0.01;
constexpr double kSmallestMicrostripRatio = 0.00015;
constexpr int kMicrostripPairPasses = 250;
// Guards the open loops; an admitted impedance settles in a few hundred passes.
constexpr int kPassCap = 10000;

std::string cut17(std::string text) {
  if (text.size() > 17) text.resize(17);
  return text;
}

// ln k_from_ratio(x), kept finite where k itself underflows (very high
// impedances): for x > 1, k = 2 sqrt(E) sqrt((1 + q)(1 + q^2)/(1 + 2E)) with
// E = exp(-pi x) and q = (1 - 2E)/(1 + 2E).
double log_k_from_ratio(double x) {
  if (!(x > 1)) return std::log(k_from_ratio(x));
  const double e_inv = std::exp(-kPi * x);
  const double q = (1 - 2 * e_inv) / (1 + 2 * e_inv);
  return -kPi * x / 2 + std::log(2.0) + 0.5 * std::log((1 + q) * (1 + q * q) / (1 + 2 * e_inv));
}

// Cohn's zero-thickness coupled stripline for the targets ze, zo: w/b and s/b.
PairRatios zero_thickness_stripline_pair(const Board& board, double ze, double zo) {
  const double x_e = ze * board.sqrt_er / (30 * kPi);
  const double x_o = zo * board.sqrt_er / (30 * kPi);
  const double log_ke = log_k_from_ratio(x_e);
  const double log_ko = log_k_from_ratio(x_o);
  // (1 - ko)/(1 - ke) from the complements: both are near 0 for wide strips.
  const double spacing_k =
      std::exp((log_ke - log_ko) / 2) * k_from_ratio_complement(x_o) / k_from_ratio_complement(x_e);
  return {2 / kPi * artanh_limited(std::exp((log_ke + log_ko) / 2)),
          2 / kPi * artanh_limited(spacing_k)};
}

// Stripline width of impedance z: the exact zero-thickness width, then
// scaled by the impedance error until the thick-strip formula agrees.
double stripline_width(const Board& board, double z) {
  double w = 2 * board.h / kPi * artanh_limited(k_from_ratio(z * board.sqrt_er / (30 * kPi)));
  for (int pass = 0; pass < kPassCap; ++pass) {
    const double zc = sl_z(board, w);
    if (!(zc > 0) || !std::isfinite(zc)) return 0;
    const double q = z / zc;
    w = w * zc / z;
    if (q > 0.99999 && q < 1.00001) return w;
  }
  return 0;
}

}  // namespace

ImpedanceRange line_impedance_range(ModelState& models, const Board& board, double resolution,
                                    bool manhattan_part) {
  ImpedanceRange range;
  if (board.not_microstrip) {
    range.z_max = sl_z(board, resolution);
    range.w_max = 25 * board.h;
    if (!manhattan_part) range.w_max = std::min(range.w_max, board.s);
    range.z_min = sl_z(board, range.w_max);
    return range;
  }
  models.min_width_ratio = std::max(resolution / board.h, kSmallestMicrostripRatio);
  range.z_max = ms_z(models, board, models.min_width_ratio);
  double u_max = board.s / board.h;
  if (u_max > 100 || manhattan_part) u_max = 100;
  range.z_min = ms_z(models, board, u_max);
  range.w_max = u_max * board.h;
  return range;
}

void set_resolution_texts(MessageState& messages, double resolution) {
  const std::string below = cut17(format_with_prefix("< ", resolution, 8));
  std::string above = below;
  above[0] = '>';
  messages.coded_messages[4][1] = cut17("Width " + below);
  messages.coded_messages[10][2] = above;
  messages.coded_messages[19][1] = below;
  messages.coded_messages[20][2] = below;
  messages.coded_messages[27][2] = above;
}

void choose_part_resolution(ModelState& models, const Board& board, MessageState& messages,
                            bool manhattan_part) {
  models.resolution = manhattan_part ? kManhattanResolution : board.r;
  set_resolution_texts(messages, models.resolution);
}

double synthesize_width(ModelState& models, const Board& board, MessageState& messages,
                        ErrorState& errors, char kind, double z, bool manhattan_part,
                        bool sweep_active) {
  models.synthesis_target = z;
  // The connector lines are no part: they always take the board's r.
  const double r = kind == 'x' ? board.r : models.resolution;
  auto fail = [&](double result) {
    if (kind != 'x') errors.parse_error = true;
    return result;
  };

  if (board.not_microstrip && board.mt > 0.75 * board.h) {
    messages.message_code = kMetalTooThick;
    return fail(board.mt);
  }
  const ImpedanceRange range = line_impedance_range(models, board, r, manhattan_part);
  double z_min = range.z_min;
  double z_max = range.z_max;
  if (kind == 'c') {
    z_min *= 2.2;
    z_max *= 1.8;
  }

  // Negated tests: an impedance that is not a number is refused as too small.
  if (!(kMargin * z >= z_min)) {
    const std::string limit = cut17(format_with_prefix("Min Zo ", z_min, 1));
    if (kind == 'c') {
      messages.coded_messages[38][2] = limit;
      messages.message_code = sweep_active ? kBestGuessValues : kOddImpedanceTooSmall;
    } else {
      messages.coded_messages[5][2] = limit;
      messages.message_code = kLineImpedanceTooSmall;
    }
    // The widest strip, in mm on both board types: the connector line takes
    // this result as its width, so a bare ratio u = w/h would be wrong.
    return fail(range.w_max);
  }
  if (!(kMargin * z_max >= z)) {
    if (kind == 'c') {
      messages.message_code = kEvenImpedanceTooLarge;
    } else {
      messages.coded_messages[4][2] = cut17(format_with_prefix("Max Zo ", z_max, 1));
      messages.message_code = kImpedanceTooBig;
    }
    return fail(r);
  }
  if (kind == 'c') return 0;

  const double w =
      board.not_microstrip ? stripline_width(board, z) : microstrip_width(models, board, z);
  if (!(w > 0) || !std::isfinite(w)) {
    // Not reached for an admitted impedance; said plainly all the same.
    messages.message_code = 0;
    assign_message(messages, "No line width found", "for this impedance", "on this board");
    return fail(r);
  }
  return w;
}

double microstrip_width(ModelState& models, const Board& board, double z) {
  const double er = board.er;
  const double fd_hz = design_frequency_hz(board);
  double u = 377 / (z * std::sqrt(er + board.sqrt_er)) - 1;
  if (!(u > 0)) u = models.min_width_ratio;
  double zc = z;
  for (int pass = 0; pass < kPassCap; ++pass) {
    u = u * zc / z;
    const double z0 = ms_z(models, board, u);
    const double eps0 = models.ms_last_eeff;
    const KjTerms p = kj_terms(models, board, u, fd_hz, true);
    const double fh = models.kj_fh;
    // Dispersion at fd without the P3 P4 term.
    const double eps_f = er - (er - eps0) / (1 + p.p1 * p.p2 * std::pow(1.84403 * fh, 1.5763));
    zc = z0 * std::sqrt(eps_f / eps0);
    if (!(zc > 0) || !std::isfinite(zc)) return 0;
    const double q = z / zc;
    if (q > 0.99998 && q < 1.00002) return u * board.h;
  }
  return 0;
}

PairRatios synthesize_stripline_pair(ModelState& models, const Board& board, double ze, double zo) {
  const double b = board.h;
  const double r = models.resolution;
  double ce = 1;
  double co = 1;
  PairRatios ratios;
  for (int pass = 0; pass < kPassCap; ++pass) {
    ratios = zero_thickness_stripline_pair(board, ze * ce, zo * co);
    // Too fine to etch: the caller's resolution checks report it.
    if (4 * ratios.s_over_h * b < r || 1.5 * ratios.w_over_h * b < r) break;
    const CoupledStripline c = cs_pair(board, ratios.w_over_h, ratios.s_over_h);
    if (!std::isfinite(c.ze) || !std::isfinite(c.zo)) break;
    // Thickness lowers both impedances; raise the zero-thickness targets.
    if (zo > c.zo) co += zo / c.zo - 1;
    if (ze > c.ze) ce += ze / c.ze - 1;
    if (zo - c.zo < 0.0001 && ze - c.ze < 0.0001) break;
  }
  return ratios;
}

PairRatios synthesize_microstrip_pair(ModelState& models, const Board& board,
                                      MessageState& messages, ErrorState& errors, PartRecord& part,
                                      double ze, double zo) {
  const double h = board.h;
  const double r = models.resolution;
  models.pair_synthesis_running = true;
  // A stripline of spacing h is a fair first guess once scaled up fourfold.
  const PairRatios start = zero_thickness_stripline_pair(board, ze, zo);
  double u = 4 * start.w_over_h;
  double g = 4 * start.s_over_h;
  double ze_c = ze;
  double zo_c = zo;
  for (int i = 1;; ++i) {
    if (1.5 * g * h < r || 4 * u * h < r) break;
    if (i > 1) {
      u = u * ze_c / ze;
      g = g * std::pow(zo / zo_c, 300 / (board.sqrt_er * ze));
    }
    if (!(g <= 100) || !std::isfinite(u) || i > kMicrostripPairPasses) {
      messages.message_code = kClineNotRealisable;
      errors.parse_error = true;
      break;
    }
    cm_pair(models, board, u, g, part);
    ze_c = part.z_value;
    zo_c = part.z_value_2;
    if (std::fabs(zo_c - zo) < 5e-5 * zo && std::fabs(ze_c - ze) < 5e-5 * ze) break;
  }
  models.pair_synthesis_running = false;
  return {u, g};
}

}  // namespace mivo
