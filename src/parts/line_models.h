// SPDX-License-Identifier: GPL-3.0-or-later
// Closed-form models of printed lines on the board: single microstrip and
// stripline, coupled microstrip and coupled stripline pairs, their conductor
// and dielectric losses, surface roughness and microstrip dispersion.
//
// Units: lengths in mm (sr in µm), impedances in ohms, attenuation in Np/mm,
// frequencies in hertz. u = w/h and g = s/h are width and spacing ratios.
// Every routine reads only the board and its arguments; the few side values
// a model leaves behind for its caller go into ModelState.
#pragma once

#include "board/board.h"

namespace mivo {

struct PartRecord;

// The "!" model quantities of a tline or cline, filled when the part is read
// and used by the per-frequency refresh. For a tline u_even is the w/h of the
// synthesised strip; u_odd and gap_ratio are then unused.
struct LineModelFields {
  double model_z0 = 0;  // static impedance (cline: even mode)
  double model_z0_odd = 0;
  double model_z_inf = 0;  // impedance with the field wholly in the substrate
  double model_z_inf_odd = 0;
  double model_eeff = 0;  // static effective permittivity (cline: even mode)
  double model_eeff_odd = 0;
  double u_even = 0;     // thickness-corrected w/h of the even mode
  double u_odd = 0;      // thickness-corrected w/h of the odd mode
  double gap_ratio = 0;  // s/h
};

// State shared by the models and the synthesis: side values of the last
// evaluation and the settings of the part being read.
struct ModelState {
  double ms_last_eeff = 1;              // permittivity used by the last ms_z
  double ms_model_z = 0;                // impedance found by the last microstrip_eeff
  double kj_fh = 0;                     // f*h/1e10 (GHz*cm) of the last kj_terms
  bool pair_synthesis_running = false;  // cm_pair skips its losses and "!" fields

