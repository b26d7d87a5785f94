// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+T in the PLOT window: the tuner of the design variables. Each step
// rewrites the part line, reads the parts again and redraws the plot.
#pragma once

#include "windows/program.h"

namespace mivo {

// Left/Right step the current variable by 1 %, Shift+Left/Right by 10 %,
// "<" and ">" by 0.1 %; Up/Down choose it; Enter keeps the values (the
// circuit counts as changed), Esc puts back the values the tuner began with.
void run_tuner(Program& program);

// Ctrl+Z (Alt+Z with a global search first): the optimiser on the design
// variables against the goals, the error and the evaluation count in the
// status row as it goes; h halts it and keeps the best values found, Esc
// puts back the values it began with. The curves are drawn with the result.
void run_optimiser(Program& program, bool global);

}  // namespace mivo
