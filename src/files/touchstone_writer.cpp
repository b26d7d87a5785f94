#include "files/touchstone_writer.h"

#include <charconv>
#include <cmath>
#include <numbers>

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
    case 'T': return {"THz", 1};
    default: return {"Hz", prefix_multiplier(prefix)};
  }
}

// " magnitude angle" in degrees.
void append_pair(std::string& text, const Complex& s) {
  const double magnitude = c_abs(s);
  const double angle = magnitude == 0 ? 0 : std::atan2(s.im, s.re) * 180 / std::numbers::pi;
  text += ' ';
  append_number(text, magnitude);
  text += ' ';
  append_number(text, angle);
}

}  // namespace

void append_number(std::string& text, double x) { append_number_12g(text, x); }

std::string touchstone_text(const Board& board, const std::string& comment_line,
                            const SweepDescriptor& swept, const BatchSweep& sweep,
                            const std::string& circuit_name) {
  const FrequencyUnit unit = frequency_unit(board.frequency_prefix);
  const int n = sweep.ports;
  std::string text = "! " + cp437_to_utf8(circuit_name) + ": S-parameters of " + std::to_string(n) +
                     (n == 1 ? " port" : " ports") + " from Mivo " + MIVO_VERSION + "\n";
  if (!comment_line.empty()) text += "! " + cp437_to_utf8(comment_line) + "\n";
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
    text += "! S MA R ";
    append_number(text, board.zd);
    text += ": magnitude and angle (degrees) in the rows below\n";
  } else {
    text += std::string("# ") + unit.name + " S MA R ";
    append_number(text, board.zd);
    text += '\n';
  }
  text.reserve(text.size() + sweep.s.size() * static_cast<std::size_t>(n * n + n) * 40);
  auto at = [n](const std::vector<Complex>& s, int i, int j) -> const Complex& {
    return s[static_cast<std::size_t>((i - 1) * n + j - 1)];
  };
  std::string f;
  for (std::size_t q = 0; q < sweep.s.size(); ++q) {
    const std::vector<Complex>& s = sweep.s[q];
    f.clear();
    append_number(f, sweep.frequencies[q] * (sweep.component_sweep ? 1.0 : unit.factor));
    text += f;
    if (n <= 2) {
      // One line a frequency; a two-port in the order S11 S21 S12 S22.
      append_pair(text, at(s, 1, 1));
      if (n == 2) {
        append_pair(text, at(s, 2, 1));
        append_pair(text, at(s, 1, 2));
        append_pair(text, at(s, 2, 2));
      }
      text += '\n';
      continue;
    }
    // One matrix row a line, the frequency on the first.
    for (int i = 1; i <= n; ++i) {
      if (i > 1) text.append(f.size(), ' ');
      for (int j = 1; j <= n; ++j) append_pair(text, at(s, i, j));
      text += '\n';
    }
  }
  return text;
}

}  // namespace mivo
