// SPDX-License-Identifier: GPL-3.0-or-later
// The plot's view of a running sweep.
#pragma once

namespace mivo {

struct Program;

// Called by the sweep after point n has been stored for every active curve.
void plot_live_point(Program& program, int n);

}  // namespace mivo
