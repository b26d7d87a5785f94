// SPDX-License-Identifier: GPL-3.0-or-later
// Touchstone numbers: the fast 12-digit writer against printf("%.12g").
#include "files/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace mivo::test {
namespace {

std::string written(double x) {
  std::string text;
  append_number_12g(text, x);
  return text;
}

// What printf writes, with the one Touchstone rule: -0 is "0".
std::string printf_12g(double x) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.12g", x == 0 ? 0.0 : x);
  return buffer;
}

// The route append_number took before: std::to_chars, general, 12 digits.
std::string to_chars_12g(double x) {
  char buffer[40];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, x == 0 ? 0.0 : x,
                                 std::chars_format::general, 12);
  return std::string(buffer, end.ptr);
}

struct Case {
  double x;
  const char* expected;
};

TEST(NumberText, EdgeCasesWriteAsPrintfDoes) {
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},  // no signed zero in a Touchstone file
      {0.1, "0.1"},
      {1.5, "1.5"},
      {-180, "-180"},
      {2.4e9, "2400000000"},
      {1.0 / 3, "0.333333333333"},
      {-2.0 / 3 * 1e-7, "-6.66666666667e-08"},  // 6.666...654e-8 rounds up at digit 12
      // %g takes exponent form below 1e-4 ...
      {1e-4, "0.0001"},
      {1e-5, "1e-05"},
      // ... judged after rounding: 9.99999999999990e-5 rounds to 1.00000000000e-4
      {0.00009999999999999, "0.0001"},
      // and from 1e12 on, again after rounding
      {999999999999.0, "999999999999"},
      {999999999999.4, "999999999999"},
      {999999999999.5, "1e+12"},         // exact tie, 9 odd: rounds up and carries
      {999999999998.5, "999999999998"},  // exact tie, 8 even: stays
      {1e12, "1e+12"},
      {123456789012.5, "123456789012"},  // exact ties go to the even digit
      {123456789013.5, "123456789014"},
      // the double nearest 0.1234567890125 is 0.12345678901249999837..., below the tie
      {0.1234567890125, "0.123456789012"},
      {9.99999999999e-12, "9.99999999999e-12"},
      {1e100, "1e+100"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841e-324"},
      {std::numeric_limits<double>::min(), "2.22507385851e-308"},
      {std::numeric_limits<double>::max(), "1.79769313486e+308"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written(c.x), c.expected) << "x = " << c.x;
    EXPECT_EQ(printf_12g(c.x), c.expected) << "x = " << c.x;
  }
}

// Where the decimal exponent steps: the double nearest 10^n lies above or below
// 10^n itself, so it and its neighbours have either exponent.
TEST(NumberText, DecadeBoundariesWriteAsPrintfDoes) {
  for (int n = -14; n <= 14; ++n) {
    const double decade = std::strtod(("1e" + std::to_string(n)).c_str(), nullptr);
    const double below = std::nextafter(decade, 0.0);
    for (const double x : {below, decade, std::nextafter(decade, 1e300), -decade, -below}) {
      EXPECT_EQ(written(x), printf_12g(x)) << "x = " << std::bit_cast<std::uint64_t>(x);
    }
  }
}

TEST(NumberText, InfinityAndNanAsBefore) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const double x : {inf, -inf, nan, -nan}) {
    EXPECT_EQ(written(x), to_chars_12g(x)) << "x = " << x;
    EXPECT_EQ(written(x), printf_12g(x)) << "x = " << x;
  }
}

TEST(NumberText, AppendsToWhatIsThere) {
  std::string text = "1e9";
  append_number_12g(text, -0.25);
  append_number_12g(text, 1e-300);
  EXPECT_EQ(text, "1e9-0.251e-300");
}

// Compares the writer with printf and with the old to_chars route on `count`
// values drawn by `draw`; reports the first few differences.
template <typename Draw>
void expect_printf_identity(const char* what, int count, Draw draw) {
  int failures = 0;
  for (int i = 0; i < count && failures < 10; ++i) {
    const double x = draw();
    const std::string got = written(x);
    const std::string want = printf_12g(x);
    if (got != want || got != to_chars_12g(x)) {
      ++failures;
      ADD_FAILURE() << what << ": x = " << std::bit_cast<std::uint64_t>(x) << " (" << want
                    << ") written " << got;
    }
  }
}

