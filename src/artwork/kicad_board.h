// SPDX-License-Identifier: GPL-3.0-or-later
// The layout as a KiCad 6 board (.kicad_pcb) for a user who finishes the
// board in KiCad: the outline on Edge.Cuts, the copper of the lines and
// feeds as filled zones on F.Cu (exact rectangles, mitres cut), a footprint
// with pads for every part without copper, vias at grounded nodes and the
// ground plane on B.Cu. Nets are the layout's nodes joined by copper: GND
// where a node is grounded, PORTn where port n is joined, else Nk after the
// first node of the net (nodes counted in layout order from 1).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "artwork/artwork_geometry.h"
#include "board/board.h"
#include "layout/layout_model.h"

namespace mivo {

// The net names in code order (code 1 first).
std::vector<std::string> kicad_net_names(const LayoutState& layout);

std::string kicad_board_text(const LayoutState& layout, const Board& board, Footprint footprint,
                             std::string_view name);

}  // namespace mivo
