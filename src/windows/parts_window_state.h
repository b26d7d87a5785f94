#pragma once

namespace mivo {

// The PARTS window keeps its current line and cursor index between visits.
struct PartsWindowState {
  int current = 0;       // part index 0..17
  int cursor_index = 2;  // characters before the insertion point
};

}  // namespace mivo
