// SPDX-License-Identifier: GPL-3.0-or-later
// The PLOT window's sweep: the grid asked for and checked, every point
// analysed with the live plot and the halt key, and the results kept.
#pragma once

#include "windows/program.h"

namespace mivo {

// Shows why the circuit cannot be analysed at all, if it cannot.
bool analysis_refused(Program& program);

// The whole sweep; afterwards plot_valid tells whether it completed.
void run_sweep(Program& program, bool time_domain);
// Validates and computes the grid, the curve selections and the port needs;
// shows nothing, leaving parse_error and the message lines on failure.
bool setup_points(Program& program, bool time_domain);
// Stores point i and hands it to the plot.
void store_point(Program& program, int i);

}  // namespace mivo
