// Picks the concrete platform back-ends: SDL2 for a window, or headless.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace mivo {

Platform make_platform(bool headless, std::vector<KeyEvent> script);

}  // namespace mivo
