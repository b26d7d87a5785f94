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

// Powers of five up to 5^22 < 2^52: m * 10^k / 2^s is m * 5^k / 2^(s - k),
// whose product fits 105 bits.
constexpr std::uint64_t power_of_five(int k) {
  std::uint64_t p = 1;
  for (int i = 0; i < k; ++i) p *= 5;
  return p;
}
constexpr std::uint64_t kPowersOfFive[] = {
    power_of_five(0),  power_of_five(1),  power_of_five(2),  power_of_five(3),  power_of_five(4),
    power_of_five(5),  power_of_five(6),  power_of_five(7),  power_of_five(8),  power_of_five(9),
    power_of_five(10), power_of_five(11), power_of_five(12), power_of_five(13), power_of_five(14),
    power_of_five(15), power_of_five(16), power_of_five(17), power_of_five(18), power_of_five(19),
    power_of_five(20), power_of_five(21), power_of_five(22)};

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

// The four digits of n < 10^4 as byte values 0..9, the first in the lowest
// byte: the hundreds split off into 16-bit lanes, then the tens in each lane
// (v * 10486 >> 20 is v / 100 for v < 10^4, v * 103 >> 10 is v / 10 for
// v < 100).
std::uint32_t four_digit_bytes(std::uint32_t n) {
  const std::uint32_t hundreds = (n * 10486) >> 20;
  const std::uint32_t lanes = hundreds | (n - 100 * hundreds) << 16;
  const std::uint32_t tens = ((lanes * 103) >> 10) & 0x000f'000fu;
  return tens | (lanes - 10 * tens) << 8;
}

