// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: start-up checks and screen, the first circuit file,
// the graphics start and the main loop.
#pragma once

#include "windows/program.h"

namespace mivo {

// Runs Mivo to its end; returns the process status.
[[noreturn]] void run_program(Program& program);


// free memory div 266 - 250, at most 501; below 50 there is not enough memory.
int max_points_for(std::uint64_t free_bytes);

}  // namespace mivo
