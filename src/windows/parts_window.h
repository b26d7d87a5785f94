// SPDX-License-Identifier: GPL-3.0-or-later
// The F3 PARTS window.
#pragma once

#include "windows/program.h"

namespace mivo {

// Draws the window's frame and part lines (a..i, or a..r when extended).
void draw_parts_window(Program& program, bool extended);
// Rewrites part line 0..17 in its row in the colour (7 normal, 15 the
// LAYOUT window's current part).
void write_part_line(Program& program, int part, int colour);
// Runs the window's key loop; returns with F1..F4 or a confirmed Esc in last_key.
void run_parts_window(Program& program);
// The "=" read-out (comment_key false) and the Ctrl+D read-out: the part's
// dimensions or model values in the message box; for a device, its data
// frequencies and unit, or with Ctrl+D its file's comment in a box.
void show_part_readout(Program& program, int part_index, bool comment_key = false);

}  // namespace mivo
