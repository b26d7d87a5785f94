// SPDX-License-Identifier: GPL-3.0-or-later
// Every end of the program runs the exit handler: it leaves graphics mode,
// explains the reason on the text screen, waits for a key when there is
// something to read and hands the exit code to the operating system.
#pragma once

#include <cstdint>
#include <optional>

#include "messages/exit_codes.h"
#include "windows/program.h"

namespace mivo {

// Runs the exit handler for the code; error_address is the code location of
// a run-time error. Returns the process status (the code, at most 255).
int exit_handler(Program& program, int code, std::optional<std::uintptr_t> error_address);

// Ends the program with the code through the exit handler.
[[noreturn]] void stop_program(Program& program, int code);

// Ends the program on a request from outside (SIGTERM, SIGHUP, the window
// destroyed): a changed circuit is saved to its recovery file, then the exit
// handler runs as for a normal end, showing nothing and waiting for no key,
// and the process status is 128 + the signal number.
[[noreturn]] void end_on_request(Program& program, int signal_number);

// The same for a display connection that broke under the window; callable
// from inside the display library, it never returns.
[[noreturn]] void end_on_lost_display();

// Writes the requested screenshot and screen dump once.
void write_run_outputs(Program& program);

// Routes run-time faults (division by zero, stack overflow, invalid memory
// access, heap exhaustion) to the exit handler's crash screen.
void install_fault_handlers(Program& program);

}  // namespace mivo
