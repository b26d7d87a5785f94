// SPDX-License-Identifier: GPL-3.0-or-later
// The screen layer's object: the display and the platform services it draws
// and reads keys through, the screen-wide state shared by the windows (which
// window runs, the last key, the edit mode, what covers the left column), the
// window table, and the few things of the circuit the screen shows (its
// messages and file name). What only the frame can do (end the run, answer
// a stop signal, write a finished script's outputs) reaches it as callbacks.
#pragma once

#include <functional>
#include <string>

#include "files/files_state.h"
#include "messages/message_state.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "screen/text_entry_state.h"
#include "screen/window_interface.h"

namespace mivo {

enum Window : int { kLayoutWindow = 1, kPlotWindow = 2, kPartsWindow = 3, kBoardWindow = 4 };

struct Screen {
  Screen(Platform& platform_services, MessageState& circuit_messages, ErrorState& circuit_errors,
         FilesState& circuit_files)
      : platform(platform_services),
        display(*platform_services.video),
        messages(circuit_messages),
        errors(circuit_errors),
        files(circuit_files) {}
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  Platform& platform;
  Display display;
  MessageState& messages;
  ErrorState& errors;
  FilesState& files;
  TextEntryState entry;
  WindowTable windows{};  // filled by the frame at start-up

  // Ends the run with the code through the exit handler.
  std::function<void(int code)> stop;
  // A SIGINT, SIGTERM or SIGHUP read in place of a key (outside the exit
  // handler): the run ends.
  std::function<void(int signal_number)> stop_signal;
  // A key script has run out: the screenshot and dump it asked for are written.
  std::function<void()> script_ended;
  // Shown when the next layout rebuild ends, then dropped: a message that the
  // rebuild's drawing would cover (the recovery file of the circuit opened).
  std::function<void()> after_replay;

  int current_window = kBoardWindow;
  int last_key = 0;
  bool insert_mode = false;
  bool graphics_active = false;
  int background_colour = 0;  // index 0..7
  bool key_help_shown = false;
  bool keep_key_help_once = false;  // resumed after a cancelled exit in PARTS
  bool large_smith = false;
  bool long_parts_list = false;
  bool parts_redraw_pending = false;
  int parts_cursor_row = 12;  // screen row of the PARTS window's current line
  // Key-hint and clock line of row 15; characters 23-24 and 26-27 take the time.
  std::string clock_line = "F9 Help  F8 Dir list    :  ";
  int clock_minute = -1;  // minute last written, -1 before the first write
  bool in_exit_handler = false;
  int help_top = 0;          // first line of the help pager on view
  std::string window_title;  // the title last given to the window
};

}  // namespace mivo
