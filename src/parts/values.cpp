// SPDX-License-Identifier: GPL-3.0-or-later
#include "parts/values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437.h"

namespace mivo {

namespace {

constexpr std::size_t kPartLineLength = 22;

// Character at 1-based position pos, a blank beyond the text.
char char_at(std::string_view text, int pos) {
  if (pos < 1 || static_cast<std::size_t>(pos) > text.size()) return ' ';
  return text[static_cast<std::size_t>(pos) - 1];
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// 1-based position of the last non-blank character, 0 for a blank text.
int last_non_blank(std::string_view text) {
  const auto pos = text.find_last_not_of(' ');
  return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}

// |v| rounded to `decimals` places, half away from zero, as the decimal digits
// of round(|v| * 10^decimals). Rounding works on the shortest decimal text
// that reads back as v, so 12.345 rounds to 12.35 as a reader expects, not to
// 12.34 as its binary value (12.3449999...) would.
std::string rounded_digits(double v, int decimals) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(v),
                                    std::chars_format::scientific);
  const std::string_view sci(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  // sci is d[.ddd]e±xx
  const auto e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::from_chars(sci.data() + e_pos + 1 + (sci[e_pos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exponent);
  if (digits == "0") return "0";

  // Digit i has weight 10^(exponent - i); keep those of weight >= 10^-decimals.
  const long keep = static_cast<long>(exponent) + decimals + 1;
  if (keep < 0) return "0";
  if (keep == 0) return digits[0] >= '5' ? "1" : "0";
  if (static_cast<std::size_t>(keep) >= digits.size()) {
    return digits + std::string(static_cast<std::size_t>(keep) - digits.size(), '0');
  }
  const bool round_up = digits[static_cast<std::size_t>(keep)] >= '5';
  digits.resize(static_cast<std::size_t>(keep));
  if (round_up) {
    std::size_t i = digits.size();
    while (i > 0) {
      --i;
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        return digits;
      }
    }
    digits.insert(digits.begin(), '1');
  }
  return digits;
}

// v in fixed-point form with `decimals` places (half away from zero),
// right-aligned in `width` characters (longer when needed).
std::string fixed_text(double v, int decimals, int width) {
  std::string text;
  if (std::isnan(v)) {
    text = "nan";
  } else if (std::isinf(v)) {
    text = v < 0 ? "-inf" : "inf";
  } else {
    decimals = std::max(decimals, 0);
    std::string n = rounded_digits(v, decimals);
    if (n.size() < static_cast<std::size_t>(decimals) + 1) {
      n.insert(0, static_cast<std::size_t>(decimals) + 1 - n.size(), '0');
    }
    const std::size_t int_len = n.size() - static_cast<std::size_t>(decimals);
    text = n.substr(0, int_len);
    if (decimals > 0) text += "." + n.substr(int_len);
    const bool zero = n.find_first_not_of('0') == std::string::npos;
    if (v < 0 && !zero) text.insert(0, "-");
  }
  if (text.size() < static_cast<std::size_t>(std::max(width, 0))) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  return text;
}

// v in exponent form: a blank or minus sign, one digit, the point, the
// further digits of `significant` in all, "E", the exponent's sign and
// `exponent_digits` exponent digits; right-aligned in `width`.
std::string exponent_text(double v, int significant, int exponent_digits, int width) {
  std::string text;
  if (!std::isfinite(v)) {
    text = fixed_text(v, 0, 0);
  } else {
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.*E", std::max(significant - 1, 0), std::fabs(v));
    const std::string raw = buffer.data();
    const auto e_pos = raw.find('E');
    const int exponent = std::atoi(raw.c_str() + e_pos + 1);
    std::string exp_digits = std::to_string(std::abs(exponent));
    if (exp_digits.size() < static_cast<std::size_t>(exponent_digits)) {
      exp_digits.insert(0, static_cast<std::size_t>(exponent_digits) - exp_digits.size(), '0');
    }
    text =
        (v < 0 ? "-" : " ") + raw.substr(0, e_pos) + "E" + (exponent < 0 ? "-" : "+") + exp_digits;
  }
  if (text.size() < static_cast<std::size_t>(std::max(width, 0))) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  return text;
}

// trunc(log10(x)) for x > 0 as an integer, safe for every finite double.
int trunc_log10(double x) {
  if (!(x > 0) || !std::isfinite(x)) return 0;
  return static_cast<int>(std::trunc(std::log10(x)));
}

void set_part_error(ErrorState& errors, int part_index, char type_letter) {
  errors.parse_error = true;
  errors.error_part = part_index;
  errors.error_type_letter = type_letter;
}

}  // namespace

double prefix_multiplier(char c) {
  // The multipliers are the exact decimal powers: building them as 1e-18
  // times repeated factors of 1000 would leave the blank a rounding error
  // away from 1.
  // A table by character, as the analysis asks at every point.
  static constexpr std::array<double, 256> kByCharacter = [] {
    constexpr double kMultipliers[] = {1e18, 1e15, 1e12, 1e9,   1e6,   1e3,  1.0,
                                       1e-3, 1e-6, 1e-9, 1e-12, 1e-15, 1e-18};
    std::array<double, 256> table{};
    table.fill(1.0);
    for (std::size_t i = 0; i < kPrefixTable.size(); ++i) {
      table[static_cast<unsigned char>(kPrefixTable[i])] = kMultipliers[i];
    }
    return table;
  }();
  return kByCharacter[static_cast<unsigned char>(c)];
}

bool is_number_char(char c) { return is_value_char(c) || c == '?'; }

bool is_value_char(char c) { return is_digit(c) || c == '+' || c == ',' || c == '-' || c == '.'; }

bool is_prefix_letter(char c) {
  switch (c) {
    case 'E':
    case 'G':
    case 'M':
    case 'P':
    case 'T':
    case 'a':
    case 'f':
    case 'k':
    case 'm':
    case 'n':
    case 'p':
    case kMicro: return true;
    default: return false;
  }
}

bool is_unit_letter(char c) {
  switch (c) {
    case 'H':
    case 'S':
    case 'Y':
    case 'Z':
    case 'h':
    case 'm':
    case 's':
    case 'y':
    case 'z':
    case kOhm:
    case kDegree: return true;
    default: return false;
  }
}

bool is_after_unit_char(char c) { return c == ' ' || c == '!' || c == '?' || is_value_char(c); }

bool convert_decimal(std::string_view text, bool allow_exponent, double& value,
                     int& fail_position) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto fail = [&](std::size_t at) {
    fail_position = static_cast<int>(at) + 1;
    return false;
  };
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa_digits = 0;
  while (i < n && is_digit(text[i])) {
    ++i;
    ++mantissa_digits;
  }
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && is_digit(text[i])) {
      ++i;
      ++mantissa_digits;
    }
  }
  if (mantissa_digits == 0) return fail(i);
  std::size_t exponent_at = n;
  if (allow_exponent && i < n && (text[i] == 'E' || text[i] == 'e')) {
    exponent_at = i;
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < n && is_digit(text[i])) {
      ++i;
      ++exponent_digits;
    }
    if (exponent_digits == 0) return fail(i);
  }
  if (i < n) return fail(i);

  // The syntax is checked; from_chars rounds correctly, as strtod does, without
  // strtod's locale and copy. Out of its range (an overflow, or a value below
  // the smallest normal) strtod's own answer is taken.
  double result = 0;
  const std::string_view digits = text[0] == '+' ? text.substr(1) : text;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    const std::string copy(text);
    result = std::strtod(copy.c_str(), nullptr);
  }
  if (!std::isfinite(result)) return fail(exponent_at);
  value = result;
  return true;
}

