// SPDX-License-Identifier: GPL-3.0-or-later
// The F4 BOARD window.
#pragma once

#include "windows/program.h"

namespace mivo {

void draw_board_window(Program& program);
// Runs the window's key loop; returns with F1..F4 or a confirmed Esc in last_key.
void run_board_window(Program& program);

}  // namespace mivo
