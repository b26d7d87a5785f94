// SPDX-License-Identifier: GPL-3.0-or-later
#include "parts/values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/cp437.h"

namespace mivo {
namespace {

// CP437 spellings used in the part lines below.
const std::string kO(1, kOhm);
const std::string kD(1, kDegree);
const std::string kU(1, kMicro);

TEST(PrefixMultiplier, TableAndOthers) {
  struct Case {
    char c;
    double expected;
  };
  // Exactly the decimal powers (m = 1 must stay within 0..1 after scaling by
  // the blank); blank and unknown characters give 1.
  const Case cases[] = {{'E', 1e18},  {'P', 1e15},  {'T', 1e12},  {'G', 1e9},     {'M', 1e6},
                        {'k', 1e3},   {' ', 1.0},   {'m', 1e-3},  {kMicro, 1e-6}, {'n', 1e-9},
                        {'p', 1e-12}, {'f', 1e-15}, {'a', 1e-18}, {'x', 1.0},     {'K', 1.0},
                        {'u', 1.0},   {'\0', 1.0}};
  for (const Case& c : cases) {
    EXPECT_EQ(prefix_multiplier(c.c), c.expected) << "char " << int(c.c);
  }
}

TEST(ConvertDecimal, AcceptsSignDigitsPointAndReportsFailure) {
  struct Case {
    const char* text;
    bool exponent;
    bool ok;
    double value;  // when ok
    int fail;      // when not ok: first unusable character, 1-based
  };
  const Case cases[] = {
      {"1.6", false, true, 1.6, 0},
      {"-12", false, true, -12, 0},
      {"+.5", false, true, 0.5, 0},
      {"5.", false, true, 5, 0},
      {"1.2.3", false, false, 0, 4},  // a second point
      {"3+", false, false, 0, 2},     // 3+j20 is not a number
      {"-", false, false, 0, 2},      // a sign alone: the text ends too soon
      {"", false, false, 0, 1},
      {"1e3", false, false, 0, 2},  // exponents only where allowed
      {"5.8E7", true, true, 5.8e7, 0},
      {"3.000E-04", true, true, 3e-4, 0},
      {"1e", true, false, 0, 3},
      {"1e400", true, false, 0, 2},  // overflows to infinity: refused
      {"-1e999", true, false, 0, 3},
      {"nan", true, false, 0, 1},
      {"inf", true, false, 0, 1},
      {"0x10", true, false, 0, 2},
  };
  for (const Case& c : cases) {
    double value = -99;
    int fail = -1;
    const bool ok = convert_decimal(c.text, c.exponent, value, fail);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (ok && c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
    if (!ok && !c.ok) {
      EXPECT_EQ(fail, c.fail) << c.text;
    }
  }
}

// The value is strtod's to the bit (the conversion once was strtod): at the
// edges of the range, where from_chars and strtod part ways, on halfway and
// long texts, and on random decimals in every form the syntax allows.
TEST(ConvertDecimal, GivesStrtodsValueToTheBit) {
  const auto expect_strtod = [](const std::string& text) {
    double value = 0;
    int fail = 0;
    const double expected = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(expected)) return;
    ASSERT_TRUE(convert_decimal(text, true, value, fail)) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected)) << text;
  };
  for (const char* text : {"4.9e-324", "2.4e-324", "2.5e-324", "1e-400", "-1e-400", "2.2250738585072011e-308",
                           "1.7976931348623157e308", "1.7976931348623158e308", "+0", "-0", "-.0e5",
                           "9007199254740993", "0.1000000000000000055511151231257827021181583404541015625",
                           "123456789012345678901234567890e-40", "1.00000000000000011102230246251565404236316680908203125"}) {
    expect_strtod(text);
  }
  std::mt19937_64 random(20261226);
  for (int k = 0; k < 20000; ++k) {
    std::string text = (random() & 1) ? "-" : (random() & 1) ? "+" : "";
    const int whole = static_cast<int>(random() % 20);
    const int fraction = static_cast<int>(random() % 20);
    for (int d = 0; d < whole; ++d) text += static_cast<char>('0' + random() % 10);
    if (fraction > 0 || whole == 0) text += '.';
    for (int d = 0; d < std::max(fraction, whole == 0 ? 1 : 0); ++d) {
      text += static_cast<char>('0' + random() % 10);
    }
    if (random() & 1) text += "e" + std::to_string(static_cast<int>(random() % 700) - 350);
    expect_strtod(text);
  }
}