int find_number(std::string_view text, int n, MessageState& messages, ErrorState& errors) {
  const std::string_view line = text.substr(0, std::min(text.size(), kPartLineLength));
  const int length = static_cast<int>(line.size());
  int count = 0;
  int j = 1;
  while (j <= length) {
    if (char_at(line, j) == '(') {
      const auto close = line.find(')', static_cast<std::size_t>(j));
      if (close == std::string_view::npos) break;  // the rest is comment
      j = static_cast<int>(close) + 1;
    }
    if (is_number_char(char_at(line, j))) {
      ++count;
      if (count == n) return j;
      while (j <= length && is_number_char(char_at(line, j))) ++j;
    } else {
      ++j;
    }
  }
  if (!errors.missing_number_quiet) {
    errors.parse_error = true;
    messages.message_lines[1] = "Number is missing";
  }
  return 0;
}

PartValue read_part_value(std::string_view text, char type_letter, int n, int part_index,
                          bool parts_window_active, MessageState& messages, ErrorState& errors) {
  PartValue result;
  const std::string_view line = text.substr(0, std::min(text.size(), kPartLineLength));

  int p = find_number(line, n, messages, errors);
  if (p == 0) {
    // A missing number is an error for a reader that asked for it, even when
    // the message was suppressed.
    set_part_error(errors, part_index, type_letter);
    return result;
  }
  const int last = last_non_blank(line);

  std::string number_text;
  while (p <= last) {
    const char c = char_at(line, p);
    if (is_value_char(c)) {
      number_text += c == ',' ? '.' : c;
      ++p;
    } else if (c == '?') {
      result.swept = true;
      ++p;
    } else {
      break;
    }
  }

  int fail_position = 0;
  if (convert_decimal(number_text, false, result.value, fail_position)) {
    result.number_text = number_text;
  } else if (result.swept) {
    result.value = 1.0;
    result.number_text = "1.0";
  } else {
    messages.message_lines[1] = "Invalid number ";
    errors.error_column = p - (static_cast<int>(number_text.size()) - fail_position) - 2;
    errors.error_column_valid = true;
    set_part_error(errors, part_index, type_letter);
    return result;
  }

  while (p <= last && char_at(line, p) == ' ') ++p;
  result.prefix = ' ';
  result.unit = char_at(line, p);
  result.unit_column = p;

  const char last_char = char_at(line, last);
  const bool line_type = type_letter == 't' || type_letter == 'q' || type_letter == 'c';
  bool unit_error = false;

  if (p < last) {
    const char candidate = char_at(line, p);
    if (is_prefix_letter(candidate)) {
      result.prefix = candidate;
      const char next = char_at(line, p + 1);
      if (is_unit_letter(next)) {
        result.value *= prefix_multiplier(candidate);
        result.unit = next;
        ++p;
      } else {
        const char after = char_at(line, p + 2);
        const bool after_ok = is_after_unit_char(after) && after != '?' && after != ',';
        // A lone m before a final mark is metres; before a final "!" or "M"
        // the letter is kept as the unit, without a multiplier.
        const bool metres_before_mark =
            candidate == 'm' && (last_char == 'H' || last_char == 'M' || last_char == 'h') &&
            (after_ok || after == 'H' || after == 'M' || after == 'h');
        if (metres_before_mark || last_char == '!' || last_char == 'M') {
          result.prefix = ' ';
        } else {
          unit_error = true;
        }
      }
    }
  }

  if (!unit_error && p < last) {
    const char after_unit = char_at(line, p + 1);
    const bool manhattan_mark = line_type && after_unit == 'M' && p + 1 == last;
    if (!is_after_unit_char(after_unit) && !manhattan_mark) unit_error = true;
  }

  if (unit_error) {
    const char candidate = char_at(line, p);
    result.unit = candidate;
    result.unit_column = p;
    if (type_letter == 'a' || type_letter == 'x' || candidate == 'Q' || candidate == 'q') {
      return result;  // the caller judges the unit
    }
    if (parts_window_active) {
      if (type_letter == 't' || type_letter == 'q') {
        messages.message_code = n == 1   ? kBadImpedanceUnit
                                : n == 2 ? kBadLengthUnit
                                         : kBadCorrectionUnits;
      } else if (type_letter == 'c') {
        messages.message_code = kBadClineUnit;
      }
    }
    errors.error_column = p;
    errors.error_column_valid = true;
    set_part_error(errors, part_index, type_letter);
    return result;
  }

  if (result.unit == 'm') result.value *= 1000.0;
  if (p > last) result.unit = '?';
  result.unit_column = p;
  return result;
}

