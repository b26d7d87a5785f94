// SPDX-License-Identifier: GPL-3.0-or-later
// The ten editable lines of the PLOT window: their texts and places, the
// ring they form, and drawing one of them.
#pragma once

#include <string>

#include "windows/program.h"

namespace mivo {

// Rebuilds every line whose plot key text changed since the lines were built.
void sync_plot_lines(Program& program);

// Draws line entry as its text and one space in colour 7, with the marker
// symbol beside a selection line that has subscripts. recompute_column
// right-aligns the text again (full redraws).
void draw_plot_line(Program& program, int entry, bool recompute_column);

// The line step places (+1 next, -1 previous) round the ring; du and dl are
// out of the ring while the large Smith chart is shown.
int ring_step(const Program& program, int entry, int step);

// A selection line's text is its plot key text as typed (the sweep reads
// the key; the file stores it).
void take_selection_text(Program& program, int entry);
// Cuts a selection line that is not "S" and two port digits back to "S" and
// blanks its symbol and subscripts.
void tidy_selection_line(Program& program, int entry);

}  // namespace mivo
