// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/touchstone_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

#include "analysis/atan2_without_errno.h"
#include "files/number_text.h"
#include "parts/values.h"
#include "platform/cp437.h"

namespace mivo {

namespace {

// The frequency unit of the board's fd prefix, with the factor that turns
// fd units into that unit (prefixes without a Touchstone unit give Hz).
struct FrequencyUnit {
  const char* name;
  double factor;
};
FrequencyUnit frequency_unit(char prefix) {
  switch (prefix) {
    case ' ': return {"Hz", 1};
    case 'k': return {"kHz", 1};
    case 'M': return {"MHz", 1};
    case 'G': return {"GHz", 1};
    // THz is not a Touchstone unit.
    case 'T': return {"GHz", 1000};
    default: return {"Hz", prefix_multiplier(prefix)};
  }
}

// The angle of s in degrees, 0 for a zero; magnitude is c_abs(s).
double degrees(const Complex& s, double magnitude) {
  return magnitude == 0 ? 0 : atan2_without_errno(s.im, s.re) * 180 / std::numbers::pi;
}

// The room a number takes in a row buffer: to_chars needs at most 24
// characters at 17 digits, the 12-digit writer kNumberRoom.
constexpr std::size_t kValueRoom = 40;
static_assert(kValueRoom >= kNumberRoom);

char* write_value(char* out, double x, int digits) {
  if (digits == 12) return write_number_12g(out, x);
  return std::to_chars(out, out + kValueRoom, x == 0 ? 0.0 : x, std::chars_format::general, digits)
      .ptr;
}

// One S value as the option line's pair (format letter Format): " magnitude
// angle" (degrees), " dB angle" or " real imaginary"; out has room for
// 2 + 2 kValueRoom bytes. The letter is a template argument so that a row
// does not ask for it at every pair.
template <char Format>
char* write_pair(char* out, const Complex& s, int digits) {
  double first;
  double second;
  if constexpr (Format == 'R') {
    first = s.re;
    second = s.im;
  } else {
    const double magnitude = c_abs(s);
    if constexpr (Format == 'D') {
      // A zero has no dB value; -999 dB reads back as 1e-50.
      first = magnitude > 0 ? 20 * std::log10(magnitude) : -999;
    } else {
      first = magnitude;
    }
    second = degrees(s, magnitude);
  }
  *out++ = ' ';
  out = write_value(out, first, digits);
  *out++ = ' ';
  return write_value(out, second, digits);
}

const char* format_name(char format) { return format == 'D' ? "DB" : format == 'R' ? "RI" : "MA"; }

}  // namespace

void append_number(std::string& text, double x) { append_number_12g(text, x); }

void append_number(std::string& text, double x, int digits) {
  if (digits == 12) {
    append_number(text, x);
    return;
  }
  char buffer[40];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, x == 0 ? 0.0 : x,
                                 std::chars_format::general, digits);
  text.append(buffer, end.ptr);
}

void append_noise_data(std::string& text, const std::vector<NoiseParameters>& rows, double zd,
                       double factor, bool version2, int digits) {
  if (rows.empty()) return;
  text +=
      version2 ? "[Noise Data]\n" : "! Noise parameters: f, Fmin dB, |Gopt|, angle Gopt, Rn/R\n";
  const int frequency_digits = std::max(digits, 12);
  for (const NoiseParameters& row : rows) {
    append_number(text, row.frequency * factor, frequency_digits);
    const double magnitude = std::abs(row.gamma_opt);
    const double angle = magnitude == 0 ? 0 : std::arg(row.gamma_opt) * 180 / std::numbers::pi;
    for (const double x :
         {row.fmin_db, magnitude, angle, version2 ? row.rn_normalised * zd : row.rn_normalised}) {
      text += ' ';
      append_number(text, x, digits);
    }
    text += '\n';
  }
}

BatchSweep keep_ports(const BatchSweep& sweep, const std::vector<int>& ports) {
  return keep_ports(sweep, ports, {0, sweep.s.size()});
}

BatchSweep keep_ports(const BatchSweep& sweep, const std::vector<int>& ports, SweepPoints points) {
  BatchSweep kept;
  const int n = static_cast<int>(ports.size());
  kept.ports = n;
  const auto first = sweep.frequencies.begin() + static_cast<std::ptrdiff_t>(points.first);
  kept.frequencies.assign(first, first + static_cast<std::ptrdiff_t>(points.count));
  kept.component_sweep = sweep.component_sweep;
  kept.s.assign(points.count, static_cast<std::size_t>(n * n));
  for (std::size_t q = 0; q < points.count; ++q) {
    const SweepRows::ConstRow s = sweep.s[points.first + q];
    const SweepRows::Row row = kept.s[q];
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        row[static_cast<std::size_t>(i * n + j)] =
            s[static_cast<std::size_t>((ports[static_cast<std::size_t>(i)] - 1) * sweep.ports +
                                       ports[static_cast<std::size_t>(j)] - 1)];
      }
    }
  }
  return kept;
}

std::string connector_comment(const std::vector<int>& ports, int connectors) {
  std::string line = "ports 1 to " + std::to_string(ports.size()) + " are the board's connectors";
  for (int p : ports) line += ' ' + std::to_string(p);
  return line + " of " + std::to_string(connectors);
}

std::string touchstone_text(const Board& board, const std::string& comment_line,
                            const SweepDescriptor& swept, const BatchSweep& sweep,
                            const std::string& circuit_name, const TouchstoneOptions& options,
                            const std::vector<NoiseParameters>& noise) {
  return touchstone_text(board, comment_line, swept, sweep, {0, sweep.s.size()}, circuit_name,
                         options, noise);
}

