// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/layout_rebuild.h"

#include "circuit/circuit_load.h"
#include "platform/keys.h"
#include "screen/screen.h"

namespace mivo {

LayoutContext make_layout_context(Program& program) {
  LayoutContext context = make_layout_context(program.circuit, program.screen.long_parts_list);
  context.fatal = [&program](int code) { stop_run(program.screen, code); };
  return context;
}

void erase_circuit(Program& program) {
  LayoutContext context = make_layout_context(program);
  erase_circuit(context);
  if (program.circuit.layout.interactive) {
    program.circuit.parts.replay_pending = false;
    program.circuit.board_edit.board_changed = false;
    program.circuit.plot_valid = false;
    program.curves_shown = false;
  }
}

void start_replay(Program& program) {
  LayoutContext context = make_layout_context(program);
  start_replay(context);
  program.circuit.layout.saved_window_key = program.screen.last_key;
  program.screen.last_key = key::kF1;
  if (program.screen.graphics_active) write_text(program.screen, 5, 10, 12, "Checking Circuit");
}

}  // namespace mivo