TEST(FindNumber, CountsRunsAndSkipsComments) {
  struct Case {
    std::string text;
    int n;
    int expected;
  };
  const Case cases[] = {
      {"t 50" + kO + " 90" + kD, 1, 3},
      {"t 50" + kO + " 90" + kD, 2, 7},
      {"t (spare) 50" + kO + " 90" + kD, 1, 11},  // the comment holds no number
      {"t (3 4) 50" + kO, 1, 9},
      {"t 3+j20-j20", 1, 3},  // j breaks the run: 3+, 20-, 20
      {"t 3+j20-j20", 2, 6},
      {"t 3+j20-j20", 3, 10},
      {"t ?55" + kO, 1, 3},
      {"t 50" + kO + " ?" + kD, 2, 7},
      {"t 1,6mm 2", 2, 9},
  };
  for (const Case& c : cases) {
    MessageState messages;
    ErrorState errors;
    EXPECT_EQ(find_number(c.text, c.n, messages, errors), c.expected) << c.text << " n=" << c.n;
    EXPECT_FALSE(errors.parse_error) << c.text;
  }
}

TEST(FindNumber, MissingNumber) {
  struct Case {
    std::string text;
    int n;
  };
  const Case cases[] = {
      {"t 50" + kO + " 90" + kD, 3},
      {"t (50 90", 1},  // no ")": the rest is comment
      {"t", 1},
      {"", 1},
      {"t 50 (spare", 2},
      {"x abcdefghijklmnopqrst 5", 1},  // 5 lies beyond the 22 characters read
  };
  for (const Case& c : cases) {
    MessageState messages;
    ErrorState errors;
    EXPECT_EQ(find_number(c.text, c.n, messages, errors), 0) << c.text;
    EXPECT_TRUE(errors.parse_error) << c.text;
    EXPECT_EQ(messages.message_lines[1], "Number is missing") << c.text;

    // Asking whether an optional number exists is silent.
    MessageState quiet_messages;
    ErrorState quiet;
    quiet.missing_number_quiet = true;
    EXPECT_EQ(find_number(c.text, c.n, quiet_messages, quiet), 0) << c.text;
    EXPECT_FALSE(quiet.parse_error) << c.text;
    EXPECT_EQ(quiet_messages.message_lines[1], "") << c.text;
  }
}

