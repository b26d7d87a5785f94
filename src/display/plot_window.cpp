/*
 * Draws a fixed frame for the plot window and leaves running it to the shared
 * run_frame_only_window.
 */
#include "display/plot_window.h"

#include "display/screen.h"
#include "frame/main_loop.h"

namespace mivo {

void draw_plot_window(Program& program) { draw_frame(program, 1, 1, 24, 9, 2, kPlotWindowNo, 1); }

void run_plot_window(Program& program) { run_frame_only_window(program); }

}  // namespace mivo
