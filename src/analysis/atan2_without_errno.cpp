// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/atan2_without_errno.h"

#include <cmath>

#if defined(__GLIBC__) && defined(__x86_64__)
// glibc's atan2 is a wrapper that checks for an errno case and calls the
// kernel behind __atan2_finite (the entry once meant for -ffinite-math-only
// callers, kept for old binaries), which is the same routine, picked for the
// processor in the same way: the result is the same bits, some twenty
// instructions sooner.
extern "C" double mivo_glibc_atan2_finite(double y, double x);
__asm__(".symver mivo_glibc_atan2_finite,__atan2_finite@GLIBC_2.15");
#endif

namespace mivo {

double atan2_without_errno(double y, double x) {
#if defined(__GLIBC__) && defined(__x86_64__)
  return mivo_glibc_atan2_finite(y, x);
#else
  return std::atan2(y, x);
#endif
}

}  // namespace mivo