PlainNumber read_plain_number(std::string_view line, int line_index, MessageState& messages,
                              ErrorState& errors) {
  PlainNumber result;
  const std::string_view text = line.substr(0, std::min(line.size(), kPartLineLength));
  const int p = find_number(text, 1, messages, errors);
  if (p == 0) {
    errors.parse_error = true;
    errors.error_part = line_index;
    return result;
  }
  std::string collected;
  for (std::size_t i = static_cast<std::size_t>(p) - 1;
       i < text.size() && collected.size() < kPartLineLength; ++i) {
    if (text[i] != ' ') collected += text[i] == ',' ? '.' : text[i];
  }
  int fail_position = 0;
  if (!convert_decimal(collected, false, result.value, fail_position)) {
    messages.message_lines[1] = "Invalid number ";
    errors.parse_error = true;
    errors.error_part = line_index;
    result.value = 0.0;
    return result;
  }
  result.display_text = collected.substr(0, 8);
  result.ok = true;
  return result;
}

std::string format_with_prefix(std::string_view lead, double x, int code) {
  static constexpr std::array<const char*, 22> kUnitTexts = {
      "",       " p\xEA", " n\xEA", " \xE6\xEA", " m\xEA", " \xEA ", " k\xEA", " M\xEA",
      " G\xEA", " pm",    " nm",    " \xE6m",    " mm",    " m ",    " km",    " Mm",
      " Gm",    "dB",     "\xF8",   " :1",       " ",      "x "};
  // 10^(3 * (4 - k)) for k = 0..7: the scale of prefixes p .. G.
  static constexpr std::array<double, 8> kScale = {1e12, 1e9, 1e6, 1e3, 1.0, 1e-3, 1e-6, 1e-9};

  if (!std::isfinite(x)) {
    // No prefix can be chosen; show the value as it is, in the bare layout.
    const int unit_code = code == 31 ? 1 : code >= 18 ? 16 : code == 17 ? 14 : code;
    const int entry = std::clamp(4 + unit_code, 1, 21);
    return std::string(lead) + fixed_text(x, 0, 6) + kUnitTexts[static_cast<std::size_t>(entry)];
  }
  if (x == 0) x = 1e-38;

  int k = std::clamp(trunc_log10(std::fabs(x) * 1.00051e12) / 3, 0, 7);
  if (code == 31) {
    k = std::max(k, 3);
    code = 1;
    if (std::fabs(x) < 1e-8) x = 1e-8;
  } else if (code > 8) {
    k = 4;
  } else if (code == 8) {
    if (x > 0.1 && x < 1.0) k = 4;
    // A length held in mm has no unit text below picometres.
    k = std::max(k, 1);
  }

  const double v = x * kScale[static_cast<std::size_t>(k)];
  int d = std::max(4 - trunc_log10(std::fabs(v) * 1.000051), 0);
  if (code == 13 && x >= 0 && x < 9.9995) --d;

  std::string number;
  if (code <= 17) {
    d = std::min(d, 4);
    if (v < 0 && d > 0) --d;
    if (code == 14) d = x <= -99.995 ? 1 : 2;
    number = fixed_text(v, d, 6);
    if ((code == 1 || code == 15) && std::fabs(v) > 999.99999) number = "> 1000";
    if (code == 17) code = 14;
  } else {
    int width = code - 12;
    d = std::max(4 - trunc_log10(std::fabs(x) * 1.000051), 0) + code - 17;
    if (x < 0.1) {
      width = code - 11;
      d = width - 2;
    }
    if (code == 26) {
      width = 6;
      d = 2;
    }
    number = fixed_text(x, d, width);
    code = 16;
  }
  const int entry = std::clamp(k + code, 1, 21);
  return std::string(lead) + number + kUnitTexts[static_cast<std::size_t>(entry)];
}

