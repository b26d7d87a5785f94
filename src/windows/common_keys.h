// SPDX-License-Identifier: GPL-3.0-or-later
// The keys every window knows in the same way, and the Esc that asks to exit.
#pragma once

#include "windows/program.h"

namespace mivo {

// The window an F1..F4 key names (1..4), else 0.
int window_of_key(int key);
// Esc in any window: offers to save, asks "Exit?" and leaves Esc in last_key
// when confirmed, else the window's own function key so that it resumes.
void confirm_exit(Program& program);
// The keys every window knows in the same way (F1..F4 leave, Esc asks to
// exit, F5/F6 colour, F10 key help); returns true when the key was one of them.
// leave is set when the window is to return to the main loop.
bool handle_common_key(Program& program, int key, bool& leave);

}  // namespace mivo