TEST(ReadPartValue, Readings) {
  struct Case {
    std::string text;
    char type;
    int n;
    double value;
    char unit;
    char prefix;
    bool swept;
    std::string number_text;
  };
  const Case cases[] = {
      // the prefix n scales 100 to 1e-7 henry... units of H are the reader's concern
      {"t 50" + kO + " 100nH", 't', 2, 1e-7, 'H', 'n', false, "100"},
      {"t 50" + kO + " 1.6mm", 't', 2, 1.6, 'm', 'm', false, "1.6"},  // mm: 1e-3 * 1000
      {"t 50" + kO + " 1.6m", 't', 2, 1600, 'm', ' ', false, "1.6"},  // metres to mm
      {"t 50" + kO + " 1,6mm", 't', 2, 1.6, 'm', 'm', false, "1.6"},  // comma is a point
      {"t 50" + kO + " 10mM", 't', 2, 10000, 'm', ' ', false, "10"},  // m metres, M Manhattan
      {"t 50" + kO + " 10mm M", 't', 2, 10, 'm', 'm', false, "10"},
      {"t 50" + kO + " 10mmM", 't', 2, 10, 'm', 'm', false, "10"},
      {"t 50" + kO + " 10 mm", 't', 2, 10, 'm', 'm', false, "10"},        // blanks before the unit
      {"t 75" + kO + " ?" + kD, 't', 2, 1.0, kDegree, ' ', true, "1.0"},  // bare sweep from 1
      {"t ?55" + kO + " 90" + kD, 't', 1, 55, kOhm, ' ', true, "55"},
      {"t 1e3 90" + kD, 't', 1, 1, 'e', ' ', false, "1"},  // 1e3 is 1 with unit candidate e
      {"t (spare) 50" + kO + " 90" + kD, 't', 1, 50, kOhm, ' ', false, "50"},
      {"t (spare) 50" + kO + " 90" + kD, 't', 2, 90, kDegree, ' ', false, "90"},
      {"t 50" + kO + " 90", 't', 2, 90, '?', ' ', false, "90"},  // nothing after the number
      {"t 2k" + kO + " 90" + kD, 't', 1, 2000, kOhm, 'k', false, "2"},
      {"t 20m" + kO + " 90" + kD, 't', 1, 0.02, kOhm, 'm', false, "20"},
      {"t 50" + kO + " 2" + kU + "m", 't', 2, 0.002, 'm', kMicro, false, "2"},
      {"t 50" + kO + " 1.5h", 't', 2, 1.5, 'h', ' ', false, "1.5"},
      {"t 50" + kO + " 0.5mh", 't', 2, 0.0005, 'h', 'm', false, "0.5"},
      {"q 50" + kO + " 90" + kD + " 100Q", 'q', 3, 100, 'Q', ' ', false, "100"},
      // Q with a trailing c: the qline reader judges the unit itself
      {"q 50" + kO + " 90" + kD + " 100Qc", 'q', 3, 100, 'Q', ' ', false, "100"},
      {"c 60" + kO + " 40" + kO + " 5mm", 'c', 3, 5, 'm', 'm', false, "5"},
      {"x 2", 'x', 1, 2, '?', ' ', false, "2"},
      {"a 3dB", 'a', 1, 3, 'd', ' ', false, "3"},  // attenuator: caller judges the unit
      {"a -6 dB", 'a', 1, -6, 'd', ' ', false, "-6"},
      // before a final "!" the letter is kept as the unit, unscaled: 5 metres
      {"t 50" + kO + " 5m!", 't', 2, 5000, 'm', ' ', false, "5"},
  };
  for (const Case& c : cases) {
    MessageState messages;
    ErrorState errors;
    const PartValue v = read_part_value(c.text, c.type, c.n, 4, true, messages, errors);
    EXPECT_FALSE(errors.parse_error) << c.text << " n=" << c.n;
    EXPECT_NEAR(v.value, c.value, std::fabs(c.value) * 1e-12) << c.text;
    EXPECT_EQ(v.unit, c.unit) << c.text;
    EXPECT_EQ(v.prefix, c.prefix) << c.text;
    EXPECT_EQ(v.swept, c.swept) << c.text;
    EXPECT_EQ(v.number_text, c.number_text) << c.text;
    EXPECT_EQ(messages.message_code, 0) << c.text;
  }
}

TEST(ReadPartValue, Errors) {
  struct Case {
    std::string text;
    char type;
    int n;
    bool parts_window;
    int code;           // coded message expected, 0 none
    std::string line2;  // message line 2 expected
    int column;         // error_column, -1 when not valid
  };
  const Case cases[] = {
      // 22pF: F is not a unit letter of this reader; the error is at the p (position 9)
      {"t 50" + kO + " 22pF", 't', 2, true, 7, "", 9},
      {"t 50" + kO + " 22pF", 't', 2, false, 0, "", 9},  // outside the parts window no code
      {"t 50" + kO + " 90" + kD + " 3mF", 't', 3, true, 8, "", 12},
      {"c 60" + kO + " 40" + kO + " 5pX", 'c', 3, true, 36, "", 12},
      {"t 50" + kO + "X 90" + kD, 't', 1, true, 2, "", 5},  // ΩX: X may not follow a unit
      // Invalid number: the column is the failing character's index counted from 0
      {"t 1.2.3" + kO, 't', 1, true, 0, "Invalid number ", 5},
      {"t 50" + kO + " 9-9" + kD, 't', 2, true, 0, "Invalid number ", 7},
      {"t 50" + kO + " 90" + kD, 't', 3, true, 0, "Number is missing", -1},
  };
  for (const Case& c : cases) {
    MessageState messages;
    ErrorState errors;
    read_part_value(c.text, c.type, c.n, 7, c.parts_window, messages, errors);
    EXPECT_TRUE(errors.parse_error) << c.text;
    EXPECT_EQ(errors.error_part, 7) << c.text;
    EXPECT_EQ(errors.error_type_letter, c.type) << c.text;
    EXPECT_EQ(messages.message_code, c.code) << c.text;
    EXPECT_EQ(messages.message_lines[1], c.line2) << c.text;
    EXPECT_EQ(errors.error_column_valid, c.column >= 0) << c.text;
    if (c.column >= 0) {
      EXPECT_EQ(errors.error_column, c.column) << c.text;
    }
  }
}