std::string touchstone_text(const Board& board, const std::string& comment_line,
                            const SweepDescriptor& swept, const BatchSweep& sweep,
                            SweepPoints points, const std::string& circuit_name,
                            const TouchstoneOptions& options,
                            const std::vector<NoiseParameters>& noise) {
  const FrequencyUnit unit = frequency_unit(board.frequency_prefix);
  const int n = sweep.ports;
  std::string text = "! " + cp437_to_utf8(circuit_name) + ": S-parameters of " + std::to_string(n) +
                     (n == 1 ? " port" : " ports") + " from Mivo " + MIVO_VERSION + "\n";
  if (!comment_line.empty()) text += "! " + cp437_to_utf8(comment_line) + "\n";
  for (const std::string& comment : options.comments) text += "! " + comment + "\n";
  const bool version2 = options.version == 2 && !sweep.component_sweep;
  if (version2) text += "[Version] 2.0\n";
  if (sweep.component_sweep) {
    // The same rows with the swept value in the first column; no option
    // line, so that no reader takes the values for frequencies.
    std::string unit_label = swept.unit_label;
    while (!unit_label.empty() && unit_label.back() == ' ') unit_label.pop_back();
    while (!unit_label.empty() && unit_label.front() == ' ') unit_label.erase(0, 1);
    text += "! " + cp437_to_utf8(swept.part_label) + " swept at fd = ";
    append_number(text, board.fd);
    text += std::string(" ") + unit.name + "; column 1: its value" +
            (unit_label.empty() ? "" : " in " + cp437_to_utf8(unit_label)) + "\n";
    text += std::string("! S ") + format_name(options.format) + " R ";
    append_number(text, board.zd);
    text += options.format == 'D'   ? ": dB and angle (degrees) in the rows below\n"
            : options.format == 'R' ? ": real and imaginary parts in the rows below\n"
                                    : ": magnitude and angle (degrees) in the rows below\n";
  } else {
    text += std::string("# ") + unit.name + " S " + format_name(options.format) + " R ";
    append_number(text, board.zd);
    text += '\n';
  }
  if (version2) {
    text += "[Number of Ports] " + std::to_string(n) + "\n";
    // Version 1's order S11 S21 S12 S22, which 2.0 asks to be named.
    if (n == 2) text += "[Two-Port Data Order] 21_12\n";
    text += "[Number of Frequencies] " + std::to_string(points.count) + "\n";
    if (n == 2 && !noise.empty()) {
      text += "[Number of Noise Frequencies] " + std::to_string(noise.size()) + "\n";
    }
    text += "[Reference]";
    for (int p = 0; p < n; ++p) {
      text += ' ';
      append_number(text, board.zd);
    }
    text += "\n[Network Data]\n";
  }
  // Frequencies keep at least 12 digits, so that a fine grid stays ascending.
  const int frequency_digits = std::max(options.digits, 12);
  text.reserve(text.size() + points.count * static_cast<std::size_t>(n * n + n) * 40);
  auto at = [n](SweepRows::ConstRow s, int i, int j) -> const Complex& {
    return s[static_cast<std::size_t>((i - 1) * n + j - 1)];
  };
  // A point's lines are written in one buffer and appended together.
  const std::size_t line_room =
      kValueRoom + static_cast<std::size_t>(std::max(n, 4)) * (2 + 2 * kValueRoom) + 1;
  std::string lines(static_cast<std::size_t>(n <= 2 ? 1 : n) * line_room, '\0');
  char* const start = lines.data();
  const int digits = options.digits;
  const auto write_rows = [&](auto pair) {
    for (std::size_t q = points.first; q < points.first + points.count; ++q) {
      const SweepRows::ConstRow s = sweep.s[q];
      char* p =
          write_value(start, sweep.frequencies[q] * (sweep.component_sweep ? 1.0 : unit.factor),
                      frequency_digits);
      const auto frequency_size = static_cast<std::size_t>(p - start);
      if (n <= 2) {
        // One line a frequency; a two-port in the order S11 S21 S12 S22.
        p = pair(p, at(s, 1, 1));
        if (n == 2) {
          p = pair(p, at(s, 2, 1));
          p = pair(p, at(s, 1, 2));
          p = pair(p, at(s, 2, 2));
        }
        *p++ = '\n';
      } else {
        // One matrix row a line, the frequency on the first; the blanks under
        // it are written at the longest a frequency takes, and overwritten.
        for (int i = 1; i <= n; ++i) {
          if (i > 1) {
            std::memset(p, ' ', kValueRoom);
            p += frequency_size;
          }
          for (int j = 1; j <= n; ++j) p = pair(p, at(s, i, j));
          *p++ = '\n';
        }
      }
      text.append(start, p);
    }
  };
  switch (options.format) {
    case 'D':
      write_rows([digits](char* p, const Complex& s) { return write_pair<'D'>(p, s, digits); });
      break;
    case 'R':
      write_rows([digits](char* p, const Complex& s) { return write_pair<'R'>(p, s, digits); });
      break;
    default:
      write_rows([digits](char* p, const Complex& s) { return write_pair<'M'>(p, s, digits); });
      break;
  }
  if (n == 2 && !sweep.component_sweep) {
    append_noise_data(text, noise, board.zd, unit.factor, version2, options.digits);
  }
  if (version2) text += "[End]\n";
  return text;
}

}  // namespace mivo
