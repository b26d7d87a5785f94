// SPDX-License-Identifier: GPL-3.0-or-later
// Closed-form models of the microstrip discontinuities a layout node makes:
// open end, width step, right-angle bend (square and mitred), T-junction and
// cross junction. Each model gives its equivalent-circuit element values at a
// frequency and the scattering matrix of that circuit, so that the analysis
// can join a node's network like a part.
//
// Units as the line models: widths and heights in mm, frequencies in hertz,
// capacitances in farads, inductances in henries, susceptances in siemens.
// u = w/h. Every model reports whether its inputs lay inside the range its
// authors fitted it over; outside, it still returns the formula's values.
//
// Port planes: all ports lie where Mivo's lines meet, at the node itself (the
// open end of a strip, the plane of a step, the crossing of the centre lines
// of a bend, tee or cross). A model whose published reference planes lie
// elsewhere carries the difference as short line sections of its arms.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <span>

#include "board/board.h"

namespace mivo {

using Cplx = std::complex<double>;

// Scattering matrix of a network of up to four ports, all referred to the
// same real impedance.
struct JunctionMatrix {
  int ports = 0;
  std::array<Cplx, 16> s{};
  Cplx& at(int i, int j) { return s[index(i, j)]; }
  const Cplx& at(int i, int j) const { return s[index(i, j)]; }
  static std::size_t index(int i, int j) {
    return static_cast<std::size_t>(i) * 4 + static_cast<std::size_t>(j);
  }
};

// Chain matrix of a two-port: V1 = a V2 + b I2, I1 = c V2 + d I2.
struct ChainMatrix {
  Cplx a = 1, b = 0, c = 0, d = 1;
};

// Chain matrix of a lossless line of impedance z (ohms), effective
// permittivity eeff and length (mm) at f (Hz); a negative length is the
// line's inverse, which moves a reference plane back.
ChainMatrix line_chain(double z, double eeff, double length, double f_hz);
// a times b (a nearer the port).
ChainMatrix chain_product(const ChainMatrix& a, const ChainMatrix& b);

// S of a star network of up to four arms: each arm a two-port from its port (side 1) to one
// centre node (side 2), the centre shunted to ground by center_admittance;
// reference z_ref at every port. Lossless arms and a reactive centre give a
// unitary S; identity arms and no admittance give the ideal junction
// S_ii = 2/N - 1, S_ij = 2/N.
JunctionMatrix star_network_s(std::span<const ChainMatrix> arms, Cplx center_admittance,
                              double z_ref);

// A microstrip on the board at f as Mivo's "!" lines see it: Hammerstad-Jensen
// static values with metal thickness, Kirschning-Jansen dispersion blended
// towards the limit values; static at f = 0, the limits above f*h = 250 GHz*mm.
struct StripValues {
  double z0 = 0;    // impedance, ohms
  double eeff = 1;  // effective permittivity
};
StripValues microstrip_at(const Board& board, double w, double f_hz);

// ---------------------------------------------------------------------------
// Open end

// Open-end length extension dl/h, Kirschning-Jansen-Koster (1981); valid
// 0.01 <= u <= 100, 1 <= er <= 50 (error below 2.5 %). eeff is the line's
// effective permittivity at the frequency of interest (the dispersive form).
double open_end_extension_ratio(double u, double er, double eeff);

struct OpenEnd {
  double extension = 0;    // dl, mm
  double capacitance = 0;  // C = dl sqrt(eeff) / (c0 Z0), F
  StripValues strip;
  bool in_range = true;
};
// Open end of a strip of width w at f; also out of range above the dispersion
// model's f*h = 250 GHz*mm.
OpenEnd open_end(const Board& board, double w, double f_hz);
// One-port: the end capacitance to ground.
JunctionMatrix open_end_s(const OpenEnd& end, double f_hz, double z_ref);

// ---------------------------------------------------------------------------
// Width step: series L1 (port 1, width w1), shunt C, series L2 (port 2, width w2)

// Step shunt capacitance (F), Gupta-Garg (Gupta, Garg, Bahl, Bhartia); valid
// er <= 10, 1.5 <= w_wide/w_narrow <= 3.5 (error below 10 %). Below a ratio
// of 1.5 it falls linearly to zero at equal widths, where the fit itself
// would go negative.
double step_capacitance(double w_wide, double w_narrow, double er);
// Step series inductance (H), Gupta-Garg; valid w_wide/w_narrow <= 5 at
// w_narrow/h = 1 (error below 5 %). Zero at equal widths.
double step_inductance(double w_wide, double w_narrow, double h);

struct WidthStep {
  double capacitance = 0;   // F
  double inductance_1 = 0;  // H, on the w1 side
  double inductance_2 = 0;  // H, on the w2 side
  bool in_range = true;
};
// Step from width w1 to w2 at f: the total inductance shared between the
// sides in proportion to their lines' inductance per length, Z sqrt(eeff)/c0.
WidthStep width_step(const Board& board, double w1, double w2, double f_hz);
JunctionMatrix width_step_s(const WidthStep& step, double f_hz, double z_ref);

// ---------------------------------------------------------------------------
// Right-angle bend of width w: series L, shunt C, series L

struct Bend {
  double capacitance = 0;  // F
  double inductance = 0;   // H, in each arm
  bool in_range = true;
};
// Square (unmitred) right-angle bend, Kirschning-Jansen-Koster (1983); valid
// 0.2 <= u <= 6, 2.36 <= er <= 10.4, f*h <= 12 GHz*mm.
Bend square_bend(const Board& board, double w, double f_hz);
// Mitred right-angle bend with the mitre the fit was made for (about 50 %),
// Kirschning-Jansen-Koster (1983); valid as square_bend.
Bend mitred_bend(const Board& board, double w, double f_hz);
// Optimum mitre m = x/d (x the cut along the diagonal d of the outer
// corner), Douville-James (1978); valid u >= 0.25, er <= 25.
double optimum_mitre_fraction(double u);
JunctionMatrix bend_s(const Bend& bend, double f_hz, double z_ref);

// ---------------------------------------------------------------------------
// T-junction, Hammerstad (1981): main arms a and b collinear, side arm 2.
// At the published reference planes an ideal transformer in each main arm
// and a shunt susceptance at the junction; the planes lie d_a, d_b from the
// side arm's centre line and d_2 from the main arms' centre line.

struct TeeJunction {
  double d_a = 0, d_b = 0, d_2 = 0;  // reference-plane offsets, mm
  double turns_a = 1, turns_b = 1;   // transformer ratios T_a, T_b
  double susceptance = 0;            // B_T, S
  StripValues strip_a, strip_b, strip_2;
  bool in_range = true;
};
// Valid below the first higher-order mode of every arm, f < f_p =
// 0.4 Z / h (GHz, h in mm), while the transformer ratios stay real.
TeeJunction tee_junction(const Board& board, double w_a, double w_b, double w_2, double f_hz);
// Ports 0 (a), 1 (b), 2 (side arm) at the centre lines' crossing.
JunctionMatrix tee_junction_s(const TeeJunction& tee, double f_hz, double z_ref);

// ---------------------------------------------------------------------------
// Symmetric cross junction, Gupta-Garg closed form fitted to the capacitances
// of Silvester and Benedek: two opposite arms of width w1, two of width w2.
// Series L1 in each w1 arm, L2 in each w2 arm, the centre shunted to ground
// by L3 in series with C.

struct CrossJunction {
  double capacitance = 0;   // C, F
  double inductance_1 = 0;  // L1, H
  double inductance_2 = 0;  // L2, H
  double inductance_3 = 0;  // L3, H (negative, as fitted)
  bool in_range = true;
};
// Quasi-static; valid er = 9.9, 0.3 <= w1/h <= 3, 0.1 <= w2/h <= 3.
CrossJunction cross_junction(const Board& board, double w1, double w2);
// Ports 0 and 1 the w1 arms, 2 and 3 the w2 arms.
JunctionMatrix cross_junction_s(const CrossJunction& cross, double f_hz, double z_ref);

}  // namespace mivo
