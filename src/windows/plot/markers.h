// SPDX-License-Identifier: GPL-3.0-or-later
// Markers on the plotted curves, their frequency and value read-outs, and
// the impedance and VSWR read-out of a reflection coefficient.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "windows/program.h"

namespace mivo {

// Magnitude and angle in degrees of a marker value.
struct Polar {
  double magnitude = 0;
  double angle = 0;
};
Polar marker_angle(double re, double im);

// Series (or parallel) resistance and reactance of a reflection coefficient
// of magnitude m and angle theta (degrees) in a system of impedance zd, and
// the VSWR (1001 above 1000).
struct ImpedanceReadout {
  double r = 0;
  double x = 0;
  double vswr = 0;
};
ImpedanceReadout impedance_readout(double m, double theta_degrees, double zd, bool parallel);

// Pixel offsets a marker symbol of shape 1..4 covers (saved under it).
std::vector<std::pair<int, int>> symbol_pixels(int shape);
// Draws symbol shape 1..4 (square, cross, diamond, plus) in its colour.
void draw_marker_symbol(Program& program, int x, int y, int shape);
void save_under_symbol(Program& program, int x, int y, int slot, int shape);
// Puts back what the symbols of selection line k (1..4) covered.
void restore_under_symbol(Program& program, int k);

// Step 0 places the markers after a drawing; +1 and -1 move them a point.
void place_markers(Program& program, int step);
// Row 4: the x value of point n.
void show_marker_frequency(Program& program, int n);
// Row k + 4: the dB value and angle of line k (1..4) at point n.
void show_marker_value(Program& program, int k, int n);
// The "=" read-out of the current selection line's marker value.
void show_impedance(Program& program);

}  // namespace mivo
