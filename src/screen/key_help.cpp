// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/key_help.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "screen/screen.h"

namespace mivo {

namespace {

struct HelpEntry {
  const char* key;
  const char* text;
  const char* key2 = "";  // a second key on the same row
  const char* text2 = "";
};

// The arrow keys' name: code page 437 arrows left, right, up, down.
constexpr const char* kArrows = "\x1B \x1A \x18 \x19";

// Rows 23 to 29 of the LAYOUT, PLOT and PARTS help boxes.
constexpr HelpEntry kHelp[3][7] = {
    {{kArrows, " draw part   "},
     {"=", "  ground     "},
     {"1..4", " connect path"},
     {"a..r", "  select part"},
     {"Ctrl-e", " erase crct  "},
     {"Ctrl-n", " go to node  "},
     {"Shift", " move/erase  "}},
    {{kArrows, " move  ", "^o", " goals"},
     {"p,^p", " plot  ", "Ctrl-t", " tune"},
     {"PgUp,PgDn", " marker      "},
     {"Ctrl-s", " save  ", "g,d", " delay"},
     {"Ctrl-a,g", " art, Gerber"},
     {"i,s", " time ", "Alt-t,n", " write"},
     {"Tab", " Smith ", "k,n,^n", " K,NF"}},
    {{kArrows, " move cursor "},
     {"Ctrl-n ", " .miv comment"},
     {"Alt-o ", "\xEA           "},
     {"Alt-d ", "\xF8          "},
     {"Ctrl-e ", "erase circuit"},
     {"Ctrl-r", " read file   "},
     {"Tab", "  extra parts"}},
};

// One line a board setting in the window's order, then the type key.
constexpr const char* kBoardHelp[] = {
    "zd: norm. impedance   ", "fd: design frequency  ", "er: diel. constant    ",
    "h : sub. thickness    ", "s : board size        ", "c : conn. separation  ",
    "r : circuit resolution", "a : artwork correction", "mt: metal thickness   ",
    "sr: surface roughness ", "lt: loss tangent      ", "cd: metal conductivity",
    "p : photo reduct ratio", "m : mitre fraction    ", "dm: discontinuities   ",
    "fp: chip footprint    ", "vd: via drill         ", "vp: via pad           ",
    "Tab : toggle type     ",
};
constexpr int kBoardHelpSettings = static_cast<int>(std::size(kBoardHelp)) - 1;

void draw_ground_symbol(Screen& screen) {
  Display& display = screen.display;
  display.set_colour(15);
  display.line(92 - 4, 374, 92 + 4, 374);
  display.line(92 - 2, 376, 92 + 2, 376);
  display.line(92 - 1, 378, 92 + 1, 378);
}

// The box of the LAYOUT, PLOT or PARTS window over the BOARD window.
void show_help_box(Screen& screen, int window) {
  draw_frame(screen, 1, 22, 24, 30, window_colour(window), window, 2);
  for (int i = 0; i < 7; ++i) {
    const HelpEntry& entry = kHelp[window - 1][i];
    const std::string key = entry.key;
    write_text(screen, 2, 23 + i, 15, key);
    write_text(screen, 2 + static_cast<int>(key.size()), 23 + i, 7, entry.text);
    const int second = 2 + static_cast<int>(key.size() + std::string_view(entry.text).size());
    write_text(screen, second, 23 + i, 15, entry.key2);
    write_text(screen, second + static_cast<int>(std::string_view(entry.key2).size()), 23 + i, 7,
               entry.text2);
  }
}

}  // namespace

void show_layout_key_help(Screen& screen) {
  show_help_box(screen, kLayoutWindow);
  draw_ground_symbol(screen);
}

void show_plot_key_help(Screen& screen) { show_help_box(screen, kPlotWindow); }

void show_parts_key_help(Screen& screen) {
  show_help_box(screen, kPartsWindow);
  write_text(screen, 12, 25, 15, "Alt-m,u");
  write_text(screen, 20, 25, 7, "\xE6");
  write_text(screen, 14, 26, 15, "Alt-p");
  write_text(screen, 20, 26, 7, "\xBA");
}

void show_board_key_help(Screen& screen, int scroll_offset) {
  draw_frame(screen, 1, 11, 24, 21, 9, kBoardWindow, 2);
  const int first = std::clamp(scroll_offset, 0, kBoardHelpSettings - 8);
  for (int i = 0; i < 8; ++i) write_text(screen, 2, 12 + i, 7, kBoardHelp[first + i]);
  write_text(screen, 2, 20, 7, kBoardHelp[kBoardHelpSettings]);
}

void show_key_help(Screen& screen) {
  const int window = screen.current_window;
  if (window < kLayoutWindow || window > kBoardWindow) return;
  if (const auto& show = screen.windows[static_cast<std::size_t>(window)].show_key_help) show();
}

void toggle_key_help(Screen& screen) {
  if (screen.key_help_shown) {
    close_key_help(screen, screen.current_window);
    return;
  }
  screen.key_help_shown = true;
  show_key_help(screen);
}

void close_key_help(Screen& screen, int window) {
  screen.key_help_shown = false;
  if (window < kLayoutWindow || window > kBoardWindow) return;
  const int covered = screen.windows[static_cast<std::size_t>(window)].help_covers;
  // Over the BOARD window stands the extended PARTS window while it is on.
  const bool extended = covered == kBoardWindow && screen.long_parts_list;
  draw_window(screen, extended ? kPartsWindow : covered, extended);
}

void draw_window(Screen& screen, int window, bool extended) {
  if (window < kLayoutWindow || window > kBoardWindow) return;
  if (const auto& draw = screen.windows[static_cast<std::size_t>(window)].draw) draw(extended);
}

}  // namespace mivo
