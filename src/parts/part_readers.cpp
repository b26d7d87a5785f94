// SPDX-License-Identifier: GPL-3.0-or-later
#include "parts/part_readers.h"

#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>

#include "parts/design_variables.h"
#include "parts/line_models.h"
#include "parts/line_synthesis.h"
#include "parts/values.h"
#include "platform/cp437.h"

namespace mivo {

namespace {

// ---------------------------------------------------------------------------
// Small text helpers. Positions are 1-based, as the messages and the error
// column count them.

// The line as the readers see it: design-variable marks taken out.
std::string part_text(const PartRecord& part) {
  return without_design_marks(part.text.substr(0, kPartTextLength));
}

char char_at(const std::string& text, int pos) {
  if (pos < 1 || static_cast<std::size_t>(pos) > text.size()) return ' ';
  return text[static_cast<std::size_t>(pos) - 1];
}

int last_non_blank(const std::string& text) {
  const auto pos = text.find_last_not_of(' ');
  return pos == std::string::npos ? 0 : static_cast<int>(pos) + 1;
}

bool contains(const std::string& text, char c) { return text.find(c) != std::string::npos; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool one_of(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

bool is_impedance_unit(char u) { return one_of(u, "SYZsyz") || u == kOhm; }
bool is_length_unit(char u) { return one_of(u, "Hhm") || u == kDegree; }

PartRecord& record(PartsContext& context, int part) {
  return context.list.parts[static_cast<std::size_t>(part)];
}

bool fail_with_code(PartsContext& context, int code) {
  context.errors.parse_error = true;
  context.messages.message_code = code;
  return false;
}

// Reads number n of the part's line; false when the read set parse_error.
bool read_value(PartsContext& context, int part, int n, PartValue& value) {
  const PartRecord& p = record(context, part);
  value = read_part_value(part_text(p), p.type_letter, n, part, context.parts_window_active,
                          context.messages, context.errors);
  return !context.errors.parse_error;
}

// Position of number n, or 0, without a message when it is absent.
int find_optional_number(PartsContext& context, const PartRecord& part, int n) {
  const bool quiet = context.errors.missing_number_quiet;
  context.errors.missing_number_quiet = true;
  const int position = find_number(part_text(part), n, context.messages, context.errors);
  context.errors.missing_number_quiet = quiet;
  return position;
}

// Common start of every reader: the type letter that the messages show, and
// no "!" model until a line reader sets one up (the line may have been a
// "!" tline before it was edited into another type). False when a
// design-variable mark cannot stand.
bool begin_read(PartsContext& context, int part) {
  PartRecord& p = record(context, part);
  context.errors.error_type_letter = p.type_letter;
  p.advanced = false;
  const MarkScan marks = scan_design_marks(p.text.substr(0, kPartTextLength), p.type_letter);
  if (marks.ok()) return true;
  context.errors.parse_error = true;
  context.errors.error_part = part;
  context.errors.error_column = marks.error_column;
  context.errors.error_column_valid = true;
  context.messages.message_lines[0] = marks.error[0];
  context.messages.message_lines[1] = marks.error[1];
  return false;
}

// Adds a length correction (number n of the line) to the drawn length.
bool apply_length_correction(PartsContext& context, int part, int n, double sqrt_eeff) {
  PartValue v;
  if (!read_value(context, part, n, v)) return false;
  PartRecord& p = record(context, part);
  const Board& board = context.board;
  if (v.unit == kDegree) {
    p.length += (v.value / 360.0) * board.wavelength_fd / sqrt_eeff;
  } else if (v.unit == 'h' || v.unit == 'H') {
    p.length += v.value * board.h;
  } else if (v.unit == 'm') {
    p.length += v.value;
  } else {
    return fail_with_code(context, kBadCorrectionUnits);
  }
  return true;
}

// The drawn length must fit the board and be above the resolution. The
// negated test also refuses a length that is not a number.
bool check_drawn_length(PartsContext& context, double length) {
  if (length > context.board.s) return fail_with_code(context, kLineLongerThanBoard);
  if (!(length >= current_resolution(context.models)))
    return fail_with_code(context, kLineTooShort);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// tline and qline

static bool read_line_part_unmarked(PartsContext& context, int part) {
  if (!begin_read(context, part)) return false;
  PartRecord& p = record(context, part);
  const Board& board = context.board;
  const char type = p.type_letter;
  const std::string text = part_text(p);

  p.loss_c = p.loss_d = p.loss_c_odd = p.loss_d_odd = 0;
  p.advanced = false;
  context.list.manhattan_part = is_manhattan_part(p, board);
  const bool manhattan = context.list.manhattan_part;
  choose_part_resolution(context.models, board, context.messages, manhattan);

  if (type == 'q' && contains(text, '!')) return fail_with_code(context, kLossyQline);
  const bool advanced = is_advanced(p);
  if (type == 't' && advanced && contains(text, '?'))
    return fail_with_code(context, kSweptLossyLine);

  // Impedance.
  PartValue v;
  if (!read_value(context, part, 1, v)) return false;
  if (v.swept && !register_sweep(context.list, part, 'z', v.prefix, v.unit, board, context.messages,
                                 context.errors)) {
    return false;
  }
  double z = 0;
  if (!impedance_from_unit(v.value, v.unit, board.zd, z))
    return fail_with_code(context, kBadImpedanceUnit);
  p.z_value = z;

  // Width: a bare "?" has no impedance to synthesise and takes the width of
  // the connector lines.
  if (v.swept && v.number_text == "1.0") {
    p.width = board.port_line_width;
  } else {
    p.width = synthesize_width(context.models, board, context.messages, context.errors, 't', z,
                               manhattan, context.list.sweep_active);
    if (context.errors.parse_error) return false;
  }

  // Effective permittivity for turning degrees into millimetres.
  double eeff = board.er;
  if (!board.not_microstrip && p.width > 0) eeff = microstrip_eeff(context.models, board, p.width);
  if (!(eeff >= 1.0) || !std::isfinite(eeff)) eeff = board.er;
  const double sqrt_eeff = std::sqrt(eeff);
  const double lambda0 = board.wavelength_fd;

  // Length.
  if (!read_value(context, part, 2, v)) return false;
  if (v.swept && !register_sweep(context.list, part, 'l', v.prefix, v.unit, board, context.messages,
                                 context.errors)) {
    return false;
  }
  if (v.unit == kDegree) {
    p.wavelengths = v.value / 360.0;
    p.length = lambda0 * p.wavelengths / sqrt_eeff;
  } else if (v.unit == 'm') {
    p.length = v.value;
    p.wavelengths = sqrt_eeff * v.value / lambda0;
    if (v.swept) set_sweep_scale(context.list, sqrt_eeff / lambda0, 0);
  } else if (v.unit == 'h' || v.unit == 'H') {
    p.length = v.value * board.h;
    p.wavelengths = sqrt_eeff * p.length / lambda0;
    if (v.swept) set_sweep_scale(context.list, sqrt_eeff * board.h / lambda0, 0);
  } else {
    return fail_with_code(context, kBadLengthUnit);
  }
  p.line_length = p.length;

  if (advanced && type == 't') {
    if (board.not_microstrip) {
      setup_sl_line(context.models, board, p);
    } else {
      setup_ms_line(context.models, board, p);
    }
  }

  if (manhattan) {
    p.width = board.manhattan_width;
    p.length = board.manhattan_length;
    // The drawn size no longer shows a negative length; refuse it here.
    if (p.line_length < 0) return fail_with_code(context, kLineTooShort);
  } else {
    p.width += board.a;
  }

  const int third = find_optional_number(context, p, 3);
  if (type == 't' && third > 0 && !manhattan) {
    if (!apply_length_correction(context, part, 3, sqrt_eeff)) return false;
  }
  if (!check_drawn_length(context, p.length)) return false;

  if (type == 'q' && third > 0) {
    if (!read_value(context, part, 3, v)) return false;
    if (v.swept && !register_sweep(context.list, part, 'Q', v.prefix, 'Q', board, context.messages,
                                   context.errors)) {
      return false;
    }
    if (is_length_unit(v.unit)) return fail_with_code(context, kQlineCorrection);
    // A Q at or below zero would make the line amplify.
    if (!(v.value > 0) || (v.unit != 'Q' && v.unit != 'q'))
      return fail_with_code(context, kBadQFactor);
    // alpha = beta / 2Q with beta = 2 pi / lambda_g; per unit length this is
    // independent of the length, which keeps a zero-length line finite.
    const double alpha = p.line_length != 0
                             ? std::numbers::pi * p.wavelengths / (v.value * p.line_length)
                             : std::numbers::pi * sqrt_eeff / (v.value * lambda0);
    const std::size_t q_pos = text.find_first_of("Qq", static_cast<std::size_t>(third - 1));
    const char after =
        q_pos == std::string::npos ? ' ' : char_at(text, static_cast<int>(q_pos) + 2);
    if (after == 'C' || after == 'c') {
      p.loss_c = alpha;
    } else {
      p.loss_d = alpha;
    }
  }

  p.line_offset = 0;
  p.terminal_count = 2;
  return true;
}

// ---------------------------------------------------------------------------
// cline

static bool read_cline_part_unmarked(PartsContext& context, int part) {
  if (!begin_read(context, part)) return false;
  PartRecord& p = record(context, part);
  const Board& board = context.board;
  const std::string text = part_text(p);

  context.list.manhattan_part = is_manhattan_part(p, board);
  const bool manhattan = context.list.manhattan_part;
  choose_part_resolution(context.models, board, context.messages, manhattan);
  const bool advanced = is_advanced(p);
  if (contains(text, '?') && advanced) return fail_with_code(context, kSweptLossyLine);

  p.loss_c = p.loss_d = p.loss_c_odd = p.loss_d_odd = 0;
  p.advanced = false;
  p.terminal_count = 4;
  int element = 0;
  double ze = 0, zo = 0;
  p.z_value = p.z_value_2 = p.wavelengths = p.length = 0;
  bool one_impedance = false;
  bool zo_given = false;

  for (int i = 1; i <= 3 && p.length == 0 && p.wavelengths == 0; ++i) {
    // Only the third number may be absent; reading the first two reports a
    // missing one.
    if (i == 3 && find_optional_number(context, p, 3) == 0) break;
    PartValue v;
    if (!read_value(context, part, i, v)) return false;
    if (v.swept) {
      if (is_impedance_unit(v.unit)) {
        if (!register_sweep(context.list, part, 'z', v.prefix, v.unit, board, context.messages,
                            context.errors)) {
          return false;
        }
        element = ze == 0 ? 1 : 2;
      } else if (is_length_unit(v.unit)) {
        if (!register_sweep(context.list, part, 'l', v.prefix, v.unit, board, context.messages,
                            context.errors)) {
          return false;
        }
        element = 5;
      }
    }
    double z = 0;
    if (impedance_from_unit(v.value, v.unit, board.zd, z)) {
      if (ze == 0) {
        ze = z;
      } else {
        zo = z;
        zo_given = true;
      }
    } else if (v.unit == kDegree) {
      p.wavelengths = v.value / 360.0;
    } else if (v.unit == 'm') {
      p.length = v.value;
      if (element == 5) element = 6;
    } else if (v.unit == 'h' || v.unit == 'H') {
      p.length = v.value * board.h;
      if (element == 5) element = 7;
    } else {
      return fail_with_code(context, kMissingClineUnit);
    }
    if (i == 2 && (p.length != 0 || p.wavelengths != 0)) one_impedance = true;
  }
  const int correction_number = one_impedance ? 3 : 4;

  if (zo == 0) {
    if (ze == 0) {
      // No impedance at all: the pair check reports the smallest odd impedance.
      synthesize_width(context.models, board, context.messages, context.errors, 'c', 0, manhattan,
                       context.list.sweep_active);
      context.errors.parse_error = true;
      return false;
    }
    zo = board.zd * board.zd / ze;
  } else if (zo_given) {
    if (element == 1) element = 3;
    if (element == 2) element = 4;
  }
  if (ze < zo) {
    std::swap(ze, zo);
    if (element == 1 || element == 2)
      element = 3 - element;
    else if (element == 3 || element == 4)
      element = 7 - element;
  }
  p.z_value = ze;
  p.z_value_2 = zo;
  if (element >= 1 && element <= 4) set_sweep_element(context.list, element);

  if (0.990001 * ze < zo) return fail_with_code(context, kClineImpedancesTooClose);

  synthesize_width(context.models, board, context.messages, context.errors, 'c', ze, manhattan,
                   context.list.sweep_active);
  if (context.errors.parse_error) return false;
  synthesize_width(context.models, board, context.messages, context.errors, 'c', zo, manhattan,
                   context.list.sweep_active);
  if (context.errors.parse_error) return false;

  auto manhattan_size = [&] {
    if (manhattan) {
      p.width = 0.05 * board.s;
      p.line_offset = 0.1 * board.s;
      p.length = 0.1 * board.s;
    }
  };

  PairRatios ratios = board.not_microstrip
                          ? synthesize_stripline_pair(context.models, board, ze, zo)
                          : synthesize_microstrip_pair(context.models, board, context.messages,
                                                       context.errors, p, ze, zo);
  if (context.errors.parse_error) {
    manhattan_size();
    return false;
  }
  const double u = ratios.w_over_h;
  const double g = ratios.s_over_h;
  // The pair synthesis leaves its last trial impedances in the record.
  p.z_value = ze;
  p.z_value_2 = zo;

  const double r = current_resolution(context.models);
  p.width = u * board.h + board.a;
  p.line_offset = (u + g) * board.h;
  if (!(p.line_offset - p.width >= r)) return fail_with_code(context, element > 0 ? 24 : 19);
  if (!(p.width >= r)) return fail_with_code(context, element > 0 ? 24 : 20);

  // Mode permittivities.
  double eps_e = board.er, eps_o = board.er, eps_avg = board.er;
  if (!board.not_microstrip) {
    const CoupledCapacitances with_dielectric = cm_capacitances(u, g, board.er);
    const CoupledCapacitances in_air = cm_capacitances(u, g, 1.0);
    eps_e = with_dielectric.even / in_air.even;
    eps_o = with_dielectric.odd / in_air.odd;
    eps_avg = mode_average_permittivity(eps_e, eps_o);
  }

  if (p.length == 0 && p.wavelengths == 0) return fail_with_code(context, kMissingClineLength);
  const double lambda0 = board.wavelength_fd;
  if (p.length == 0) p.length = lambda0 * p.wavelengths / std::sqrt(eps_avg);
  p.wavelengths = std::sqrt(eps_e) * p.length / lambda0;
  p.wavelengths_odd = std::sqrt(eps_o) * p.length / lambda0;
  p.line_length = p.length;

  if (element == 5) {
    set_sweep_scale(context.list, std::sqrt(eps_e) / std::sqrt(eps_avg),
                    std::sqrt(eps_o) / std::sqrt(eps_avg));
  } else if (element == 6) {
    set_sweep_scale(context.list, std::sqrt(eps_e) / lambda0, std::sqrt(eps_o) / lambda0);
  } else if (element == 7) {
    set_sweep_scale(context.list, std::sqrt(eps_e) * board.h / lambda0,
                    std::sqrt(eps_o) * board.h / lambda0);
  }

  const int correction = find_optional_number(context, p, correction_number);
  if (advanced) {
    if (board.not_microstrip) {
      setup_sl_pair(context.models, board, p, u, g);
    } else {
      cm_pair(context.models, board, u, g, p);
    }
  }
  if (correction > 0) {
    if (!apply_length_correction(context, part, correction_number, std::sqrt(eps_avg))) {
      return false;
    }
  }
  if (!manhattan) {
    if (!(p.length >= current_resolution(context.models)))
      return fail_with_code(context, kLineTooShort);
    if (p.length > board.s) return fail_with_code(context, kLineLongerThanBoard);
  } else if (p.line_length < 0) {
    return fail_with_code(context, kLineTooShort);
  }
  manhattan_size();
  return true;
}

// ---------------------------------------------------------------------------
// lumped

namespace {

// What the element scanner finds in one lumped line.
struct LumpedElements {
  double vr = 0;            // resistance or conductance
  double vp = 0;            // positive reactance or susceptance
  double vm = 0;            // negative reactance or susceptance
  double len = 0;           // drawn length in mm
  bool has_length = false;  // a length was given (it may be 0 or negative)
  char unit = '?';
  char kind = ' ';    // kind of the swept element
  char prefix = ' ';  // prefix of the swept element
  bool swept = false;
  bool parallel = false;
  int error_column = 0;
};

bool same_unit(char a, char b) {
  auto fold = [](char c) { return (c == 'Z' || c == 'Y') ? static_cast<char>(c + 32) : c; };
  return fold(a) == fold(b);
}

// Scans up to four elements: a resistance (a plain number), an inductance
// (H), a capacitance (F), a reactance (j before or after the number) and a
// length (m), joined by "+" or, when the line holds a parallel sign, in
// parallel. Returns false on any syntax error, with error_column set.
bool scan_lumped_elements(const std::string& text, const Board& board, LumpedElements& out) {
  const int last = last_non_blank(text);
  int p = 2;
  auto at = [&](int pos) { return pos <= last ? char_at(text, pos) : ' '; };
  auto advance = [&] {
    ++p;
    while (p <= last && char_at(text, p) == ' ') ++p;
  };
  auto fail_at = [&](int column) {
    out.error_column = column;
    return false;
  };
  auto starts_element = [](char c) {
    return c == '+' || c == ',' || c == '-' || c == '.' || is_digit(c) || c == '?' || c == 'j';
  };

  double inductance = 0, capacitance = 0;
  bool have_l = false, have_c = false, have_vr = false, have_vp = false, have_vm = false;
  out.parallel = contains(text, kParallel);

  for (int element = 0;; ++element) {
    while (p <= last && !starts_element(at(p))) ++p;
    if (p > last) break;
    if (element == 4) return fail_at(p);  // more elements than a lumped part has

    const int element_start = p;
    double sign = 1;
    char kind = ' ';
    bool swept = false;
    if (at(p) == '+') advance();
    if (at(p) == '-') {
      sign = -1;
      advance();
    }
    if (at(p) == 'j') {
      kind = 'j';
      advance();
    }
    if (at(p) == '?') {
      if (out.swept) return fail_at(p);  // a second "?" in the line
      swept = out.swept = true;
      advance();
    }

    std::string number;
    const int number_start = p;
    while (p <= last && (is_digit(at(p)) || at(p) == '.' || at(p) == ',')) {
      number += at(p) == ',' ? '.' : at(p);
      ++p;
    }
    out.error_column = p;
    if (p <= last && at(p) == ' ') advance();

    char prefix = ' ';
    if (is_prefix_letter(at(p)) && p < last) {
      const char next = at(p + 1);
      if (!one_of(next, "FHSYZmyz") && next != kOhm) return fail_at(p);
      if (next == 'm' && p + 1 != last) return fail_at(p);
      prefix = at(p);
      advance();
    }

    char c = at(p);
    if (p < last && (one_of(c, "?FHSYZyz") || c == kOhm)) {
      const char n = at(p + 1);
      if (!(n == ' ' || n == '+' || n == '-' || n == '.' || is_digit(n) || n == kParallel)) {
        return fail_at(p);
      }
    }
    c = at(p);
    if (p <= last && (c == 'F' || c == 'H' || c == 'j' || c == 'm')) {
      kind = c;
      advance();
    }
    c = at(p);
    if (p <= last && (one_of(c, "SYZyz") || c == kOhm)) {
      // One unit serves the whole line; two different ones contradict.
      if (out.unit != '?' && !same_unit(out.unit, c)) return fail_at(p);
      out.unit = c;
      advance();
    }

    double number_value = 0;
    int fail_position = 0;
    if (!convert_decimal(number, false, number_value, fail_position)) {
      if (!swept || kind == 'm') return fail_at(number_start + fail_position - 1);
      number_value = 1.0;
    }
    // A length only sizes the drawing; sweeping it would sweep nothing.
    if (swept && kind == 'm') return fail_at(element_start);

    const double value = sign * number_value * prefix_multiplier(prefix);
    switch (kind) {
      case 'F':
        if (have_c) return fail_at(element_start);
        have_c = true;
        capacitance = value == 0 ? 1e-50 : value;
        break;
      case 'H':
        if (have_l) return fail_at(element_start);
        have_l = true;
        inductance = value == 0 ? 1e-50 : value;
        break;
      case 'j':
        if (value > 0) {
          if (have_vp) return fail_at(element_start);
          have_vp = true;
          out.vp = value;
        } else {
          if (have_vm) return fail_at(element_start);
          have_vm = true;
          out.vm = value;
        }
        break;
      case 'm':
        if (out.has_length) return fail_at(element_start);
        out.has_length = true;
        out.len = 1000.0 * value;
        break;
      default:
        if (have_vr) return fail_at(element_start);
        have_vr = true;
        out.vr = value;
        break;
    }
    if (swept) {
      if (kind != ' ') out.kind = kind;
      out.prefix = prefix;
    }
  }

  // Conversion to the line's form.
  const double omega = 2.0 * std::numbers::pi * design_frequency_hz(board);
  const double zd = board.zd;
  auto invert = [](double x) { return x == 0 ? 0.0 : 1.0 / x; };
  if (out.parallel && (out.unit == kOhm || out.unit == 'z' || out.unit == 'Z')) {
    out.vr = invert(out.vr);
    const double new_vp = -invert(out.vm);
    const double new_vm = -invert(out.vp);
    out.vp = new_vp == 0 ? 0.0 : new_vp;
    out.vm = new_vm == 0 ? 0.0 : new_vm;
    out.unit = out.unit == kOhm ? 'S' : 'y';
  }
  if (have_c) {
    const double wc = omega * capacitance;
    if (out.unit == kOhm) {
      out.vm -= 1.0 / wc;
    } else if (out.unit == 'z' || out.unit == 'Z') {
      out.vm -= 1.0 / (zd * wc);
    } else if (out.unit == 'y' || out.unit == 'Y') {
      out.vp += zd * wc;
    } else if (out.unit == 's' || out.unit == 'S') {
      out.vp += wc;
    } else if (out.parallel) {
      out.unit = 'S';
      out.vr = invert(out.vr);
      out.vp += wc;
    } else {
      out.unit = kOhm;
      out.vm -= 1.0 / wc;
    }
  }
  if (have_l) {
    const double wl = omega * inductance;
    if (out.unit == kOhm) {
      out.vp += wl;
    } else if (out.unit == 'z' || out.unit == 'Z') {
      out.vp += wl / zd;
    } else if (out.unit == 'y' || out.unit == 'Y') {
      out.vm -= zd / wl;
    } else if (out.unit == 's' || out.unit == 'S') {
      out.vm -= 1.0 / wl;
    } else if (out.parallel) {
      out.unit = 'S';
      out.vr = invert(out.vr);
      out.vm -= 1.0 / wl;
    } else {
      out.unit = kOhm;
      out.vp += wl;
    }
  }
  return out.unit != '?';  // a line of bare numbers has no meaning
}

}  // namespace

static bool read_lumped_part_unmarked(PartsContext& context, int part) {
  if (!begin_read(context, part)) return false;
  PartRecord& p = record(context, part);
  const Board& board = context.board;
  p.terminal_count = 2;
  p.line_offset = 0;
  // The drawn length is checked against this part's own resolution, not the
  // one left behind by the line read before it.
  context.list.manhattan_part = is_manhattan_part(p, board);
  choose_part_resolution(context.models, board, context.messages, context.list.manhattan_part);

  LumpedElements e;
  if (!scan_lumped_elements(part_text(p), board, e)) {
    context.errors.error_column = e.error_column;
    context.errors.error_column_valid = true;
    context.errors.error_part = part;
    return fail_with_code(context, kLumpedDescription);
  }

  if (e.swept) {
    const int nonzero = (e.vr != 0) + (e.vp != 0) + (e.vm != 0);
    if (nonzero != 1) return fail_with_code(context, kOneSweptParameter);
    if (e.parallel) return fail_with_code(context, kParallelSwept);
    const int element = e.vr != 0 ? 1 : (e.vp != 0 ? 2 : 3);
    if (!register_sweep(context.list, part, e.kind, e.prefix, e.unit, board, context.messages,
                        context.errors)) {
      return false;
    }
    set_sweep_element(context.list, element);
  }

  // A given length of 0 is refused below like any other too short length;
  // only a line without a length is drawn at the default size.
  p.length = (context.list.manhattan_part || !e.has_length) ? 0.1 * board.s : e.len;
  p.width = 0.05 * board.s;

  const double zd = board.zd;
  if (e.unit == kOhm) {
    p.z_value = e.vr / zd;
    p.z_value_2 = e.vp / zd;
    p.wavelengths = e.vm / zd;
    p.lumped_form = 1;
  } else if (e.unit == 'z' || e.unit == 'Z') {
    p.z_value = e.vr;
    p.z_value_2 = e.vp;
    p.wavelengths = e.vm;
    p.lumped_form = 1;
  } else if (e.unit == 's' || e.unit == 'S') {
    p.z_value = e.vr * zd;
    p.z_value_2 = e.vp * zd;
    p.wavelengths = e.vm * zd;
    p.lumped_form = -1;
  } else {
    p.z_value = e.vr;
    p.z_value_2 = e.vp;
    p.wavelengths = e.vm;
    p.lumped_form = -1;
  }
  if (p.z_value < 0) p.z_value *= 0.999999999999999;

  if (!(p.length > current_resolution(context.models)))
    return fail_with_code(context, kLumpedLengthUnit);
  return true;
}

// ---------------------------------------------------------------------------
// transformer and attenuator

namespace {

// The start shared by the transformer and the attenuator: a two-terminal
// part of one value that takes no prefix (else coded message no_prefix_code).
bool read_single_value(PartsContext& context, int part, int no_prefix_code, PartValue& v) {
  if (!begin_read(context, part)) return false;
  PartRecord& p = record(context, part);
  p.terminal_count = 2;
  p.line_offset = 0;
  if (!read_value(context, part, 1, v)) return false;
  if (v.prefix != ' ') return fail_with_code(context, no_prefix_code);
  return true;
}

}  // namespace

static bool read_transformer_part_unmarked(PartsContext& context, int part) {
  PartValue v;
  if (!read_single_value(context, part, 28, v)) return false;
  PartRecord& p = record(context, part);
  if (v.swept && !register_sweep(context.list, part, 't', v.prefix, v.unit, context.board,
                                 context.messages, context.errors)) {
    return false;
  }
  p.length = p.width = 0.1 * context.board.s;
  p.z_value = v.value;
  // An impedance ratio is the square of the turns ratio; its sign keeps the
  // 180 degree phase shift.
  if (v.unit == 'Z' || v.unit == 'z') {
    p.z_value = std::sqrt(std::fabs(v.value));
    if (v.value < 0) p.z_value = -p.z_value;
  }
  return true;
}

static bool read_attenuator_part_unmarked(PartsContext& context, int part) {
  PartValue v;
  if (!read_single_value(context, part, 29, v)) return false;
  PartRecord& p = record(context, part);
  if (v.unit != '?' && v.unit != 'D' && v.unit != 'd')
    return fail_with_code(context, kAttenuationInDb);
  if (std::fabs(v.value) > 100) return fail_with_code(context, kAttenuationRange);
  if (v.swept && !register_sweep(context.list, part, 'a', v.prefix, v.unit, context.board,
                                 context.messages, context.errors)) {
    return false;
  }
  p.width = p.length = 0.1 * context.board.s;
  p.z_value = v.value;
  return true;
}

namespace {

// A refusal's column in the line as typed: the readers count in the line
// with its design-variable marks taken out.
bool in_typed_columns(PartsContext& context, int part, bool ok) {
  const std::string text = record(context, part).text.substr(0, kPartTextLength);
  if (!ok && context.errors.error_column_valid &&
      scan_design_marks(text, record(context, part).type_letter).ok()) {
    context.errors.error_column = column_with_marks(text, context.errors.error_column);
  }
  return ok;
}

}  // namespace

bool read_line_part(PartsContext& context, int part) {
  return in_typed_columns(context, part, read_line_part_unmarked(context, part));
}
bool read_cline_part(PartsContext& context, int part) {
  return in_typed_columns(context, part, read_cline_part_unmarked(context, part));
}
bool read_lumped_part(PartsContext& context, int part) {
  return in_typed_columns(context, part, read_lumped_part_unmarked(context, part));
}
bool read_transformer_part(PartsContext& context, int part) {
  return in_typed_columns(context, part, read_transformer_part_unmarked(context, part));
}
bool read_attenuator_part(PartsContext& context, int part) {
  return in_typed_columns(context, part, read_attenuator_part_unmarked(context, part));
}

}  // namespace mivo
