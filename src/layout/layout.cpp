#include "layout/layout.h"

#include "screen/screen.h"
#include "frame/exit_handler.h"
#include "platform/keys.h"

namespace mivo {

LayoutContext make_layout_context(Program& program) {
  LayoutContext context{program.layout,
                        program.parts,
                        program.board,
                        program.messages,
                        program.files.circuit_changed,
                        false,
                        false,
                        {}};
  context.extra_parts_mode = program.screen.long_parts_list;
  context.fatal = [&program](int code) { stop_program(program, code); };
  return context;
}

void erase_circuit(Program& program) {
  LayoutContext context = make_layout_context(program);
  erase_circuit(context);
  if (program.layout.interactive) {
    program.parts.replay_pending = false;
    program.board_window.board_changed = false;
    program.plot_valid = false;
    program.curves_shown = false;
  }
}

void start_replay(Program& program) {
  LayoutContext context = make_layout_context(program);
  start_replay(context);
  program.layout.saved_window_key = program.screen.last_key;
  program.screen.last_key = key::kF1;
  if (program.screen.graphics_active) write_text(program, 5, 10, 12, "Checking Circuit");
}

}  // namespace mivo
