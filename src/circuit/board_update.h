// SPDX-License-Identifier: GPL-3.0-or-later
// What follows a change of the board: the derived quantities recomputed and
// every part marked to be read again, and the board taking the frequency unit
// of a device file.
#pragma once

#include "circuit/circuit.h"

namespace mivo {

// Recomputes the board's derived quantities; every part depends on them, so
// every part is marked to be read again.
void recompute_board(Circuit& circuit);

// After a pass over the parts list that rewrote the fd line for a device
// file's unit: the line is parsed again, the board recomputed and every part
// read again in the new unit. Does nothing unless the last pass adopted a
// device unit. False when the second pass fails (its message is in the
// message lines).
bool take_device_unit(Circuit& circuit, bool in_parts_window);

}  // namespace mivo