TEST(NumberText, MillionRandomNumbersWriteAsPrintfDoes) {
  std::mt19937_64 random(20260101);
  std::uniform_real_distribution<double> unit(0, 1);
  const auto log_uniform = [&](double low, double high) {
    return low * std::pow(high / low, unit(random));
  };

  // Any finite bit pattern: mostly far outside the fast range.
  expect_printf_identity("any finite", 150'000, [&] {
    double x;
    do x = std::bit_cast<double>(random());
    while (!std::isfinite(x));
    return x;
  });
  // Any bit pattern with |x| in 2^-40 .. 2^41, across the fast range and past both ends.
  expect_printf_identity("fast range", 200'000, [&] {
    const std::uint64_t exponent = 1023 - 40 + random() % 81;
    return std::bit_cast<double>((random() & 0x800f'ffff'ffff'ffff) | exponent << 52);
  });
  expect_printf_identity("magnitudes", 150'000, [&] { return log_uniform(1e-6, 1); });
  expect_printf_identity("angles", 150'000, [&] { return -180 + 360 * unit(random); });
  expect_printf_identity("frequencies", 150'000, [&] { return log_uniform(1e3, 1e11); });
  // Decimal text of 1 to 14 digits read back, as entered frequencies and
  // values look; 13-digit ones ending in 5 sit next to a rounding tie.
  expect_printf_identity("decimal text", 100'000, [&] {
    const int digits = 1 + static_cast<int>(random() % 14);
    std::uint64_t mantissa = random() % 100'000'000'000'000;
    for (int i = digits; i < 14; ++i) mantissa /= 10;
    if (digits == 13) mantissa = mantissa / 10 * 10 + 5;
    char text[48];
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(mantissa),
                  static_cast<int>(random() % 25) - 16);
    return std::strtod(text, nullptr);
  });
  // Exact ties: D * 10^p with a 13-digit D ending in 5 is the double r * 2^p
  // when D = r * 5^-p, so printf must break the tie at digit 13 to even.
  expect_printf_identity("exact ties", 100'000, [&] {
    const int p = -static_cast<int>(random() % 16);
    std::uint64_t five_power = 1;
    for (int i = 0; i < -p; ++i) five_power *= 5;
    // r odd (and, for p = 0, ending in 5) makes D odd and a multiple of 5
    const std::uint64_t low = (1'000'000'000'000 + five_power - 1) / five_power;
    const std::uint64_t high = 10'000'000'000'000 / five_power;
    std::uint64_t r;
    do r = (low + random() % (high - low)) | 1;
    while (r >= high || (p == 0 && r % 10 != 5));
    return std::ldexp(static_cast<double>(r), p) * (random() % 2 ? 1 : -1);
  });
  // The neighbours of such ties: the half bit set and a bit below it, the
  // case decided by the lowest set bit of the mantissa alone.
  expect_printf_identity("beside ties", 100'000, [&] {
    const int p = -static_cast<int>(random() % 16);
    std::uint64_t five_power = 1;
    for (int i = 0; i < -p; ++i) five_power *= 5;
    const std::uint64_t low = (1'000'000'000'000 + five_power - 1) / five_power;
    const std::uint64_t high = 10'000'000'000'000 / five_power;
    const std::uint64_t r = low + random() % (high - low);
    const double tie = std::ldexp(static_cast<double>(r), p);
    return std::nextafter(tie, random() % 2 ? 0.0 : 1e300);
  });
  // Twelve digits, each 0 half the time: zeros inside and at the ends of the
  // four- and eight-digit groups, and trailing runs of every length.
  expect_printf_identity("sparse digits", 100'000, [&] {
    std::uint64_t mantissa = 1 + random() % 9;
    for (int i = 1; i < 12; ++i) mantissa = mantissa * 10 + (random() % 2 ? random() % 10 : 0);
    char text[48];
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(mantissa),
                  static_cast<int>(random() % 24) - 22);
    return std::strtod(text, nullptr);
  });
}

}  // namespace
}  // namespace mivo::test
