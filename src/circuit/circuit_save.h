// SPDX-License-Identifier: GPL-3.0-or-later
// A circuit written as a circuit file: the text a save produces, and the
// save itself through the safe replace with the old file kept as backup.
#pragma once

#include <string>

#include "circuit/circuit.h"
#include "files/file_output.h"

namespace mivo {

// The records of the circuit as a circuit file, with the given first line
// (header, comment or empty).
std::string circuit_text(const Circuit& circuit, const std::string& first_line);

// Writes the circuit to path, its comment as the first line; an old file of
// the name becomes its backup (NAME.BAK). The old file stays whole on failure.
OutputResult write_circuit_file(const Circuit& circuit, const std::string& path);

}  // namespace mivo
