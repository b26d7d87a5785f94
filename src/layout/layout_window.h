// The F1 LAYOUT window.
#pragma once

#include "frame/program.h"

namespace mivo {

void draw_layout_window(Program& program);
void run_layout_window(Program& program);

}  // namespace mivo
