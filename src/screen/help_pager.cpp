// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/help_pager.h"

#include <algorithm>
#include <string>

#include "platform/keys.h"
#include "screen/help_text.h"
#include "screen/screen.h"

namespace mivo {

std::optional<int> scroll_help(int help_top, int key) {
  int top = help_top;
  switch (key) {
    case ' ':
      // Space pages forward and comes back to the start after the last page.
      top += kHelpPageLines - 1;
      if (top >= kHelpLines - 1) top = 0;
      break;
    case key::kPgDn: top += kHelpPageLines - 1; break;
    case key::kPgUp: top -= kHelpPageLines - 1; break;
    case key::kDown: ++top; break;
    case key::kUp: --top; break;
    default: return std::nullopt;
  }
  return std::clamp(top, 0, kHelpTopLimit);
}

void help_pager(Screen& screen) {
  clear_cells(screen, 0, 24, 0, 79, 29);
  const std::string prompt =
      std::string("Use Page Up/Down, ") + '\x18' + '\x19' + " or Space Bar, other key to exit";
  write_text(screen, 27, 30, 10, prompt);
  screen.display.set_colour(15);
  screen.display.rectangle(192, 0, 639, 479);

  const std::vector<HelpLine>& lines = help_text();
  for (;;) {
    for (int i = 0; i < kHelpPageLines; ++i) {
      const HelpLine& line = lines[static_cast<std::size_t>(screen.help_top + i)];
      write_text(screen, 26, 2 + i, help_colour(line.kind), line.text);
    }
    const std::optional<int> top = scroll_help(screen.help_top, wait_key(screen));
    if (!top) return;
    screen.help_top = *top;
  }
}

}  // namespace mivo
