// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+N in the PLOT window: the rectangular plot shows the noise figure of
// the two-port 1-2 (matched source on port 1, as n gives it) in dB in place
// of |S|; the Smith chart keeps the S curves.
#pragma once

#include <vector>

#include "windows/program.h"

namespace mivo {

// The NF curve's colour; its marker is a square of the same colour.
inline constexpr int kNoiseColour = 15;

// Ctrl+N: between |S| in dB and NF in dB, each with its own limits in the du
// and dl lines (NF limits wait in the window while |S| is shown, and never
// go into the circuit file). From the delay plot it goes straight to NF. A
// plotted circuit without a noise figure anywhere stays on |S| with a
// message saying why.
void toggle_noise_mode(Program& program);
// Back to |S| in dB (the window left, the circuit saved, g pressed).
void end_noise_mode(Program& program, bool redraw);

// NF in dB at each stored point, NaN where the circuit has none there;
// empty with the message set when the two-port cannot be analysed.
std::vector<double> noise_figures_db(Program& program);
// The NF curve over the rectangular plot, straight lines between points,
// with dots at the points when mark_points.
void draw_noise_curve(Program& program, bool clip_x, bool mark_points);
// The NF marker at point n, column x (slot 4 holds what it covers), and
// NF at the marker in the read-out box.
void place_noise_marker(Program& program, int n, int x);

}  // namespace mivo
