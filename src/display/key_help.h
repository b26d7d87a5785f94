// The F10 key-help boxes of the four windows.
#pragma once

#include "frame/program.h"

namespace mivo {

// Draws the key-help box of the current window.
void show_key_help(Program& program);
// F10: opens or closes the current window's key help.
void toggle_key_help(Program& program);
// Closes the key help that window (1..4) showed and redraws what it covered:
// the BOARD help stands over the PARTS window, the others over the BOARD
// window or the lower part of the extended PARTS window.
void close_key_help(Program& program, int window);

}  // namespace mivo
