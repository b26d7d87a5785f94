// SPDX-License-Identifier: GPL-3.0-or-later
// The F9 help pager: 27 lines of the help text over the right-hand side of
// the screen, scrolled by Page Up/Down, the arrows and the Space Bar.
#pragma once

#include <optional>

#include "screen/help_text.h"
#include "screen/screen_state.h"

namespace mivo {

inline constexpr int kHelpPageLines = 27;
// The top line that shows the last page.
inline constexpr int kHelpTopLimit = kHelpLines - kHelpPageLines;

// The top line after a key, or nothing when the key leaves the pager.
std::optional<int> scroll_help(int help_top, int key);

// Shows the pager until a key other than a scrolling key; the caller
// rebuilds the right-hand side afterwards.
void help_pager(Screen& screen);

}  // namespace mivo
