#include "layout/layout_window.h"

#include "display/screen.h"
#include "frame/main_loop.h"

namespace mivo {

void draw_layout_window(Program& program) {
  clear_cells(program, 0, 24, 0, 51, 13);
  draw_frame(program, 26, 1, 51, 14, 11, kLayoutWindow, 1);
}

void run_layout_window(Program& program) { run_frame_only_window(program); }

}  // namespace mivo
