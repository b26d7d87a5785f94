// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/two_port_figures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

namespace mivo {

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

double squared(Cx a) { return std::norm(a); }

// 1/a with an exact zero giving zero, as the network reduction does: a
// lossless open facing a lossless short stays finite.
Cx reciprocal(Cx a) { return std::norm(a) == 0 ? Cx(0) : 1.0 / a; }

}  // namespace

GroupDelay group_delay(const std::vector<double>& frequencies_hz, const std::vector<Cx>& response) {
  GroupDelay out;
  const std::size_t n = frequencies_hz.size();
  if (response.size() != n) return out;
  out.seconds.assign(n, kNan);
  out.step_too_coarse.assign(n, false);
  if (n < 2) return out;

  // step[i]: the phase from point i to i + 1, wrapped into (-pi, pi]; the
  // ratio keeps it exact where both phases are large.
  std::vector<double> step(n - 1);
  std::vector<double> h(n - 1);  // omega spacing
  for (std::size_t i = 0; i + 1 < n; ++i) {
    step[i] = std::arg(response[i + 1] * std::conj(response[i]));
    h[i] = 2 * std::numbers::pi * (frequencies_hz[i + 1] - frequencies_hz[i]);
    if (std::abs(step[i]) > std::numbers::pi / 2) {
      out.step_too_coarse[i] = true;
      out.step_too_coarse[i + 1] = true;
    }
  }
  if (n == 2) {
    out.seconds[0] = out.seconds[1] = -step[0] / h[0];
    return out;
  }
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double a = h[i - 1];
    const double b = h[i];
    out.seconds[i] = -(a * a * step[i] + b * b * step[i - 1]) / (a * b * (a + b));
  }
  // Three-point one-sided differences keep the ends second order too.
  const auto one_sided = [](double near_step, double far_step, double h1, double h2) {
    return near_step * (2 * h1 + h2) / (h1 * (h1 + h2)) - far_step * h1 / (h2 * (h1 + h2));
  };
  out.seconds[0] = -one_sided(step[0], step[1], h[0], h[1]);
  out.seconds[n - 1] = -one_sided(step[n - 2], step[n - 3], h[n - 2], h[n - 3]);
  return out;
}

Cx s_determinant(const TwoPortS& s) { return s.s11 * s.s22 - s.s12 * s.s21; }

double rollett_k(const TwoPortS& s) {
  const double numerator = 1 - squared(s.s11) - squared(s.s22) + squared(s_determinant(s));
  return numerator / (2 * std::abs(s.s12 * s.s21));
}

double edwards_sinsky_mu(const TwoPortS& s) {
  const Cx delta = s_determinant(s);
  return (1 - squared(s.s11)) /
         (std::abs(s.s22 - delta * std::conj(s.s11)) + std::abs(s.s12 * s.s21));
}

double edwards_sinsky_mu_prime(const TwoPortS& s) {
  const Cx delta = s_determinant(s);
  return (1 - squared(s.s22)) /
         (std::abs(s.s11 - delta * std::conj(s.s22)) + std::abs(s.s12 * s.s21));
}

StabilityFigures stability_figures(const TwoPortS& s) {
  return {rollett_k(s), std::abs(s_determinant(s)), edwards_sinsky_mu(s),
          edwards_sinsky_mu_prime(s)};
}

bool unconditionally_stable(const StabilityFigures& figures) {
  return figures.mu > 1 || (figures.k > 1 && figures.delta_magnitude < 1);
}

PortMatrix PortMatrix::identity(int n) {
  PortMatrix m(n);
  for (int i = 0; i < n; ++i) m(i, i) = 1;
  return m;
}

PortMatrix passive_noise_correlation(const PortMatrix& s, double temperature_k) {
  const int n = s.size();
  const double kt = kBoltzmann * temperature_k;
  PortMatrix c(n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      Cx sum = 0;
      for (int m = 0; m < n; ++m) sum += s(i, m) * std::conj(s(j, m));
      c(i, j) = kt * ((i == j ? 1.0 : 0.0) - sum);
    }
  }
  return c;
}

