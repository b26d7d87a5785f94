// SPDX-License-Identifier: GPL-3.0-or-later
// Picks the concrete platform back-ends: SDL2 for a window, or headless.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace mivo {

// The window's back-ends come from the SDL module next to the executable;
// when it cannot be loaded, opening the video fails with the reason.
// display_gone runs when the window's display connection breaks; it must
// end the process.
Platform make_platform(bool headless, std::vector<KeyEvent> script, void (*display_gone)());

}  // namespace mivo
