// The table of the four windows, filled by the frame.
#pragma once

#include "screen/window_interface.h"

namespace mivo {

WindowTable make_window_table();

}  // namespace mivo
