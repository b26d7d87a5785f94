// SPDX-License-Identifier: GPL-3.0-or-later
// A circuit file's records taken into a circuit, and the whole load that a
// run without a window does: read, check, parts and the silent replay of the
// layout. The PARTS window's reader shares the taking of the records.
#pragma once

#include <string>
#include <vector>

#include "circuit/circuit.h"
#include "files/circuit_reader.h"
#include "layout/layout_ops.h"

namespace mivo {

// The layout operations' view of a circuit; extra_parts_mode admits parts j
// to r. List faults go to circuit.fatal.
LayoutContext make_layout_context(Circuit& circuit, bool extra_parts_mode);

// The records of a read file replace those in the circuit: comment, board
// (with its derived quantities, so every part is read again), plot key,
// goals, part texts (when the file had a parts section), stored results and
// the keystroke list, whose replay is then pending.
void take_circuit_contents(Circuit& circuit, CircuitContents& contents);

// The pending message lines as the box would show them: blank lines left
// out, the blanks around each line removed, coded messages loaded first.
std::vector<std::string> take_message(Circuit& circuit);

// A circuit file found, read and parsed, not yet taken into a circuit: what
// the worker circuits of a sweep are loaded from without reading it again.
struct ReadCircuitFile {
  std::string found;  // where the file was found
  CircuitContents contents;
};

// load_circuit's first half: finds and reads the file at path and parses its
// records (under the circuit's point limit, from its plot key). False with
// the message lines of a file that cannot be read or is not a circuit file.
bool read_circuit_file(const Circuit& circuit, const std::string& path, ReadCircuitFile& file,
                       std::vector<std::string>& message);
// The second half: takes the records into the circuit, reads its parts and
// replays its layout.
bool take_circuit_file(Circuit& circuit, ReadCircuitFile file, std::vector<std::string>& message);

// Reads the circuit file at path (a name without extension is a .MIV file),
// checks its board, reads its parts and rebuilds its layout from the
// keystroke list without drawing. Device files are looked for beside the
// circuit. False with the message lines the windows would show.
bool load_circuit(Circuit& circuit, const std::string& path, std::vector<std::string>& message);

}  // namespace mivo
