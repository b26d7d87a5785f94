// The F2 PLOT window.
#pragma once

#include "frame/program.h"

namespace mivo {

void draw_plot_window(Program& program);
void run_plot_window(Program& program);

}  // namespace mivo
