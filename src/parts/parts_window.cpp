#include "parts/parts_window.h"

#include "display/screen.h"
#include "frame/main_loop.h"

namespace mivo {

void draw_parts_window(Program& program, bool extended) {
  draw_frame(program, 1, 11, 24, extended ? 30 : 21, 14, kPartsWindow, 1);
}

void run_parts_window(Program& program) { run_frame_only_window(program); }

}  // namespace mivo
