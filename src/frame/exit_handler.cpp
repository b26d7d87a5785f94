// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/exit_handler.h"

#include <pthread.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <string>

#include "files/output_target.h"
#include "screen/screen.h"
#include "windows/commands/recovery_file.h"

namespace mivo {

namespace {

// The one program a fault handler can reach: signal handlers take no arguments.
Program* g_fault_program = nullptr;
char* g_memory_reserve = nullptr;
std::uintptr_t g_stack_low = 0;
std::uintptr_t g_stack_high = 0;

void wait_for_any_key(Program& program) {
  program.screen.display.present();
  (void)read_key(program.screen);
}

void show_crash_screen(Program& program, int code, std::uintptr_t address,
                       std::string& message_text, int& message_column) {
  char location[64];
  std::snprintf(location, sizeof location, "0x%lx", static_cast<unsigned long>(address));
  write_text(program.screen, 33, 5, 15, "Mivo has crashed!");
  write_text(program.screen, 30, 7, 15, std::string("Error Address: ") + location);
  write_text(program.screen, 34, 9, 15, "DOS Error: " + std::to_string(code));
  switch (code) {
    case kExitDivideByZero: message_text = "    Divide by zero"; break;
    case kExitStackOverflow: message_text = "    Stack overflow"; break;
    case kExitInvalidPointer:
      message_text = "Invalid pointer operation";
      message_column = 28;
      break;
    case kExitFloatOverflow:
      message_text = "Floating point overflow";
      message_column = 29;
      break;
    case kExitInvalidFloat:
      message_text = "Invalid floating point operation";
      message_column = 25;
      break;
    case kExitHeapExhausted:
      program.circuit.messages.message_lines[1] = "Mivo out of memory!";
      break;
    default: break;
  }
}

void explain_stop(Program& program, int code, std::string& message_text, int& message_column) {
  auto& lines = program.circuit.messages.message_lines;
  switch (code) {
    case kExitProgramAltered: message_text = "MIVO 2.3 has changed!"; break;
    case kExitOldSystem: message_text = "Incorrect DOS version"; break;
    case kExitNoVga: message_text = "MIVO 2.3 for VGA only"; break;
    case kExitDriverProblem:
    case kExitGraphicsError:
      message_text = (code == kExitDriverProblem ? "VGA Driver Problem: " : "Graphics error: ") +
                     program.graphics_error_text;
      // A library text too long for the row is cut so that it still starts on the screen.
      message_text.resize(std::min<std::size_t>(message_text.size(), 80));
      message_column = 41 - static_cast<int>(message_text.size()) / 2;
      break;
    case kExitFaultyBoard:
    case kExitImproperSettings:
      lines[0] = program.circuit.files.current_name.substr(0, 22);
      lines[1] = "has a faulty line ";
      lines[2] =
          code == kExitFaultyBoard ? "for unit " + program.faulty_board_key : "or is invalid ";
      break;
    case kExitSOutOfRange:
    case kExitDisposeNet:
    case kExitDisposeCon:
    case kExitGetSAndRemove:
    case kExitGetCAndRemove:
    case kExitGetKLFromCon: lines[1] = list_fault_name(code); break;
    case kExitNoMemoryToRun:
      lines[1] = "Not enough memory";
      lines[2] = "to run Mivo";
      break;
    default: break;
  }
}

[[noreturn]] void fault(int code, std::uintptr_t address) {
  if (g_fault_program == nullptr || g_fault_program->screen.in_exit_handler) _exit(code & 255);
  _exit(exit_handler(*g_fault_program, code, address));
}

std::uintptr_t fault_address(void* context) {
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#else
  (void)context;
  return 0;
#endif
}

void on_fault_signal(int signal_number, siginfo_t* info, void* context) {
  const std::uintptr_t address = fault_address(context);
  int code = kExitAccessViolation;
  if (signal_number == SIGFPE) {
    switch (info->si_code) {
      case FPE_FLTOVF: code = kExitFloatOverflow; break;
      case FPE_FLTINV: code = kExitInvalidFloat; break;
      default: code = kExitDivideByZero; break;
    }
  } else if (signal_number == SIGSEGV) {
    // A fault just below the lowest stack address is the stack running out.
    const auto target = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (g_stack_low != 0 && target < g_stack_high && target + 1024 * 1024 >= g_stack_low) {
      code = kExitStackOverflow;
    }
  }
  fault(code, address);
}

void on_out_of_memory() {
  // Give back the reserve so that the handler itself can still run.
  delete[] g_memory_reserve;
  g_memory_reserve = nullptr;
  std::set_new_handler(nullptr);
  fault(kExitHeapExhausted, 0);
}

}  // namespace

void write_run_outputs(Program& program) {
  if (program.outputs_written) return;
  program.outputs_written = true;
  program.screen.display.present();
  std::string png_error;
  if (!program.options.screenshot_path.empty() &&
      !program.screen.display.write_png(program.options.screenshot_path, png_error)) {
    std::cerr << "mivo: cannot write the screenshot " << program.options.screenshot_path << ": "
              << png_error << "\n";
    program.output_failed = true;
  }
  if (program.options.dump_path.empty()) return;
  const std::string dump = program.screen.display.dump_cells();
  if (program.options.dump_path == "-") {
    std::cout << dump << std::flush;
    return;
  }
  const OutputResult written = write_output(program.options.dump_path, dump);
  if (!written.ok) {
    std::cerr << "mivo: cannot write the screen dump " << program.options.dump_path << ": "
              << std::strerror(written.error_number) << "\n";
    program.output_failed = true;
  }
}

int exit_handler(Program& program, int code, std::optional<std::uintptr_t> error_address) {
  Screen& screen = program.screen;
  screen.in_exit_handler = true;
  const bool run_time_error = error_address.has_value();
  if (code == kExitNormal && !run_time_error) write_run_outputs(program);

  if (screen.graphics_active) {
    program.screen.display.close_graphics();
    screen.graphics_active = false;
  }
  if (code != kExitFileNotOpened && code != kExitSettingsMade) {
    clear_cells(program.screen, 15, 0, 0, 79, 25);
  }
  if (code > 10) program.circuit.messages.message_lines[0] = "FATAL ERROR:";
  std::string message_text;
  int message_column = 30;
  if (run_time_error) {
    show_crash_screen(program, code, *error_address, message_text, message_column);
  } else {
    explain_stop(program, code, message_text, message_column);
  }
  if (run_time_error || code != kExitNormal) {
    const int low_byte = code & 0xFF;
    if ((low_byte >= 8 && low_byte <= 19) || code == kExitHeapExhausted) {
      program.circuit.messages.message_column = 29;
      screen.current_window = kBoardWindow;
      show_message(program.screen);
    } else {
      write_text(program.screen, message_column, 13, 15, message_text);
    }
    write_text(program.screen, 35, 16, 15, "Press a key");
    if (program.video_open) {
      wait_for_any_key(program);
    } else {
      // Nothing can be shown without a display: say it on standard error,
      // with the library's whole text, which the screen row would cut.
      std::string said = message_text;
      if (code == kExitDriverProblem || code == kExitGraphicsError) {
        said = (code == kExitDriverProblem ? "VGA Driver Problem: " : "Graphics error: ") +
               program.graphics_error_text;
      }
      for (const std::string& line : program.circuit.messages.message_lines) {
        if (!line.empty()) said += " " + line;
      }
      said.erase(said.find_last_not_of(' ') + 1);
      std::cerr << "mivo: " << said << "\n";
    }
  }
  write_run_outputs(program);
  program.screen.platform.video->close();
  // A run that ends well but could not write what it was asked to write fails.
  if (code == kExitNormal && !run_time_error && program.output_failed) return 1;
  return code > 255 ? 255 : code;
}

[[noreturn]] void stop_program(Program& program, int code) {
  std::cout.flush();
  std::exit(exit_handler(program, code, std::nullopt));
}

[[noreturn]] void end_on_request(Program& program, int signal_number) {
  if (!program.screen.in_exit_handler && !save_recovery_file(program)) {
    std::cerr << "mivo: cannot write the recovery file "
              << recovery_path(current_circuit_path(program.circuit.files)) << "\n";
  }
  std::cout.flush();
  (void)exit_handler(program, kExitNormal, std::nullopt);
  std::exit(128 + signal_number);
}

[[noreturn]] void end_on_lost_display() {
  if (g_fault_program == nullptr || g_fault_program->screen.in_exit_handler) _exit(128 + SIGHUP);
  end_on_request(*g_fault_program, SIGHUP);
}

void install_fault_handlers(Program& program) {
  g_fault_program = &program;
  g_memory_reserve = new char[64 * 1024];
  std::set_new_handler(on_out_of_memory);

  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    void* base = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attributes, &base, &size) == 0) {
      g_stack_low = reinterpret_cast<std::uintptr_t>(base);
      g_stack_high = g_stack_low + size;
    }
    pthread_attr_destroy(&attributes);
  }
  // The handler needs its own stack to report a stack overflow.
  static std::uint8_t alternate_stack[256 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = on_fault_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGFPE, SIGSEGV, SIGBUS, SIGILL}) {
    sigaction(signal_number, &action, nullptr);
  }
}

// The frame gives the program its ends: every stop the screen asks for goes
// through the exit handler.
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
