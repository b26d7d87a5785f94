#include "frame/window_table.h"

#include "windows/board_window.h"
#include "screen/key_help.h"
#include "windows/plot/plot_window.h"
#include "screen/screen_state.h"
#include "windows/layout_window.h"
#include "windows/parts_window.h"

namespace mivo {

WindowTable make_window_table() {
  WindowTable table{};
  table[kLayoutWindow] = {run_layout_window,
                          [](Program& program, bool) { draw_layout_window(program); },
                          show_layout_key_help, kBoardWindow, restore_layout_part_line};
  table[kPlotWindowNo] = {run_plot_window,
                          [](Program& program, bool) { draw_plot_window(program); },
                          show_plot_key_help, kBoardWindow, nullptr};
  table[kPartsWindow] = {run_parts_window, draw_parts_window, show_parts_key_help, kBoardWindow,
                         nullptr};
  table[kBoardWindow] = {run_board_window,
                         [](Program& program, bool) { draw_board_window(program); },
                         show_board_key_help, kPartsWindow, nullptr};
  return table;
}

}  // namespace mivo
