// SPDX-License-Identifier: GPL-3.0-or-later
// The impulse and step responses of the plotted S-parameters (keys i and s
// of the PLOT window).
#pragma once

#include "windows/program.h"

namespace mivo {

// Runs the sweep on the harmonics of df, transforms each active curve and
// draws it over one window of the period until a key returns to the
// frequency plot.
void time_response(Program& program, bool step);

}  // namespace mivo
