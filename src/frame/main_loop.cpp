// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/main_loop.h"

#include "frame/exit_handler.h"
#include "platform/keys.h"
#include "screen/key_help.h"
#include "screen/screen.h"
#include "windows/board_window.h"
#include "windows/common_keys.h"

namespace mivo {

void run_main_loop(Program& program) {
  Screen& screen = program.screen;
  do {
    // The help still open belongs to the window that was left, and what it
    // covers depends on that window.
    const int previous_window = screen.current_window;
    const int window = window_of_key(screen.last_key);
    screen.current_window = window != 0 ? window : kPartsWindow;
    if (screen.key_help_shown) {
      if (screen.keep_key_help_once) {
        screen.keep_key_help_once = false;
      } else {
        close_key_help(program.screen, previous_window);
      }
    }
    show_window_key(program.screen, 15);
    program.screen.windows[static_cast<std::size_t>(screen.current_window)].run();
    if (!(screen.current_window == kBoardWindow && screen.long_parts_list)) {
      show_window_key(program.screen, window_colour(screen.current_window));
    }
  } while (screen.last_key != key::kEsc);
  stop_program(program, kExitNormal);
}

}  // namespace mivo
