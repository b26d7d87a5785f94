// SPDX-License-Identifier: GPL-3.0-or-later
// The table of the four windows, filled by the frame: the only place that
// knows every window.
#pragma once

#include "screen/window_interface.h"

namespace mivo {

struct Program;

// The four windows of the program; the entries hold the program by reference.
WindowTable make_window_table(Program& program);

}  // namespace mivo