// The same for the eight digits of n < 10^8, four in each 32-bit half.
std::uint64_t eight_digit_bytes(std::uint32_t n) {
  const std::uint32_t high = n / 10'000;
  const std::uint64_t halves = high | std::uint64_t{n - 10'000 * high} << 32;
  const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000'007f'0000'007fu;
  const std::uint64_t lanes = hundreds | (halves - 100 * hundreds) << 16;
  const std::uint64_t tens = ((lanes * 103) >> 10) & 0x000f'000f'000f'000fu;
  return tens | (lanes - 10 * tens) << 8;
}

// The 12 decimal digits of 10^11 <= n < 10^12 at out, most significant
// first; returns how many are left without the trailing zeros (%g drops
// them). A zero digit is a zero byte before '0' is added, and the last
// digits are the high bytes of the little-endian words.
int write_twelve(char* out, std::uint64_t n) {
  static_assert(std::endian::native == std::endian::little);
  const auto high = static_cast<std::uint32_t>(n / 100'000'000);
  const auto low = static_cast<std::uint32_t>(n - std::uint64_t{100'000'000} * high);
  const std::uint32_t first = four_digit_bytes(high);
  const std::uint64_t last = eight_digit_bytes(low);
  const std::uint32_t first_text = first | 0x3030'3030u;
  const std::uint64_t last_text = last | 0x3030'3030'3030'3030u;
  std::memcpy(out, &first_text, 4);
  std::memcpy(out + 4, &last_text, 8);
  // The first digit is never 0, so first is not 0.
  if (last != 0) return 12 - std::countl_zero(last) / 8;
  return 4 - std::countl_zero(first) / 8;
}

// m * 10^k / 2^shift_right rounded to nearest, ties to even as printf rounds,
// with the value cut to an integer; exact in 128 bits as m * 5^k / 2^(s - k).
struct Scaled {
  std::uint64_t truncated;
  std::uint64_t rounded;
};
Scaled scale_and_round(std::uint64_t m, int shift_right, int k) {
  const Uint128 product = Uint128{kPowersOfFive[k]} * m;
  const int shift = shift_right - k;  // at least 13 in the fast range
  // The integer and the first bit after it; the bits below count only at a
  // tie with an even last digit. 5^k is odd, so the product's lowest set bit
  // is m's: some bit below the half is set when that lies below it.
  const auto with_half = static_cast<std::uint64_t>(product >> (shift - 1));
  const std::uint64_t truncated = with_half >> 1;
  std::uint64_t rounded = truncated;
  if ((with_half & 1) != 0 && ((truncated & 1) != 0 || std::countr_zero(m) < shift - 1)) {
    ++rounded;
  }
  return {truncated, rounded};
}

// The correctly rounded 12 significant digits of |x| as an integer in
// [10^11, 10^12) and the decimal exponent of its first digit; false when |x|
// lies outside about [1e-11, 1e12), where the caller hands over to to_chars.
bool twelve_digits(double x, std::uint64_t& digits, int& exponent) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>(bits >> 52 & 0x7ff);
  // 2^-37 <= |x| < 2^40 holds the fast range; zeros, subnormals, infinities
  // and NaN lie outside it.
  if (static_cast<unsigned>(biased - (1023 - 37)) > 37 + 39) return false;
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int binary_exponent = biased - 1023;  // 2^b <= |x| < 2^(b+1)
  // floor(b log10 2), exact for |b| < 1650, lies in -12 .. 11 here; the
  // decimal exponent is it or one more, which the comparison with the table
  // settles.
  int e = (binary_exponent * 78913) >> 18;
  if (std::fabs(x) >= kDecades[e + kDigits + 1]) ++e;
  const auto outside = [](int exponent) {
    return static_cast<unsigned>(exponent + kDigits - 1) > 2 * (kDigits - 1);
  };
  if (outside(e)) return false;
  const int shift_right = 52 - binary_exponent;  // |x| = m / 2^shift_right
  Scaled s = scale_and_round(m, shift_right, kDigits - 1 - e);
  // A kDecades entry that lies below its 10^n is itself guessed a decade high;
  // one more step keeps the digits within [10^11, 10^12) whatever the table.
  if (s.truncated - kLowest12 >= kPastHighest12 - kLowest12) {
    e += s.truncated < kLowest12 ? -1 : 1;
    if (outside(e)) return false;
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
  std::uint64_t n;
  int e;
  if (!twelve_digits(x, n, e)) {
    if (x != 0) return write_with_to_chars(out, x);
    *out = '0';  // -0 too: a Touchstone file has no use for a signed zero
    return out + 1;
  }
  // Fixed-length copies past the end are cheaper than copying digit by digit;
  // the length kept cuts them back (at most 26 bytes are touched). The digits
  // go straight to their place but in the exponent form.
  char* p = out;
  if (x < 0) *p++ = '-';
  const bool exponent_form = e < -4 || e >= kDigits;
  char exponent_digits[kDigits];
  if (e < 0 && !exponent_form) std::memcpy(p, "0.000000", 8);
  char* const digits = exponent_form ? exponent_digits : e >= 0 ? p : p + 1 - e;
  const int count = write_twelve(digits, n);
  if (exponent_form) {  // d.ddde+XX
    p[0] = digits[0];
    p[1] = '.';
    std::memcpy(p + 2, digits + 1, kDigits - 1);
    p += count > 1 ? count + 1 : 1;
    p[0] = 'e';
    p[1] = e < 0 ? '-' : '+';
    write_two(p + 2, static_cast<unsigned>(e < 0 ? -e : e));
    p += 4;
  } else if (e >= 0) {  // ddd.ddd: the digits after the point move on by one
    char tail[kDigits];
    std::memcpy(tail, p + e + 1, kDigits);
    std::memcpy(p + e + 2, tail, kDigits);
    p[e + 1] = '.';
    p += count > e + 1 ? count + 1 : e + 1;
  } else {  // 0.000ddd
    p += 1 - e + count;
  }
  return p;
}

void append_number_12g(std::string& text, double x) {
  char out[kNumberRoom];
  text.append(out, static_cast<std::size_t>(write_number_12g(out, x) - out));
}

}  // namespace mivo