TEST(ReadPlainNumber, WholeRestOfLine) {
  struct Case {
    std::string line;
    bool ok;
    double value;
    std::string display;
  };
  const Case cases[] = {
      {"fl   100", true, 100, "100"},
      {"fu   2,5", true, 2.5, "2.5"},
      {"pts  1 0 1", true, 101, "101"},  // blanks inside are dropped
      {"du   -12.5", true, -12.5, "-12.5"},
      {"fu   123456.789", true, 123456.789, "123456.7"},  // display cut to 8
      {"fu   2GHz", false, 0, ""},                        // a unit letter makes the conversion fail
      {"fu   1e3", false, 0, ""},
      {"fu", false, 0, ""},
  };
  for (const Case& c : cases) {
    MessageState messages;
    ErrorState errors;
    const PlainNumber r = read_plain_number(c.line, 2, messages, errors);
    EXPECT_EQ(r.ok, c.ok) << c.line;
    EXPECT_EQ(errors.parse_error, !c.ok) << c.line;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(r.value, c.value) << c.line;
      EXPECT_EQ(r.display_text, c.display) << c.line;
    } else {
      EXPECT_EQ(errors.error_part, 2) << c.line;
      EXPECT_FALSE(messages.message_lines[1].empty()) << c.line;
    }
  }
}

TEST(FormatWithPrefix, Examples) {
  struct Case {
    std::string lead;
    double x;
    int code;
    std::string expected;
  };
  const Case cases[] = {
      {"Min Zo ", 5.123, 1, "Min Zo 5.1230 " + kO + " "},
      {"< ", 0.025, 8, "< 25.000 " + kU + "m"},  // 0.025 mm in micrometres
      {"w : ", 0.5, 8, "w : 0.5000 mm"},         // 0.1..1 mm stays in mm
      {"l : ", 12.5, 8, "l : 12.500 mm"},
      {"", 2500, 8, "2.5000 m "},
      {"", -12.345, 13, "-12.35dB"},  // one decimal fewer for the sign; 12.345 rounds up
      {"", 5, 13, " 5.000dB"},        // below 10 dB one decimal fewer
      {"", 45, 14, " 45.00" + kD},
      {"", -120, 14, "-120.0" + kD},  // at or below -99.995 one decimal
      {"", 45, 17, "45.000" + kD},    // 17: degrees with the usual decimals
      {"", 999.4, 1, "999.40 " + kO + " "},
      {"", 999.9, 1, "0.9999 k" + kO},  // the 1.00051 factor moves it to kilo
      {"", 3.2, 15, "3.2000 :1"},
      {"", 2000, 15, "> 1000 :1"},
      {"", 2.2e9, 1, "2.2000 G" + kO},
      {"", 5e12, 1, "> 1000 G" + kO},  // beyond the largest prefix
      {"", 0.047, 1, "47.000 m" + kO},
      {"", 0, 1, "0.0000 p" + kO},  // 0 is shown at the smallest prefix
      {"", 9.0, 16, "9.0000 "},
      {"", 1e-12, 31, "0.0000 m" + kO},  // at least milli; tiny values count as 1e-8
      {"", 0.5, 31, "500.00 m" + kO},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_with_prefix(c.lead, c.x, c.code), c.expected)
        << c.lead << c.x << " code " << c.code;
  }
}

