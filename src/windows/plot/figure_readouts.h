// SPDX-License-Identifier: GPL-3.0-or-later
// The PLOT window's figures of merit: the group-delay plot mode (g), and at
// the marker the group delay (d), stability (k) and noise figure (n)
// read-outs in the read-out box.
#pragma once

#include "analysis/two_port_figures.h"
#include "windows/program.h"

namespace mivo {

// What the read-out box shows (PgUp and PgDn refresh it at the new marker).
enum class Readout { impedance = 0, delay = 1, stability = 2, noise = 3 };

// The two-port 1-2 at every point of the last sweep, analysed once a sweep
// (window.two_port); false with the message when ports 1 and 2 are not both
// joined or the sweep fails.
bool two_port_ready(Program& program);

// The group delay of selection line k (0..3) over the stored points.
GroupDelay line_delay(const Program& program, int k);

// g: the y axis between |S| in dB and the group delay in ns, each with its
// own limits in the du and dl lines; the stored curves are drawn again.
void toggle_delay_mode(Program& program);
// Back to the dB plot from the delay or the NF plot (before the window is
// left or the circuit saved, so that du and dl hold the dB limits again);
// redraws when it changed.
void end_delay_mode(Program& program, bool redraw);

// The read-out box of one figure at the marker (d, k, n).
void show_figure_readout(Program& program, Readout what);

}  // namespace mivo
