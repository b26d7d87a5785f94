// The artwork keys of the PLOT window.
#pragma once

#include "artwork/gerber_artwork.h"
#include "artwork/hpgl_artwork.h"
#include "artwork/printer_artwork.h"
#include "windows/program.h"

namespace mivo {

// Ctrl+A: the HP-GL file for artwork format 2, the printer otherwise.
void artwork_key(Program& program);

}  // namespace mivo