TEST(FormatWithPrefix, OddValuesGiveText) {
  // Nothing a model can hand over may crash the formatter or lose its unit.
  const double values[] = {0.0, -0.0, 1e-320, -1e-320, 1e308, -1e308, NAN, INFINITY, -INFINITY};
  const int codes[] = {1, 8, 13, 14, 15, 16, 17, 18, 20, 26, 31};
  for (double x : values) {
    for (int code : codes) {
      const std::string text = format_with_prefix("L", x, code);
      EXPECT_EQ(text.substr(0, 1), "L") << x << " code " << code;
      EXPECT_GT(text.size(), 2u) << x << " code " << code;
    }
  }
  // A length too small for picometres still reads as a length.
  EXPECT_EQ(format_with_prefix("", 1e-12, 8), "0.0010 pm");
}

TEST(FormatWithPrefix, BareNumberLayoutsFromCode18) {
  struct Case {
    double x;
    int code;
    std::string expected;
  };
  // Codes 18 and above: width code - 12 and decimals d + code - 17, with d the
  // usual 4 - trunc(log10 |x|); below 0.1 width code - 11 and decimals width - 2;
  // code 26 always 6 wide with 2 decimals; the unit text is that of code 16.
  const Case cases[] = {
      {12.3, 20, "12.300000 "},   // width 8, d = 3 + 3: longer than its field
      {0.05, 20, "0.0500000 "},   // below 0.1: width 9, d = 7
      {-0.5, 19, "-0.500000 "},   // negative counts as below 0.1: width 8, d = 6
      {2.5, 18, "2.50000 "},      // width 6, d = 4 + 1
      {1.5, 22, "1.500000000 "},  // width 10, d = 4 + 5
      {123.456, 26, "123.46 "},   // code 26: 6 wide, 2 decimals
      {0.001234, 26, "  0.00 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_with_prefix("", c.x, c.code), c.expected) << c.x << " code " << c.code;
  }
}

// Five significant digits under the prefix that puts the value from 1 to
// 999.99, as the other read-outs show their values.
TEST(FormatFrequency, PrefixThatShowsTheValue) {
  struct Case {
    double hz;
    std::string expected;
  };
  const Case cases[] = {
      {20, "F 20.000 Hz"},
      {1, "F 1.0000 Hz"},
      {999.99, "F 999.99 Hz"},
      {999.996, "F 1.0000 kHz"},  // rounds into the next prefix, never "1000.0 Hz"
      {1e-9, "F 1.0000 nHz"},
      {12500, "F 12.500 kHz"},
      {1.5e9, "F 1.5000 GHz"},
      {0.5, "F 500.00 mHz"},
      {2e21, "F 2000.0 EHz"},  // beyond the largest prefix
      {0, "F 0 Hz"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_frequency("F ", c.hz), c.expected) << c.hz;
}

TEST(FormatValue, Examples) {
  struct Case {
    double x;
    int code;
    std::string expected;
  };
  const Case cases[] = {
      {1.5, 1, "1.500000"},
      {12.25, 1, "12.25000"},
      {2400, 1, "2400.000"},
      {0.5, 2, " 0.5000000"},
      {0.0003, 12, " 3.000E-04"},
      {58000000, 12, " 5.800E+07"},
      {0, 12, " 0.000E+00"},
      {1e-25, 12, " 1.000E-25"},  // the smallest magnitude written
      {1e6, 12, " 1.000E+06"},
      {-2.5, 12, "-2.500E+00"},
      {1.23456789, 8, "1.234568"},
      {1.23456789, 11, "1.2345678900"},
      {12345678, 1, " 1.2E+0007"},  // decimals would be negative: exponent form
      {12345678901234.0, 11, " 1.235E+0013"},
      {-0.25, 1, "-0.250000"},
      {123456789, 2, " 1.2E+0008"},  // 7 - 8 decimals: exponent form, 2 digits in 10
      // e is the exponent of the 15-digit form: 999999.9999999999 rounds to
      // 1.00000000000000E+06 there (e = 6, no decimals), 999999.99999999 does
      // not (e = 5, one decimal), and both then round up in fixed form.
      {999999.9999999999, 1, " 1000000"},
      {999999.99999999, 1, "1000000.0"},
      {12345678901.5, 11, " 12345678902"},  // e = 10: no decimals in 12
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_value(c.x, c.code), c.expected) << c.x << " code " << c.code;
  }
}

}  // namespace
}  // namespace mivo
