// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/window_table.h"

#include "screen/key_help.h"
#include "windows/board_window.h"
#include "windows/layout_window.h"
#include "windows/parts_window.h"
#include "windows/plot/plot_window.h"

namespace mivo {

WindowTable make_window_table(Program& program) {
  WindowTable table{};
  Program* p = &program;
  table[kLayoutWindow] = {[p] { run_layout_window(*p); }, [p](bool) { draw_layout_window(*p); },
                          [p] { show_layout_key_help(p->screen); }, kBoardWindow,
                          [p] { restore_layout_part_line(*p); }};
  table[kPlotWindow] = {[p] { run_plot_window(*p); },
                        [p](bool) { draw_plot_window(*p); },
                        [p] { show_plot_key_help(p->screen); },
                        kBoardWindow,
                        {}};
  table[kPartsWindow] = {[p] { run_parts_window(*p); },
                         [p](bool extended) { draw_parts_window(*p, extended); },
                         [p] { show_parts_key_help(p->screen); },
                         kBoardWindow,
                         {}};
  table[kBoardWindow] = {
      [p] { run_board_window(*p); },
      [p](bool) { draw_board_window(*p); },
      [p] { show_board_key_help(p->screen, p->circuit.board_edit.scroll_offset); },
      kPartsWindow,
      {}};
  return table;
}

}  // namespace mivo
