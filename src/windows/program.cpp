// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/program.h"

#include <signal.h>

#include "frame/exit_handler.h"
#include "windows/commands/recovery_file.h"

namespace mivo {

Program::Program(Platform& platform_services)
    : screen(platform_services, circuit.messages, circuit.errors, circuit.files) {
  screen.stop = [this](int code) { stop_program(*this, code); };
  screen.stop_signal = [this](int signal_number) {
    if (signal_number == SIGINT) {
      // As Ctrl+Break, but a changed circuit is kept in its recovery file.
      (void)save_recovery_file(*this);
      stop_program(*this, 0);
    }
    end_on_request(*this, signal_number);
  };
  screen.script_ended = [this] { write_run_outputs(*this); };
}

}  // namespace mivo
