// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of merit of two-ports for amplifier and filter design: group delay
// from a sampled response, the stability factors, and noise in the wave
// representation (noise-wave correlation matrices, their joins, noise
// figure) with the Touchstone noise parameters and their interpolation.
// Ports are numbered from 0 in this interface.
#pragma once

#include <complex>
#include <optional>
#include <vector>

namespace mivo {

using Cx = std::complex<double>;

inline constexpr double kBoltzmann = 1.380649e-23;  // J/K, exact since 2019
inline constexpr double kNoiseT0 = 290;             // K, the reference of noise figure

// ---- Group delay ----------------------------------------------------------

struct GroupDelay {
  std::vector<double> seconds;
  // The phase moves more than 90 degrees to a neighbour: the unwrapping may
  // have skipped whole turns, so the delay there is not to be trusted.
  std::vector<bool> step_too_coarse;
};

// -d(phase)/d(omega) of response sampled at frequencies_hz (strictly
// ascending, same length): the phase is unwrapped along the grid, the
// derivative taken by the three-point central difference (exact for a
// quadratic phase, also on an uneven grid) inside and one-sided at the two
// ends. Fewer than two points give NaN; mismatched lengths give empty.
GroupDelay group_delay(const std::vector<double>& frequencies_hz, const std::vector<Cx>& response);

// ---- Stability ------------------------------------------------------------

struct TwoPortS {
  Cx s11, s12, s21, s22;
};

// Delta = S11 S22 - S12 S21, the determinant of S.
Cx s_determinant(const TwoPortS& s);
// K = (1 - |S11|^2 - |S22|^2 + |D|^2) / (2 |S12 S21|), Rollett 1962; +-inf when S12 S21 = 0.
double rollett_k(const TwoPortS& s);
// mu = (1 - |S11|^2) / (|S22 - D S11*| + |S12 S21|), Edwards & Sinsky 1992; mu > 1 alone decides.
double edwards_sinsky_mu(const TwoPortS& s);
// mu' = (1 - |S22|^2) / (|S11 - D S22*| + |S12 S21|), Edwards & Sinsky 1992; mu seen from port 2.
double edwards_sinsky_mu_prime(const TwoPortS& s);

struct StabilityFigures {
  double k = 0;
  double delta_magnitude = 0;
  double mu = 0;
  double mu_prime = 0;
};

StabilityFigures stability_figures(const TwoPortS& s);
// mu > 1, or K > 1 with |Delta| < 1 (either test settles it; a NaN fails).
bool unconditionally_stable(const StabilityFigures& figures);

// ---- Noise waves ----------------------------------------------------------

// A square complex matrix, row-major.
class PortMatrix {
 public:
  PortMatrix() = default;
  explicit PortMatrix(int n) : n_(n), values_(static_cast<std::size_t>(n * n)) {}
  static PortMatrix identity(int n);
  int size() const { return n_; }
  Cx& operator()(int i, int j) { return values_[static_cast<std::size_t>(i * n_ + j)]; }
  const Cx& operator()(int i, int j) const { return values_[static_cast<std::size_t>(i * n_ + j)]; }