PortMatrix two_port_noise_correlation(const TwoPortS& s, const NoiseParameters& parameters) {
  const double t_min = kNoiseT0 * (noise_factor_of_db(parameters.fmin_db) - 1);
  const Cx g_opt = parameters.gamma_opt;
  const double g = 4 * kNoiseT0 * parameters.rn_normalised / squared(1.0 + g_opt);
  // The input-referred waves: u enters the noiseless two-port with k (Tmin +
  // g |Gopt|^2), v leaves towards the source with k (g - Tmin), and
  // <v u*> = -k g Gopt*; c1 = v + S11 u and c2 = S21 u.
  const double t_in = t_min + g * squared(g_opt);
  PortMatrix c(2);
  c(0, 0) = kBoltzmann * (t_min * (squared(s.s11) - 1) + g * squared(1.0 - s.s11 * g_opt));
  c(1, 1) = kBoltzmann * squared(s.s21) * t_in;
  c(0, 1) = kBoltzmann * std::conj(s.s21) * (s.s11 * t_in - g * std::conj(g_opt));
  c(1, 0) = std::conj(c(0, 1));
  return c;
}

std::optional<NoiseParameters> noise_parameters_of(const NoisyNetwork& network) {
  if (network.s.size() != 2 || network.noise.size() != 2) return std::nullopt;
  const TwoPortS s = two_port_of(network.s);
  if (squared(s.s21) == 0) return std::nullopt;
  const PortMatrix& c = network.noise;
  const Cx r = s.s11 / s.s21;
  const double t_u = c(1, 1).real() / squared(s.s21) / kBoltzmann;
  const double t_v =
      (c(0, 0).real() - 2 * (std::conj(r) * c(0, 1)).real() + squared(r) * c(1, 1).real()) /
      kBoltzmann;
  const Cx x = (c(0, 1) - r * c(1, 1)) / std::conj(s.s21) / kBoltzmann;
  const double sum = t_u + t_v;
  // Rounding can leave the discriminant a hair below zero when |Gopt| = 1.
  const double g = (sum + std::sqrt(std::max(sum * sum - 4 * squared(x), 0.0))) / 2;
  NoiseParameters out;
  if (g > 0) {
    out.gamma_opt = -std::conj(x) / g;
    out.rn_normalised = g * squared(1.0 + out.gamma_opt) / (4 * kNoiseT0);
  }
  const double t_min = g > 0 ? t_u - squared(x) / g : t_u;
  out.fmin_db = noise_figure_db(1 + t_min / kNoiseT0);
  return out;
}

NoisyNetwork connect_ports(const NoisyNetwork& network, int k, int l) {
  const PortMatrix& s = network.s;
  const PortMatrix& c = network.noise;
  const int n = s.size();
  if (k == l || k < 0 || l < 0 || k >= n || l >= n || c.size() != n) return {};
  std::vector<int> kept;
  for (int i = 0; i < n; ++i) {
    if (i != k && i != l) kept.push_back(i);
  }
  const int m = n - 2;
  // a_k = b_l and a_l = b_k: every outer row i gains t_k x_k + t_l x_l,
  // where x is what drives rows k and l from outside (S a + c alike).
  const Cx inv = reciprocal((1.0 - s(k, l)) * (1.0 - s(l, k)) - s(k, k) * s(l, l));
  std::vector<Cx> t_k(static_cast<std::size_t>(m));
  std::vector<Cx> t_l(static_cast<std::size_t>(m));
  for (int r = 0; r < m; ++r) {
    const int i = kept[static_cast<std::size_t>(r)];
    t_k[static_cast<std::size_t>(r)] = (s(i, l) * (1.0 - s(l, k)) + s(i, k) * s(l, l)) * inv;
    t_l[static_cast<std::size_t>(r)] = (s(i, k) * (1.0 - s(k, l)) + s(i, l) * s(k, k)) * inv;
  }
  // The map T from n noise waves to m: row r has 1 at kept[r], t_k, t_l.
  const auto row = [&](int r, int p) {
    Cx value = p == kept[static_cast<std::size_t>(r)] ? Cx(1) : Cx(0);
    if (p == k) value += t_k[static_cast<std::size_t>(r)];
    if (p == l) value += t_l[static_cast<std::size_t>(r)];
    return value;
  };
  NoisyNetwork out{PortMatrix(m), PortMatrix(m)};
  for (int r = 0; r < m; ++r) {
    const int i = kept[static_cast<std::size_t>(r)];
    const Cx tk = t_k[static_cast<std::size_t>(r)];
    const Cx tl = t_l[static_cast<std::size_t>(r)];
    for (int q = 0; q < m; ++q) {
      const int j = kept[static_cast<std::size_t>(q)];
      out.s(r, q) = s(i, j) + tk * s(k, j) + tl * s(l, j);
    }
  }
  // noise' = T noise T^H.
  for (int r = 0; r < m; ++r) {
    for (int q = 0; q < m; ++q) {
      Cx sum = 0;
      for (int p = 0; p < n; ++p) {
        const Cx left = row(r, p);
        if (left == Cx(0)) continue;
        for (int w = 0; w < n; ++w) sum += left * c(p, w) * std::conj(row(q, w));
      }
      out.noise(r, q) = sum;
    }
  }
  return out;
}

