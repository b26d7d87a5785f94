// SPDX-License-Identifier: GPL-3.0-or-later
// The Smith chart: its two sizes, the impedance and admittance grids, and
// the switches between them.
#pragma once

#include "windows/program.h"

namespace mivo {

inline constexpr SmithGeometry kSmallSmith{527, 110, 108};
inline constexpr SmithGeometry kLargeSmith{416, 230, 217};

// Clears the chart's area and draws the grid for the current size and grid;
// the large chart also gets its labels and the plot lines fl..S4.
void draw_smith_chart(Program& program);

// A dotted grid circle of radius a whose centre lies (dx, dy) from the chart
// centre, clipped to the circle of radius clip about the chart centre;
// direction is the angle (degrees) from the grid circle's centre towards the
// chart centre and spacing the wanted distance of the dots in pixels.
// reactance selects the visibility test of the reactance arcs.
void draw_clipped_circle(Program& program, int a, double dx, double dy, double clip,
                         double direction, double spacing, bool reactance);

// Tab: impedance and admittance grid.
void toggle_grid(Program& program);
// Alt+S: small and large chart. Back to the small chart the layout is
// rebuilt by replay in its own window, after which next_key is acted on:
// true then, and the PLOT window must return to the main loop.
bool toggle_smith_size(Program& program, int next_key);
// The right-hand side of the screen drawn again in the chart's current size
// (after the help pager): with the small chart the plot frame, the layout by
// replay (true, as above) and the chart; then any stored curves.
bool rebuild_right_side(Program& program, int next_key);

}  // namespace mivo
