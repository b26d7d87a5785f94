// The table of the four windows, filled by the frame.
#pragma once

#include "display/window_interface.h"

namespace mivo {

WindowTable make_window_table();

}  // namespace mivo