std::string format_frequency(std::string_view lead, double hz) {
  if (!std::isfinite(hz) || hz == 0) return std::string(lead) + fixed_text(hz, 0, 0) + " Hz";
  // Thousands of hertz, from atto (-6) to exa (6).
  int thousands = std::clamp(static_cast<int>(std::floor(std::log10(std::fabs(hz)) / 3)), -6, 6);
  std::string number;
  for (;;) {
    const double v = hz / std::pow(10.0, 3 * thousands);
    const int decimals =
        std::clamp(4 - static_cast<int>(std::floor(std::log10(std::fabs(v)))), 0, 4);
    number = fixed_text(v, decimals, 0);
    // 999.996 rounds to 1000.0: shown as 1.0000 under the next prefix.
    const std::size_t digits =
        number.find('.') == std::string::npos ? number.size() : number.find('.');
    if (thousands == 6 || digits - (v < 0 ? 1 : 0) <= 3 || decimals == 0) break;
    ++thousands;
  }
  const char prefix = kPrefixTable[static_cast<std::size_t>(6 - thousands)];
  const std::string unit = prefix == ' ' ? "Hz" : std::string(1, prefix) + "Hz";
  return std::string(lead) + number + " " + unit;
}

std::string format_value(double x, int code) {
  if (code == 12) {
    std::string text = exponent_text(x, 4, 4, 12);
    if (std::isfinite(x) && text.size() >= 10) text.erase(8, 2);
    return text;
  }
  int e = 0;
  if (std::isfinite(x) && x != 0) {
    // The exponent of x written with 15 significant digits.
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.14E", x);
    const char* e_pos = std::strchr(buffer.data(), 'E');
    e = e_pos != nullptr ? std::atoi(e_pos + 1) : 0;
  }
  e = std::max(e, 0);
  int width = 8;
  int decimals = 6 - e;
  if (code == 2) {
    width = 10;
    decimals = 7 - e;
  } else if (code == 11) {
    width = 12;
    decimals = 10 - e;
  }
  if (decimals < 0) return exponent_text(x, width == 12 ? 4 : 2, 4, width);
  return fixed_text(x, decimals, width);
}

bool impedance_from_unit(double v, char unit, double zd, double& z) {
  if (unit == kOhm) {
    z = v;
  } else if (unit == 's' || unit == 'S') {
    z = 1.0 / v;
  } else if (unit == 'z' || unit == 'Z') {
    z = zd * v;
  } else if (unit == 'y' || unit == 'Y') {
    z = zd / v;
  } else {
    return false;
  }
  return true;
}

}  // namespace mivo
