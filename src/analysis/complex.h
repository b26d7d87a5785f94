// SPDX-License-Identifier: GPL-3.0-or-later
// The complex record of the analysis and the few operations the reduction
// performs on it. Every operation rounds exactly as its formula reads (no
// fused or reordered arithmetic), because results depend on the rounding
// order.
#pragma once

#include <cmath>

namespace mivo {

class Arena;

struct Complex {
  double re = 0;
  double im = 0;
};

// A fresh record (re, im) in the store.
Complex* c_make(Arena& store, double re, double im);

// out := a * b; out may be a or b.
inline Complex& c_mul(Complex& out, const Complex& a, const Complex& b) {
  const double re = a.re * b.re - a.im * b.im;
  const double im = a.re * b.im + a.im * b.re;
  out.re = re;
  out.im = im;
  return out;
}

// acc := acc + a * b, in place.
inline void c_mul_add(Complex& acc, const Complex& a, const Complex& b) {
  const double re = a.re * b.re - a.im * b.im;
  const double im = a.re * b.im + a.im * b.re;
  acc.re = acc.re + re;
  acc.im = acc.im + im;
}

// acc := acc - a * b, in place.
inline void c_mul_sub(Complex& acc, const Complex& a, const Complex& b) {
  const double re = a.re * b.re - a.im * b.im;
  const double im = a.re * b.im + a.im * b.re;
  acc.re = acc.re - re;
  acc.im = acc.im - im;
}

inline Complex c_sub(const Complex& a, const Complex& b) { return {a.re - b.re, a.im - b.im}; }
inline Complex c_add(const Complex& a, const Complex& b) { return {a.re + b.re, a.im + b.im}; }
inline Complex c_scale(double x, const Complex& a) { return {x * a.re, x * a.im}; }

// 1/a; the reciprocal of an exact zero is zero, which keeps degenerate joins
// (a lossless open facing a lossless short) finite.
inline Complex c_recip(const Complex& a) {
  const double m = a.re * a.re + a.im * a.im;
  if (m == 0) return {0, 0};
  return {a.re / m, -a.im / m};
}

inline double c_abs(const Complex& a) { return std::sqrt(a.re * a.re + a.im * a.im); }

inline void c_copy(Complex& dst, const Complex& src) { dst = src; }

}  // namespace mivo
