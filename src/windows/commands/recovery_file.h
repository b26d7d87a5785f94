// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery file: when the program is ended from outside (a signal, the
// window destroyed) a changed circuit is written beside its file as
// "<name>.recover", so that nothing is lost and the circuit file and its
// backup stay as they were.
#pragma once

#include <string>

#include "windows/program.h"

namespace mivo {

// "<path>.recover" for the circuit file at path.
std::string recovery_path(const std::string& circuit_path);

// The file the current circuit would be saved to.
std::string current_circuit_path(const FilesState& files);

// Writes a changed circuit to its recovery file; true when written (or when
// nothing had changed).
bool save_recovery_file(Program& program);

// After a circuit is opened: says in the message box that it has a recovery
// file, naming it.
void mention_recovery_file(Program& program);

}  // namespace mivo
