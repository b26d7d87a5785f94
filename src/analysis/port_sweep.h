// SPDX-License-Identifier: GPL-3.0-or-later
// The S-matrix of every point of a sweep with every joined port driven and
// measured: what a batch run writes as a Touchstone file.
#pragma once

#include <vector>

#include "analysis/sweep_rows.h"

namespace mivo {

// n ports (the highest joined port), entry s[point][(i - 1) * n + (j - 1)] = Sij.
struct BatchSweep {
  int ports = 0;
  std::vector<double> frequencies;  // fd units; the swept value of a component sweep
  SweepRows s;
  bool component_sweep = false;  // a part value swept at fd in place of frequency
};

}  // namespace mivo
