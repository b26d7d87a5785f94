// The F10 key-help boxes of the four windows.
#pragma once

#include "frame/program.h"

namespace mivo {

// Draws the key-help box of the current window.
void show_key_help(Program& program);
// F10: opens or closes the current window's key help.
void toggle_key_help(Program& program);

}  // namespace mivo
