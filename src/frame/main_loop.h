// SPDX-License-Identifier: GPL-3.0-or-later
// The main loop that runs one window at a time.
#pragma once

#include "windows/program.h"

namespace mivo {

// Runs windows until the last key is a confirmed Esc.
void run_main_loop(Program& program);

}  // namespace mivo
