// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace mivo {
namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr int kDigits = 12;
constexpr std::uint64_t kLowest12 = 100'000'000'000;         // 10^11
constexpr std::uint64_t kPastHighest12 = 1'000'000'000'000;  // 10^12

// Powers of ten up to 10^22, all exact; 10^20..10^22 need more than 64 bits.
constexpr Uint128 power_of_ten(int k) {
  Uint128 p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  return p;
}
constexpr Uint128 kPowersOfTen[] = {
    power_of_ten(0),  power_of_ten(1),  power_of_ten(2),  power_of_ten(3),  power_of_ten(4),
    power_of_ten(5),  power_of_ten(6),  power_of_ten(7),  power_of_ten(8),  power_of_ten(9),
    power_of_ten(10), power_of_ten(11), power_of_ten(12), power_of_ten(13), power_of_ten(14),
    power_of_ten(15), power_of_ten(16), power_of_ten(17), power_of_ten(18), power_of_ten(19),
    power_of_ten(20), power_of_ten(21), power_of_ten(22)};

// The doubles nearest 10^-12 .. 10^12, where the decimal exponent steps.
constexpr double kDecades[] = {1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4,
                               1e-3,  1e-2,  1e-1,  1e0,  1e1,  1e2,  1e3,  1e4,  1e5,
                               1e6,   1e7,   1e8,   1e9,  1e10, 1e11, 1e12};

constexpr char kTwoDigits[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546"
    "474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596"
    "979899";

void write_two(char* out, unsigned n) { std::memcpy(out, kTwoDigits + 2 * n, 2); }

void write_four(char* out, unsigned n) {
  write_two(out, n / 100);
  write_two(out + 2, n % 100);
}

// The 12 decimal digits of 10^11 <= n < 10^12, most significant first.
void write_twelve(char* out, std::uint64_t n) {
  const auto high = static_cast<unsigned>(n / 100'000'000);
  const auto low = static_cast<unsigned>(n % 100'000'000);
  write_four(out, high);
  write_four(out + 4, low / 10'000);
  write_four(out + 8, low % 10'000);
}

// The digits of write_twelve without their trailing zeros: the first of them
// is never 0, and a zero digit is the byte '0' in the little-endian words.
int significant_digits(const char* digits) {
  static_assert(std::endian::native == std::endian::little);
  std::uint64_t first;
  std::uint32_t last;
  std::memcpy(&first, digits, 8);
  std::memcpy(&last, digits + 8, 4);
  last ^= 0x3030'3030u;
  if (last != 0) return 12 - std::countl_zero(last) / 8;
  first ^= 0x3030'3030'3030'3030u;
  return 8 - std::countl_zero(first) / 8;
}

// m * 10^k / 2^shift_right cut to an integer and rounded to nearest, ties to
// even as printf rounds; exact because m * 10^k < 2^53 * 10^22 fits 128 bits.
struct Scaled {
  std::uint64_t truncated;
  std::uint64_t rounded;
};
Scaled scale_and_round(std::uint64_t m, int shift_right, int k) {
  const Uint128 product = kPowersOfTen[k] * m;
  const auto truncated = static_cast<std::uint64_t>(product >> shift_right);
  // Adding just under half, or exactly half when the kept digit is odd,
  // carries into the kept digits exactly when rounding to nearest-even would.
  const Uint128 nearly_half = (Uint128{1} << (shift_right - 1)) - 1 + (truncated & 1);
  return {truncated, static_cast<std::uint64_t>((product + nearly_half) >> shift_right)};
}

// The correctly rounded 12 significant digits of |x| as an integer in
// [10^11, 10^12) and the decimal exponent of its first digit; false when |x|
// lies outside about [1e-11, 1e12), where the caller hands over to to_chars.
bool twelve_digits(double x, std::uint64_t& digits, int& exponent) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>(bits >> 52 & 0x7ff);
  if (biased == 0 || biased == 0x7ff) return false;
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int binary_exponent = biased - 1023;  // 2^b <= |x| < 2^(b+1)
  // floor(b log10 2), exact for |b| < 1650; the decimal exponent is it or
  // one more, which the comparison with the table settles.
  int e = (binary_exponent * 78913) >> 18;
  if (e < -kDigits || e > kDigits - 1) return false;
  if (std::fabs(x) >= kDecades[e + kDigits + 1]) ++e;
  if (e < -(kDigits - 1) || e > kDigits - 1) return false;
  const int shift_right = 52 - binary_exponent;  // |x| = m / 2^shift_right
  Scaled s = scale_and_round(m, shift_right, kDigits - 1 - e);
  // A kDecades entry that lies below its 10^n is itself guessed a decade high;
  // one more step keeps the digits within [10^11, 10^12) whatever the table.
  if (s.truncated >= kPastHighest12 || s.truncated < kLowest12) {
    e += s.truncated < kLowest12 ? -1 : 1;
    if (e < -(kDigits - 1) || e > kDigits - 1) return false;
    s = scale_and_round(m, shift_right, kDigits - 1 - e);
  }
  if (s.rounded == kPastHighest12) {  // 999999999999.5 carries into the next decade
    s.rounded = kLowest12;
    ++e;
  }
  digits = s.rounded;
  exponent = e;
  return true;
}

char* write_with_to_chars(char* out, double x) {
  return std::to_chars(out, out + kNumberRoom, x, std::chars_format::general, kDigits).ptr;
}

}  // namespace

char* write_number_12g(char* out, double x) {
  if (x == 0) {  // -0 too: a Touchstone file has no use for a signed zero
    *out = '0';
    return out + 1;
  }
  std::uint64_t n;
  int e;
  if (!twelve_digits(x, n, e)) return write_with_to_chars(out, x);
  char digits[2 * kDigits];  // room for the fixed-length copies below
  write_twelve(digits, n);
  std::memset(digits + kDigits, 0, kDigits);
  const int count = significant_digits(digits);  // %g drops trailing zeros

  // Fixed-length copies past the end are cheaper than copying digit by digit;
  // the length kept cuts them back (at most 26 bytes are touched).
  char* p = out;
  if (x < 0) *p++ = '-';
  if (e < -4 || e >= kDigits) {  // d.ddde+XX
    p[0] = digits[0];
    p[1] = '.';
    std::memcpy(p + 2, digits + 1, kDigits - 1);
    p += count > 1 ? count + 1 : 1;
    p[0] = 'e';
    p[1] = e < 0 ? '-' : '+';
    write_two(p + 2, static_cast<unsigned>(e < 0 ? -e : e));
    p += 4;
  } else if (e >= 0) {  // ddd.ddd
    std::memcpy(p, digits, kDigits);
    p[e + 1] = '.';
    std::memcpy(p + e + 2, digits + e + 1, kDigits);
    p += count > e + 1 ? count + 1 : e + 1;
  } else {  // 0.000ddd
    std::memcpy(p, "0.000", 5);
    std::memcpy(p + 1 - e, digits, kDigits);
    p += 1 - e + count;
  }
  return p;
}

void append_number_12g(std::string& text, double x) {
  char out[kNumberRoom];
  text.append(out, static_cast<std::size_t>(write_number_12g(out, x) - out));
}

}  // namespace mivo