  double resolution = 0.1;           // current resolution in mm (choose_part_resolution)
  double synthesis_target = 0;       // impedance last passed to synthesize_width
  double min_width_ratio = 0.00015;  // smallest microstrip u tried
};

// The resolution in force for the part being read (and the device reader).
inline double current_resolution(const ModelState& models) { return models.resolution; }

// fd in hertz.
double design_frequency_hz(const Board& board);

// The permittivity of a coupled pair's mean phase velocity, the even and odd
// modes taken equally: 4 ee eo / (sqrt(ee) + sqrt(eo))^2.
double mode_average_permittivity(double even, double odd);

// ---------------------------------------------------------------------------
// Helpers

// tanh, exactly -1 below -30 and +1 above 30.
double tanh_limited(double x);
// artanh with the argument held within +-0.999999999999999.
double artanh_limited(double x);
// The modulus k whose elliptic-integral ratio K'(k)/K(k) is x, Hilberg's
// closed-form inverse; any x > 0. With x = Z sqrt(er)/(30 pi) it is
// tanh(pi w / 2b) of a zero-thickness stripline.
double k_from_ratio(double x);
// 1 - k_from_ratio(x), computed without the cancellation of 1 - k near k = 1.
double k_from_ratio_complement(double x);
// a - (a - b)/(1 + c) in single precision: the dispersion law of the models.
float blend(float a, float b, float c);

// ---------------------------------------------------------------------------
// Single microstrip

// Zero-thickness microstrip impedance in air, Hammerstad-Jensen; valid 0.01 <= u <= 100
// (error below 0.01 %), usable beyond.
double ms_z01(double u);
// Zero-thickness microstrip effective permittivity, Hammerstad-Jensen; valid 0.01 <= u <= 100,
// er <= 128.
double ms_eeff0(const Board& board, double u);

// Width corrections for metal thickness, Hammerstad-Jensen.
struct ThicknessCorrection {
  double u1 = 0;  // u + du1 (strip in air)
  double ur = 0;  // u + dur (strip on the substrate)
};
ThicknessCorrection ms_thickness_correction(const Board& board, double u);

// Microstrip impedance with metal thickness, Hammerstad-Jensen; valid 0.01 <= u <= 100,
// t/h < 0.2. Leaves the thickness-corrected permittivity in models.ms_last_eeff.
double ms_z(ModelState& models, const Board& board, double u);
// Microstrip effective permittivity with metal thickness for width w (mm),
// Hammerstad-Jensen; valid as ms_z. Leaves the impedance in models.ms_model_z.
double microstrip_eeff(ModelState& models, const Board& board, double w);

// Microstrip conductor attenuation at fd (Np/mm), Gupta-Garg-Bahl; valid 0.1 <= u <= 10,
// usable beyond. z and eeff are the line's impedance and permittivity.
double ms_conductor_loss(const Board& board, double w, double z, double eeff);
// Microstrip dielectric attenuation at fd (Np/mm), filling-factor form; any u.
double dielectric_loss(const Board& board, double eeff);
// Stripline dielectric attenuation at fd (Np/mm): pi sqrt(er) tan(delta) / lambda0.
double stripline_dielectric_loss(const Board& board);

// Hammerstad's surface-roughness factor applied to a conductor attenuation at
// f (Hz); valid for rms roughness up to a few skin depths (the factor saturates at 2).
double roughness(const Board& board, double alpha, double f_hz);

// Microstrip dispersion terms P1..P4, Kirschning-Jansen; valid 0.1 <= u <= 100,
// 1 <= er <= 20, f*h <= 25 GHz*cm. short_form leaves P3 and P4 at 0.
struct KjTerms {
  double p1 = 0, p2 = 0, p3 = 0, p4 = 0;
};
KjTerms kj_terms(ModelState& models, const Board& board, double u, double f_hz, bool short_form);

// ---------------------------------------------------------------------------
// Single stripline (ground-plane spacing b = h)

// ln(1 + (4x/pi)(8x/pi + sqrt((8x/pi)^2 + 6.27))): Wheeler's wide-range impedance log.
double wheeler_log(double x);
// Stripline impedance with metal thickness: Wheeler for t/b <= 0.39 (error below 0.5 %),
// Cohn's thick-strip formula above.
double sl_z(const Board& board, double w);

// ---------------------------------------------------------------------------
// Coupled lines

// Coupled stripline with thick strips, Cohn; valid w/b >= 0.35, t/b <= 0.1 (usable beyond).
struct CoupledStripline {
  double ze = 0, zo = 0;
  double theta = 0;  // pi s / 2b
  double cf = 0;     // fringing capacitance of a thick strip (units of eps)
  double ae = 0, ao = 0;
};
CoupledStripline cs_pair(const Board& board, double w_over_b, double s_over_b);

// Coupled-microstrip even and odd capacitances in units of eps0, Garg-Bahl; valid
// 0.1 <= u <= 10, 0.1 <= g <= 5, er <= 18 (about 3 %).
struct CoupledCapacitances {
  double even = 0, odd = 0;
};
CoupledCapacitances cm_capacitances(double u, double g, double er);

// Coupled microstrip with metal thickness, Kirschning-Jansen static model in single
// precision; valid 0.1 <= u <= 10, 0.1 <= g <= 10, er <= 18. Writes Ze, Zo into
// z_value, z_value_2; unless models.pair_synthesis_running also the losses, the
// "!" fields and advanced.
void cm_pair(ModelState& models, const Board& board, double u, double g, PartRecord& part);

// ---------------------------------------------------------------------------
// "!" set-up when a part is read, and the refresh at an analysis frequency

// "!" tline on microstrip: static model impedance, losses, limit impedance,
// static permittivity and electrical length for the part's width.
void setup_ms_line(ModelState& models, const Board& board, PartRecord& part);
// "!" tline on stripline: Wheeler's impedance and incremental-inductance loss.
void setup_sl_line(ModelState& models, const Board& board, PartRecord& part);
// "!" cline on stripline: Cohn's Ze, Zo with the conductor losses of both modes.
void setup_sl_pair(ModelState& models, const Board& board, PartRecord& part, double w_over_h,
                   double s_over_h);

// "!" tline on microstrip at f (Hz): impedance and electrical length with
// Kirschning-Jansen dispersion; valid f*h <= 250 GHz*mm (the limit values above).
void ms_line_at(ModelState& models, const Board& board, PartRecord& part, double f_hz);
// "!" cline on microstrip at f (Hz): both modes with Kirschning-Jansen coupled-line
// dispersion; valid f*h <= 225 GHz*mm (the limit values above).
void cm_pair_at(ModelState& models, const Board& board, PartRecord& part, double f_hz);

// Attenuation of a line over its length at f (Hz), in nepers: dielectric loss
// grows with f, conductor loss with sqrt(f). A qline's Q-derived conductor
// term is not roughness-corrected. odd is the odd mode of a cline (0 otherwise).
struct LineAttenuation {
  double even = 0, odd = 0;
};
LineAttenuation line_attenuation(const Board& board, const PartRecord& part, double f_hz);

}  // namespace mivo
