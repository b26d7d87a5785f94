// SPDX-License-Identifier: GPL-3.0-or-later
// The F2 PLOT window: its key loop, the checks of the plot key and the plot driver.
#pragma once

#include <optional>

#include "windows/program.h"

namespace mivo {

// The window frame with its lines, the rectangular plot frame and the small Smith chart.
void draw_plot_window(Program& program);
void run_plot_window(Program& program);

// Reads entry's line as one number; on success stores its cleaned text as the
// entry's plot key text. On failure the line becomes current and the message
// lines tell why.
std::optional<double> read_plot_value(Program& program, int entry);
// Reads and checks du, dl, fl, fu and sr and sets the derived scales; on
// failure the offending line is current and a coded message or message line
// is pending.
bool check_plot_parameters(Program& program);
// Shows what a failed check left pending and puts the cursor at the start of
// the current line.
void show_plot_error(Program& program);

// The plot driver of p, f, Ctrl+P and Ctrl+F.
void run_plot(Program& program, bool analyse, bool with_previous, bool time_mode, bool mark_points);

// Takes the plot key's values without messages (after a file read or at
// start): the scales when the key is sound, else the values stay. Returns
// whether the key's texts were sound.
bool derive_plot_values(Program& program);
// Redraws the plot lines, the plot frame, the Smith chart and any stored curves.
void redraw_plot(Program& program);

}  // namespace mivo
