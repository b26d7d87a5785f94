// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace mivo {

// The PARTS window keeps its current line and cursor index between visits.
struct PartsWindowState {
  // A message left for the window to show once it has drawn itself (its long
  // view covers where the LAYOUT window would have shown it).
  bool message_on_entry = false;
  int current = 0;       // part index 0..17
  int cursor_index = 2;  // characters before the insertion point
};

}  // namespace mivo
