// SPDX-License-Identifier: GPL-3.0-or-later
#include "parts/design_variables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "parts/values.h"

namespace mivo {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Parses [sign] digits [. digits] at pos; pos moves past it.
bool read_range_number(std::string_view text, std::size_t& pos, double& value) {
  std::string number;
  std::size_t i = pos;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool digits = false;
  while (i < text.size() && (is_digit(text[i]) || text[i] == '.' || text[i] == ',')) {
    digits = digits || is_digit(text[i]);
    number += text[i] == ',' ? '.' : text[i];
    ++i;
  }
  int fail_position = 0;
  if (!digits || !convert_decimal(number, false, value, fail_position)) return false;
  pos = i;
  return true;
}

// The span of a "~" at mark: the range when one follows at once.
std::size_t mark_end_at(std::string_view text, std::size_t mark, DesignMark* out) {
  std::size_t pos = mark + 1;
  double low = 0, high = 0;
  if (read_range_number(text, pos, low) && pos < text.size() && text[pos] == ':') {
    ++pos;
    if (read_range_number(text, pos, high)) {
      if (out != nullptr) {
        out->has_range = true;
        out->low = low;
        out->high = high;
      }
      return pos;
    }
  }
  return mark + 1;
}

// Offsets of the "~" marks outside parenthesised comments.
std::vector<std::size_t> mark_positions(std::string_view text) {
  std::vector<std::size_t> found;
  bool comment = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') comment = true;
    if (text[i] == ')') comment = false;
    if (!comment && text[i] == '~') found.push_back(i);
  }
  return found;
}

MarkScan refuse(MarkScan scan, std::string line1, std::string line2, std::size_t column) {
  scan.error = {std::move(line1), std::move(line2)};
  scan.error_column = static_cast<int>(column) + 1;
  return scan;
}

}  // namespace

std::string without_design_marks(std::string_view text) {
  std::string out;
  std::size_t from = 0;
  for (const std::size_t mark : mark_positions(text)) {
    if (mark < from) continue;
    out.append(text.substr(from, mark - from));
    from = mark_end_at(text, mark, nullptr);
  }
  out.append(text.substr(std::min(from, text.size())));
  return out;
}

int column_with_marks(std::string_view text, int column) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (const std::size_t mark : mark_positions(text)) {
    if (spans.empty() || mark >= spans.back().second) {
      spans.emplace_back(mark, mark_end_at(text, mark, nullptr));
    }
  }
  int kept = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool in_span = std::any_of(spans.begin(), spans.end(), [i](const auto& span) {
      return i >= span.first && i < span.second;
    });
    if (in_span) continue;
    if (++kept == column) return static_cast<int>(i) + 1;
  }
  return column + static_cast<int>(text.size()) - kept;
}

MarkScan scan_design_marks(std::string_view text, char type_letter) {
  MarkScan scan;
  const std::vector<std::size_t> marks = mark_positions(text);
  if (marks.empty()) return scan;
  if (type_letter == 'd' || type_letter == 'i') {
    return refuse(scan, "A device part has", "no design variables", marks.front());
  }
  // Only the transformer's ratio and the attenuator's dB may change sign.
  const bool signed_value = type_letter == 'x' || type_letter == 'a';

  // Spans of the marks, so that a range's numbers are not counted as values.
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (const std::size_t mark : marks) spans.emplace_back(mark, mark_end_at(text, mark, nullptr));

  for (const std::size_t m : marks) {
    DesignMark mark;
    mark.mark_begin = m;
    mark.mark_end = mark_end_at(text, m, &mark);

    // Back from the "~": the prefix and unit letters, blanks, the number.
    std::size_t k = m;
    while (k > 2 && text[k - 1] != ' ' && !is_number_char(text[k - 1]) && m - k < 3) --k;
    mark.unit_text = std::string(text.substr(k, m - k));
    while (k > 2 && text[k - 1] == ' ') --k;
    const std::size_t end = k;
    bool swept = false;
    while (k > 2 && (is_digit(text[k - 1]) || text[k - 1] == '.' || text[k - 1] == ',' ||
                     text[k - 1] == '?')) {
      swept = swept || text[k - 1] == '?';
      --k;
    }
    if (k > 2 && (text[k - 1] == '+' || text[k - 1] == '-')) --k;
    mark.number_begin = k;
    mark.number_end = end;
    if (swept) return refuse(scan, "A swept value cannot", "be a variable", m);
    std::string number(text.substr(k, end - k));
    std::replace(number.begin(), number.end(), ',', '.');
    int fail_position = 0;
    if (end == k || !convert_decimal(number, false, mark.number, fail_position)) {
      return refuse(scan, "~ must follow", "a value", m);
    }

    // Which number of the line this is, as the readers count them.
    int index = 0;
    bool in_number = false;
    for (std::size_t i = 0; i <= k && i < text.size(); ++i) {
      const bool in_span = std::any_of(spans.begin(), spans.end(), [i](const auto& span) {
        return i >= span.first && i < span.second;
      });
      const bool number_char = !in_span && is_number_char(text[i]);
      if (number_char && !in_number) ++index;
      if (!in_span) in_number = number_char;
    }
    mark.value_index = index;

    const double v = mark.number;
    if (!signed_value && v == 0) return refuse(scan, "A variable value", "cannot be 0", m);
    if (!mark.has_range) {
      if (v == 0) return refuse(scan, "A variable of 0", "needs a range", m);
      mark.low = std::min(v / 2, 2 * v);
      mark.high = std::max(v / 2, 2 * v);
    } else {
      if (!(mark.low < mark.high)) return refuse(scan, "A variable range", "needs LO below HI", m);
      if (v < mark.low || v > mark.high) {
        return refuse(scan, "A variable range", "must hold the value", m);
      }
      if (!signed_value && v > 0 && mark.low <= 0) {
        return refuse(scan, "A variable range", "must be positive", m);
      }
      if (!signed_value && v < 0 && mark.high >= 0) {
        return refuse(scan, "A variable range", "must be negative", m);
      }
    }
    scan.marks.push_back(mark);
  }
  return scan;
}

std::string design_number_text(double number, int significant, std::string_view like_text) {
  if (number == 0 || !std::isfinite(number)) return "0";
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(number))));
  const int decimals = std::clamp(significant - 1 - magnitude, 0, 15);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, number);
  std::string text = buffer;
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (!like_text.empty() && like_text.front() == '+' && number > 0) text.insert(0, "+");
  return text;
}

std::string with_design_number(std::string_view text, const DesignMark& mark, double number,
                               int significant, std::size_t max_length) {
  const std::string_view like = text.substr(mark.number_begin, mark.number_end - mark.number_begin);
  for (int digits = significant; digits >= 1; --digits) {
    std::string out(text.substr(0, mark.number_begin));
    out += design_number_text(number, digits, like);
    out.append(text.substr(mark.number_end));
    if (out.size() <= max_length) return out;
  }
  return {};
}

}  // namespace mivo