NoisyNetwork connect_networks(const NoisyNetwork& a, int k, const NoisyNetwork& b, int l) {
  const int na = a.s.size();
  const int nb = b.s.size();
  if (k < 0 || k >= na || l < 0 || l >= nb || a.noise.size() != na || b.noise.size() != nb)
    return {};
  // Side by side first (no coupling, no correlation between the two), then
  // one network's join.
  NoisyNetwork both{PortMatrix(na + nb), PortMatrix(na + nb)};
  for (int i = 0; i < na; ++i) {
    for (int j = 0; j < na; ++j) {
      both.s(i, j) = a.s(i, j);
      both.noise(i, j) = a.noise(i, j);
    }
  }
  for (int i = 0; i < nb; ++i) {
    for (int j = 0; j < nb; ++j) {
      both.s(na + i, na + j) = b.s(i, j);
      both.noise(na + i, na + j) = b.noise(i, j);
    }
  }
  return connect_ports(both, k, na + l);
}

TwoPortS two_port_of(const PortMatrix& s) { return {s(0, 0), s(0, 1), s(1, 0), s(1, 1)}; }

double noise_factor(const NoisyNetwork& network, Cx gamma_s) {
  if (network.s.size() != 2 || network.noise.size() != 2) return kNan;
  const TwoPortS s = two_port_of(network.s);
  const PortMatrix& c = network.noise;
  // Source wave and the device's waves reach port 2 through the same loop,
  // so only their weights at the source plane matter.
  const Cx alpha = s.s21 * gamma_s;
  const Cx beta = 1.0 - gamma_s * s.s11;
  const double added = squared(alpha) * c(0, 0).real() + squared(beta) * c(1, 1).real() +
                       2 * (alpha * std::conj(beta) * c(0, 1)).real();
  return 1 + added / (kBoltzmann * kNoiseT0 * squared(s.s21) * (1 - squared(gamma_s)));
}

double noise_factor(const NoiseParameters& parameters, Cx gamma_s) {
  return noise_factor_of_db(parameters.fmin_db) +
         4 * parameters.rn_normalised * squared(gamma_s - parameters.gamma_opt) /
             ((1 - squared(gamma_s)) * squared(1.0 + parameters.gamma_opt));
}

double noise_figure_db(double factor) { return 10 * std::log10(factor); }
double noise_factor_of_db(double figure_db) { return std::pow(10.0, figure_db / 10); }

std::optional<NoiseParameters> interpolate_noise(const std::vector<NoiseParameters>& rows,
                                                 double frequency) {
  const std::size_t count = rows.size();
  if (count == 0) return std::nullopt;
  if (!(frequency >= rows.front().frequency && frequency <= rows.back().frequency))
    return std::nullopt;
  if (count == 1) {
    if (frequency != rows.front().frequency) return std::nullopt;
    return rows.front();
  }
  std::size_t lo = 0;
  while (lo + 2 < count && rows[lo + 1].frequency < frequency) ++lo;
  const NoiseParameters& a = rows[lo];
  const NoiseParameters& b = rows[lo + 1];
  const double t = (frequency - a.frequency) / (b.frequency - a.frequency);
  const auto line = [t](double x, double y) { return x + (y - x) * t; };
  NoiseParameters out;
  out.frequency = frequency;
  out.fmin_db = line(a.fmin_db, b.fmin_db);
  out.gamma_opt = Cx(line(a.gamma_opt.real(), b.gamma_opt.real()),
                     line(a.gamma_opt.imag(), b.gamma_opt.imag()));
  out.rn_normalised = line(a.rn_normalised, b.rn_normalised);
  return out;
}

}  // namespace mivo
