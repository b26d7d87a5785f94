// SPDX-License-Identifier: GPL-3.0-or-later
// The F1 LAYOUT window: the board with its ports, parts, port paths, ground
// symbols and cross-hair cursor, and the key loop that feeds the layout model.
#pragma once

#include "windows/program.h"

namespace mivo {

void draw_layout_window(Program& program);
void run_layout_window(Program& program);

// Clears and draws the whole window; an empty layout gets its ports from the
// board and the cursor on the centre.
void redraw_layout(Program& program);
void draw_part(Program& program, const Net& net);
void draw_port(Program& program, int port, int colour);
void draw_port_connection(Program& program, const Net& node, int port);
void draw_ground(Program& program, double x, double y);
// The x or y displacement of the cursor since the previous key (row 10).
void show_displacement(Program& program);
// After the message box is removed: the current part's line in white.
void restore_layout_part_line(Program& program);

}  // namespace mivo
