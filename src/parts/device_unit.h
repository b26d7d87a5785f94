// The board taking the frequency unit of a device file: after a pass over
// the parts list that rewrote the fd line, the line is parsed again, the
// board recomputed and every part read again in the new unit.
#pragma once

#include "windows/program.h"

namespace mivo {

// Does nothing unless the last pass adopted a device unit. False when the
// second pass fails (its message is in the message lines).
bool take_device_unit(Program& program);

}  // namespace mivo
