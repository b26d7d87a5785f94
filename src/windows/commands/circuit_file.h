// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and saving circuit files with their messages, questions,
// fallbacks and backups: the program-side of the circuit-file format.
#pragma once

#include <string>

#include "windows/program.h"

namespace mivo {

// Reads the circuit file at path (a full path; replaced by the path actually
// read when the reader falls back to the previous file or finds the settings
// file elsewhere). start_graphics is set only for the first read at start-up:
// the screen switches to graphics once the board section has been read.
// Returns true when a file was read; false when nothing was read and the
// circuit in memory stays. A faulty board section (code 8), an improper
// settings file (9) and a missing settings file (10) end the program.
bool read_circuit_file(Program& program, std::string& path, bool start_graphics);

enum class SaveOutcome {
  saved,
  not_saved,  // the user cancelled the name entry or declined to overwrite
  failed,     // no room, or the file could not be written: shown in the message box
};

// The save dialogue: name entry, room check, overwrite question, backup and
// writing. A failed save keeps circuit_changed set, so exit offers it again.
SaveOutcome save_circuit(Program& program);

// Before exit and before another file is read: a changed circuit is offered
// for saving. Returns false when the user chose to save and the save failed,
// so that the caller does not go on to lose the circuit.
bool offer_save(Program& program);

// Ctrl+R in the PARTS window: the offer to save, the name entry and the read.
// Returns true when a file was read.
bool read_command(Program& program);

// The records of the program written to a circuit file, with the given
// first line (header, comment or empty).
std::string circuit_text_of(const Program& program, const std::string& first_line);

}  // namespace mivo
