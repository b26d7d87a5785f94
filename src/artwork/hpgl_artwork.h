// SPDX-License-Identifier: GPL-3.0-or-later
// Artwork as an HP-GL plot file: outline rectangles for the strips and feed
// lines and one chamfer line per mitre, at p times the board's size, centred
// on the chosen paper. The file selects no paper size: PS is the paper size
// on some HP-GL plotters but the plot size in HP-GL/2 (and to hp2xx), so it
// would squash the drawing on one and mean nothing to the other; absolute
// plotter units of 0.025 mm mean the same to all of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "artwork/artwork_geometry.h"
#include "board/board.h"
#include "files/files_state.h"
#include "layout/layout_model.h"

namespace mivo {

struct Paper {
  int width = 10365;  // plotter units of 0.025 mm
  int height = 7962;
};

// The paper of an answer to "Select Paper Size": A4, A3, B, or A for
// anything else (its first two characters decide).
Paper select_paper(std::string_view answer);

// Board size in plotter units: round(40 p s).
long hpgl_board_units(const Board& board);
bool board_fits_paper(const Board& board, const Paper& paper);
// Whether some paper (A, B, A4 or A3) takes the board.
bool board_fits_any_paper(const Board& board);

// The file's whole text for shapes in layout order (the board must fit).
std::string hpgl_text(const std::vector<ArtworkShape>& shapes, const Board& board,
                      const Paper& paper);

}  // namespace mivo
