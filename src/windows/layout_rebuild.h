// SPDX-License-Identifier: GPL-3.0-or-later
// What the rest of the program calls of the layout: the context its pure
// operations work on, and erasing or rebuilding the layout with the flags the
// other windows hold.
#pragma once

#include "layout/layout_ops.h"
#include "windows/program.h"

namespace mivo {

// The layout operations' view of the program; fatal list faults end the
// program with their exit code.
LayoutContext make_layout_context(Program& program);

// Ctrl+E: erases the circuit; interactively the keystroke list, the use
// counts, replay_pending, board_changed, plot_valid and curves_shown go too.
void erase_circuit(Program& program);

// Rebuilds the layout from the keystroke list: the layout window runs the
// replay next (F1 becomes the next window key) under "Checking Circuit", and
// the window key in last_key is taken when the replay has finished.
void start_replay(Program& program);

}  // namespace mivo
