// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/part_matrices.h"

#include <cmath>
#include <numbers>

#include "messages/exit_codes.h"
#include "parts/device_files.h"
#include "parts/line_models.h"
#include "parts/values.h"

namespace mivo {

namespace {

// Computes the scattering matrix of a part at one frequency and hangs it on the part's record.
// matrix_point prepares the frequency in the forms the formulas need, build_part_matrix picks the
// builder by type letter, and new_matrix supplies the storage, from the point store or from a kept
// array. Single and coupled lines share line_core, while lumped parts, transformers and
// attenuators have closed formulas of their own. Device parts are interpolated for the whole sweep
// at once and then copied point by point; they and unknown types are the cases that can fail, with
// parse_error and a message set.
constexpr double kTwoPi = 2 * std::numbers::pi;

// Every builder writes all n * n cells it uses, so a kept matrix of the
// same size reads as a fresh one.
PartMatrix& new_matrix(PartRecord& part, const MatrixPoint& point, int n) {
  PartMatrix* m;
  if (point.kept != nullptr) {
    // The bytes are taken all the same, so that the memory tests fall where
    // they fall.
    point.store->allocate(sizeof(PartMatrix), alignof(PartMatrix));
    // The slot is the part's distance from first_part, so the part must lie in the array that
    // starts there; the third part uses kept + 2.
    m = point.kept + (&part - point.first_part);
    // A change of size clears the slot, so no cells of the former matrix stay behind.
    if (m->n != n) *m = PartMatrix{};
  } else {
    m = point.store->make<PartMatrix>();
  }
  m->n = n;
  part.s_matrix = m;
  return *m;
}

// A reciprocal two-port with equal reflections at both ends.
void symmetric_two_port(PartRecord& part, const MatrixPoint& point, Complex s11, Complex s21) {
  PartMatrix& m = new_matrix(part, point, 2);
  m.at(1, 1) = s11;
  m.at(2, 2) = s11;
  m.at(2, 1) = s21;
  m.at(1, 2) = s21;
}

bool microstrip(const Board& board) { return !board.not_microstrip; }

}  // namespace

// An fd of 0 gives rho 0 instead of a division by zero. The sweep index, the analysis and the kept
// matrices stay at their defaults for the caller to set.
MatrixPoint matrix_point(const Board& board, double f, Arena& store) {
  MatrixPoint p;
  p.f = f;
  p.rho = board.fd != 0 ? f / board.fd : 0;
  p.f_hz = f * prefix_multiplier(board.frequency_prefix);
  p.store = &store;
  return p;
}

LineCore line_core(double alpha_l, double beta_l, double z) {
  // std::exp overflows a double above about 709; the cap keeps e, and the products formed from it,
  // finite.
  if (alpha_l > 100) alpha_l = 100;
  const double e = std::exp(alpha_l);
  const double inv_e = 1 / e;
  const double ch = (e + inv_e) / 2;
  const double sh = (e - inv_e) / 2;
  const double cb = std::cos(beta_l);
  const double sb = std::sin(beta_l);
  LineCore core;
  // From sinh(a + jb) = sinh a cos b + j cosh a sin b and cosh(a + jb) = cosh a cos b + j sinh a
  // sin b.
  core.sinh_gl = {sh * cb, ch * sb};
  core.cosh_gl = {ch * cb, sh * sb};
  const Complex d = c_add(c_scale(2 * z, core.cosh_gl), c_scale(z * z + 1, core.sinh_gl));
  core.inv_d = c_recip(d);
  return core;
}

void line_matrix(PartsContext& context, PartRecord& part, const MatrixPoint& point) {
  const Board& board = context.board;
  // A "!" tline on microstrip follows dispersion: impedance and electrical
  // length are recomputed from its static model at every frequency.
  if (part.type_letter == 't' && part.advanced && microstrip(board)) {
    // Has to run before z_value and wavelengths are read below, or the matrix would use the values
    // of another frequency.
    ms_line_at(context.models, board, part, point.f_hz);
  }
  const double z = part.z_value / board.zd;
  // wavelengths counts at rho 1: a length of 0.25 at rho 2 gives an angle of pi.
  const double beta_l = kTwoPi * part.wavelengths * point.rho;
  const double alpha_l = line_attenuation(board, part, point.f_hz).even;
  const LineCore core = line_core(alpha_l, beta_l, z);
  Complex s11;
  Complex s21;
  // S11 = (z^2 - 1) sinh / D and S21 = 2 z / D. A lossless quarter wave with z = 2 has sinh = j,
  // cosh = 0 and D = 5j, so S11 = 0.6 and S21 = -0.8j, whose squares add up to 1.
  c_mul(s11, c_scale(z * z - 1, core.sinh_gl), core.inv_d);
  s21 = c_scale(2 * z, core.inv_d);
  symmetric_two_port(part, point, s11, s21);
}

// Superposes the even and the odd mode, each solved as a single line with its own impedance,
// length and attenuation. Their half sums give the elements within one line, their half
// differences those between the lines.
void cline_matrix(PartsContext& context, PartRecord& part, const MatrixPoint& point) {
  const Board& board = context.board;
  if (part.advanced && microstrip(board)) cm_pair_at(context.models, board, part, point.f_hz);
  const LineAttenuation alpha = line_attenuation(board, part, point.f_hz);

  // Half the reflection (a) and half the transmission (b) of one mode.
  struct Mode {
    Complex a, b;
  };
  auto mode = [&](double zo, double wavelengths, double alpha_l) {
    const double z = zo / board.zd;
    const LineCore core = line_core(alpha_l, kTwoPi * wavelengths * point.rho, z);
    Mode m;
    c_mul(m.a, c_scale(0.5 * (z * z - 1), core.sinh_gl), core.inv_d);
    m.b = c_scale(z, core.inv_d);
    return m;
  };
  const Mode even = mode(part.z_value, part.wavelengths, alpha.even);
  const Mode odd = mode(part.z_value_2, part.wavelengths_odd, alpha.odd);

  PartMatrix& m = new_matrix(part, point, 4);
  for (int j = 1; j <= 4; ++j) {
    for (int i = 1; i <= 4; ++i) {
      // Terminals 1 and 2 are the ends of one line, 3 and 4 those of the other, and 3 and 4 fold
      // onto 1 and 2. Element (3,1) thus becomes even.a - odd.a and (4,1) even.b - odd.b; with
      // equal modes both vanish and the lines are uncoupled.
      const int ii = i <= 2 ? i : i - 2;
      const int jj = j <= 2 ? j : j - 2;
      const Complex& me = ii == jj ? even.a : even.b;
      const Complex& mo = ii == jj ? odd.a : odd.b;
      const bool same_line = (i <= 2) == (j <= 2);
      m.at(i, j) = same_line ? c_add(me, mo) : c_sub(me, mo);
    }
  }
}

// The element lies in series between the two terminals, so S11 + S21 = 1 and one of them gives the
// other. The values are used as already normalised. A resistance of 2 in impedance form and a
// conductance of 0.5 in admittance form both give 0.5 and 0.5.
void lumped_matrix(PartRecord& part, const MatrixPoint& point) {
  const double r = part.z_value;
  const double x_plus = part.z_value_2;
  const double x_minus = part.wavelengths;
  const Complex one{1, 0};
  const bool impedance = part.lumped_form > 0;
  Complex through;  // S21 of the impedance form, S11 of the admittance form
  // Kept apart because x_minus / rho would divide by zero here.
  if (point.f == 0) {
    // At direct current a series capacitance blocks and a parallel
    // inductance shorts: only the real part is left, unless X- is present.
    if (x_minus == 0) {
      through = {impedance ? 1 / (1 + r / 2) : 1 / (1 + 2 * r), 0};
    } else {
      // Zero means S21 = 0 in the impedance form, a block, and S11 = 0 in the admittance form, a
      // short that passes everything.
      through = {0, 0};
    }
  } else {
    const Complex v{r, x_plus * point.rho + x_minus / point.rho};
    through = impedance ? c_recip(c_add(one, c_scale(0.5, v))) : c_recip(c_add(one, c_scale(2, v)));
  }
  const Complex other = c_sub(one, through);
  if (impedance) {
    symmetric_two_port(part, point, other, through);
  } else {
    symmetric_two_port(part, point, through, other);
  }
}

void xformer_matrix(PartRecord& part, const MatrixPoint& point) {
  const double n = part.z_value;
  const double n2 = n * n;
  PartMatrix& m = new_matrix(part, point, 2);
  // The two ends reflect with opposite signs. A ratio of 2 gives S11 = 0.6, S22 = -0.6 and S21 =
  // 0.8; a ratio of 1 passes everything.
  const double s11 = (n2 - 1) / (n2 + 1);
  const double s21 = 2 * n / (n2 + 1);
  m.at(1, 1) = {s11, 0};
  m.at(2, 2) = {-s11, 0};
  m.at(2, 1) = {s21, 0};
  m.at(1, 2) = {s21, 0};
}

void attenuator_matrix(PartRecord& part, const MatrixPoint& point) {
  // z_value is the loss in decibels: 20 gives a factor of 0.1. Both ends are matched.
  const double a = std::exp(-std::numbers::ln10 * part.z_value / 20);
  symmetric_two_port(part, point, {0, 0}, {a, 0});
}

bool device_matrix(PartsContext& context, PartRecord& part, const MatrixPoint& point) {
  const int n = part.terminal_count;
  if (part.device_matrices == nullptr || n < 1 || n > kMaxTerminals || context.devices == nullptr ||
      point.analysis == nullptr) {
    context.errors.parse_error = true;
    context.messages.message_code = kDeviceFrequencyRange;
    return false;
  }
  // Point 0 rebuilds the list for the frequencies of the current sweep and later points only read
  // it, so a new sweep has to begin with index 0.
  if (point.index == 0 || part.point_matrices == nullptr) {
    if (part.point_matrices == nullptr) {
      part.point_matrices = context.devices->state.store.new_point_matrices();
    }
    static const std::vector<double> kNoFrequencies;
    const std::vector<double>& data =
        part.device_frequencies != nullptr ? part.device_frequencies->values : kNoFrequencies;
    build_point_matrices(part.point_matrices->list, n, data, part.device_matrices->values,
                         point.analysis->point_frequencies);
  }
  const PointMatrixList& list = part.point_matrices->list;
  const std::size_t entry = point.component_sweep ? 1 : static_cast<std::size_t>(point.index);
  // An index beyond the list is an inconsistency of the program, not of the user's data, so it
  // goes to network_fatal instead of a message.
  if (entry >= list.points.size()) network_fatal(*point.analysis, kExitSOutOfRange);
  const DevicePointMatrix& m = list.points[entry];
  if (!m.present) {
    // "Frequency out of" / "range given" / "in device file".
    context.errors.parse_error = true;
    context.messages.message_code = kDeviceFrequencyRange;
    return false;
  }
  // Taken only once the point is known to be present; a failed call leaves the part's s_matrix as
  // it was.
  PartMatrix& s = new_matrix(part, point, n);
  const std::size_t size = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  for (std::size_t e = 0; e < size; ++e) {
    const DeviceValue v = list.values[m.offset + e];
    s.s[e] = {v.real(), v.imag()};
  }
  return true;
}

// The index is not checked and must lie within the part list. Of the known types only 'd' and 'i'
// can return false.
bool build_part_matrix(PartsContext& context, int index, const MatrixPoint& point) {
  PartRecord& part = context.list.parts[static_cast<std::size_t>(index)];
  switch (part.type_letter) {
    case 'a': attenuator_matrix(part, point); return true;
    case 'c': cline_matrix(context, part, point); return true;
    case 'l': lumped_matrix(part, point); return true;
    case 'q':
    case 't': line_matrix(context, part, point); return true;
    case 'x': xformer_matrix(part, point); return true;
    case 'd':
    case 'i': return device_matrix(context, part, point);
    default:
      context.errors.parse_error = true;
      assign_message(context.messages, "Part analysis", "unknown type", "");
      return false;
  }
}

}  // namespace mivo
