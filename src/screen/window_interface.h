// SPDX-License-Identifier: GPL-3.0-or-later
// One window as the frame and the screen layer see it: its key loop, its
// drawing, its key-help box and the window that box covers. The frame fills
// the table of the four windows; the screen layer reaches a window only
// through it.
#pragma once

#include <array>
#include <functional>

namespace mivo {

struct WindowInterface {
  // The key loop; returns with the next window's key or a confirmed Esc in last_key.
  std::function<void()> run;
  // Draws the whole window; extended asks the PARTS window for its long
  // view a..r (the other windows have one size).
  std::function<void(bool extended)> draw;
  // Draws the window's F10 key-help box.
  std::function<void()> show_key_help;
  // The window that the key-help box stands over, drawn again when it closes.
  int help_covers = 0;
  // Called after the message box is removed while this window runs.
  std::function<void()> message_area_restored;
};

// Windows 1 (LAYOUT) to 4 (BOARD); entry 0 is unused.
using WindowTable = std::array<WindowInterface, 5>;

}  // namespace mivo
