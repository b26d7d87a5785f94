// The SDL2 back-ends: a resizable window showing the 640 x 480 frame
// integer-scaled, the keyboard, the monotonic clock and the speaker.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace mivo {

// The script, if any, is typed before the keyboard takes over.
Platform make_sdl_platform(std::vector<KeyEvent> script);

}  // namespace mivo
