/*
 * Differs from the plot window only in its draw_frame arguments; both run through the same
 * frame-only routine.
 */
#include "files/board_window.h"

#include "display/screen.h"
#include "frame/main_loop.h"

namespace mivo {

void draw_board_window(Program& program) { draw_frame(program, 1, 22, 24, 30, 9, kBoardWindow, 1); }

void run_board_window(Program& program) { run_frame_only_window(program); }

}  // namespace mivo
