// SPDX-License-Identifier: GPL-3.0-or-later
// The layout as a KiCad 6 board (.kicad_pcb) for a user who finishes the
// board in KiCad: the outline on Edge.Cuts, the copper of the lines and
// feeds as filled zones on F.Cu (exact rectangles, mitres cut), a footprint
// with pads for every part without copper, vias at grounded nodes and the
// ground plane on B.Cu. Nets are the layout's nodes joined by copper: GND
// where a node is grounded, PORTn where port n is joined, else Nk after the
// first node of the net (nodes counted in layout order from 1). Beside it a
// KiCad project (.kicad_pro) with the design rules the board meets.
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

// The design rules of the board's KiCad project: each minimum is one that
// the written copper meets (the common fab values where the copper allows
// them), the vias are the board's vd and vp, and a track the user adds is
// as wide as a zd line.
inline constexpr double kKicadLeastClearance = 0.1;  // below it a fab refuses the board
struct KicadRules {
  double clearance = 0.2;        // copper of different nets, at most KiCad's default
  double track_width = 0.2;      // the narrowest strip, at most KiCad's default
  double hole_clearance = 0.25;  // a via's hole to other nets' copper
  double hole_to_hole = 0.25;
  double via_diameter = 0, via_drill = 0, via_annular_width = 0;
  double route_width = 0;  // the Default net class's track
};
KicadRules kicad_rules(const LayoutState& layout, const Board& board, Footprint footprint);
// The project (.kicad_pro, JSON) that KiCad opens with the board of the
// same name and whose rules its design-rule check applies.
std::string kicad_project_text(const KicadRules& rules, const Board& board,
                               std::string_view file_name);

}  // namespace mivo
