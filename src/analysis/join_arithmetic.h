// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic of the two joins of the reduction, shared by the joins on
// the column lists and the compiled program, so that both round alike.
#pragma once

#include "analysis/complex.h"

namespace mivo {

inline constexpr Complex kJoinOne{1, 0};

// Connection k of one network joined to l of another: f = 1 / (1 - Skk Sll)
// and the products with f the columns of each side are scaled by.
struct NetJoin {
  Complex f;
  Complex s_ll_f;  // Sll f, for the columns of k's side
  Complex s_kk_f;  // Skk f, for the columns of l's side
};

inline NetJoin net_join(const Complex& s_kk, const Complex& s_ll) {
  NetJoin join;
  Complex denominator;
  c_mul(denominator, s_kk, s_ll);
  join.f = c_recip(c_sub(kJoinOne, denominator));
  c_mul(join.s_ll_f, s_ll, join.f);
  c_mul(join.s_kk_f, s_kk, join.f);
  return join;
}

// Connections x and y of one network joined together: the loop
// g = 1 / ((1 - Sxy)(1 - Syx) - Syy Sxx).
struct SelfJoin {
  Complex s_xx;
  Complex s_yy;
  Complex one_minus_xy;
  Complex one_minus_yx;
  Complex g;
};

inline SelfJoin self_join(const Complex& s_xx, const Complex& s_yx, const Complex& s_xy,
                          const Complex& s_yy) {
  SelfJoin join{s_xx, s_yy, c_sub(kJoinOne, s_xy), c_sub(kJoinOne, s_yx), {}};
  Complex loop;
  c_mul(loop, join.one_minus_xy, join.one_minus_yx);
  c_mul_sub(loop, s_yy, s_xx);
  join.g = c_recip(loop);
  return join;
}

// The weights of a remaining column h in that join: each of its cells r
// gains (row y) u + (row x) v.
inline void self_join_weights(const SelfJoin& join, const Complex& s_xh, const Complex& s_yh,
                              Complex& u, Complex& v) {
  c_mul(u, s_xh, join.one_minus_yx);
  c_mul_add(u, s_yh, join.s_xx);
  c_mul(u, join.g, u);
  c_mul(v, s_yh, join.one_minus_xy);
  c_mul_add(v, s_xh, join.s_yy);
  c_mul(v, join.g, v);
}

}  // namespace mivo