 private:
  int n_ = 0;
  std::vector<Cx> values_;
};

// A linear noisy network: b = s a + c, with c the noise waves leaving the
// ports and noise = <c c^H> per unit bandwidth in W/Hz, waves normalised to
// the common reference z0 of s.
struct NoisyNetwork {
  PortMatrix s;
  PortMatrix noise;
};

// Noise waves of a passive multiport at temperature_k: C = k T (I - S S^H), Bosma 1967.
PortMatrix passive_noise_correlation(const PortMatrix& s, double temperature_k);

// The noise parameters of one frequency as a Touchstone file gives them;
// gamma_opt and rn_normalised (Rn / z0) against the reference of the S data.
struct NoiseParameters {
  double frequency = 0;
  double fmin_db = 0;
  Cx gamma_opt;
  double rn_normalised = 0;
};

// Noise waves of a two-port from Fmin, Gopt, rn, Hillbrand & Russer 1976 / Wedge & Rutledge 1992.
// With Tmin = T0 (Fmin - 1) and g = 4 T0 rn / |1 + Gopt|^2 (temperatures):
//   C11 = k Tmin (|S11|^2 - 1) + k g |1 - S11 Gopt|^2
//   C22 = k |S21|^2 (Tmin + g |Gopt|^2)
//   C12 = <c1 c2*> = k S21* (S11 (Tmin + g |Gopt|^2) - g Gopt*), C21 = C12*
PortMatrix two_port_noise_correlation(const TwoPortS& s, const NoiseParameters& parameters);

// The inverse: Fmin, Gopt, rn of a noisy two-port (frequency left 0), Hillbrand & Russer 1976.
// Input-referred waves u = c2 / S21 and v = c1 - S11 u give Tu = <|u|^2>/k, Tv = <|v|^2>/k and
// X = <v u*>/k; then g is the larger root of g^2 - (Tu + Tv) g + |X|^2 = 0 (|Gopt| <= 1),
// Gopt = -X* / g, Tmin = Tu - |X|^2 / g, rn = g |1 + Gopt|^2 / (4 T0). None when S21 = 0 or the
// matrices are not 2 x 2; a noiseless two-port gives 0 dB with Gopt = 0 and rn = 0.
std::optional<NoiseParameters> noise_parameters_of(const NoisyNetwork& network);

// Joins ports k and l of one network (a_k = b_l, a_l = b_k); the other ports keep their order.
// Sub-network connection, Gupta, Garg & Chadha 1981, with D = (1 - Skl)(1 - Slk) - Skk Sll:
//   S'ij = Sij + Tik Skj + Til Slj, Tik = (Sil (1 - Slk) + Sik Sll) / D,
//   Til = (Sik (1 - Skl) + Sil Skk) / D; the noise waves join as a column of S does, so
//   C' = T C T^H with T = [I | Tk | Tl] (Hillbrand & Russer 1976). D = 0 is taken as 1/D = 0.
NoisyNetwork connect_ports(const NoisyNetwork& network, int k, int l);
// Joins port k of a to port l of b: side by side, then the join above. The result's ports are
// a's remaining ports in order, then b's. Either join gives an empty network for ports out of
// range, k == l, or a noise matrix of another size than S.
NoisyNetwork connect_networks(const NoisyNetwork& a, int k, const NoisyNetwork& b, int l);

// The elements of a 2 x 2 S.
TwoPortS two_port_of(const PortMatrix& s);

// Noise factor of (S, C), source Gs at T0 on port 1, IRE 1960 definition in noise waves:
//   F = 1 + <|S21 Gs c1 + (1 - Gs S11) c2|^2> / (k T0 |S21|^2 (1 - |Gs|^2)),
// for a matched source (Gs = 0) F = 1 + C22 / (k T0 |S21|^2); the load does not matter.
double noise_factor(const NoisyNetwork& network, Cx gamma_s = 0);
// F(Gs) = Fmin + 4 rn |Gs - Gopt|^2 / ((1 - |Gs|^2) |1 + Gopt|^2), Rothe & Dahlke 1956; |Gs| < 1.
double noise_factor(const NoiseParameters& parameters, Cx gamma_s);
// 10 log10 F and back.
double noise_figure_db(double factor);
double noise_factor_of_db(double figure_db);

// The noise parameters at frequency, by linear interpolation of each field
// (Fmin in dB, Gopt by real and imaginary part, rn) between the neighbouring
// rows, as the S data are interpolated; none outside the rows' range, and a
// single row only at its own frequency. Rows strictly ascending.
std::optional<NoiseParameters> interpolate_noise(const std::vector<NoiseParameters>& rows,
                                                 double frequency);

}  // namespace mivo
