// SPDX-License-Identifier: GPL-3.0-or-later
// Touchstone files as device data: versions 1.1 and 2.0 as network
// analysers, vendors and simulators write them.
#pragma once

#include "parts/device_read.h"

namespace mivo {

// Reads a Touchstone file from the start of read.in. ports is the port count
// of the extension (1..4), or -1 when the name gives none and the file's
// [Number of Ports] must. Frequencies in Hz are scaled into the board's unit;
// data against another reference than the board's zd are renormalised to it;
// Y and Z data are converted to S.
bool read_touchstone(DeviceRead& read, int ports);

}  // namespace mivo
