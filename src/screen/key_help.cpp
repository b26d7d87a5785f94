#include "screen/key_help.h"

#include <algorithm>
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
    {{kArrows, "   cursor    "},
     {"p,Ctrl-p", "  plot       "},
     {"PgUp,PgDn", " marker      "},
     {"Ctrl-s", "  save file "},
     {"Ctrl-a,g", " art, Gerber"},
     {"i,s", " time ", "Alt-t,n", " write"},
     {"Tab ", "toggle Smith "}},
    {{kArrows, " move cursor "},
     {"Ctrl-n ", " .miv comment"},
     {"Alt-o ", "\xEA           "},
     {"Alt-d ", "\xF8          "},
     {"Ctrl-e ", "erase circuit"},
     {"Ctrl-r", " read file   "},
     {"Tab", "  extra parts"}},
};

constexpr const char* kBoardHelp[15] = {
    "zd: norm. impedance   ", "fd: design frequency  ", "er: diel. constant    ",
    "h : sub. thickness    ", "s : board size        ", "c : conn. separation  ",
    "r : circuit resolution", "a : artwork correction", "mt: metal thickness   ",
    "sr: surface roughness ", "lt: loss tangent      ", "cd: metal conductivity",
    "p : photo reduct ratio", "m : mitre fraction    ", "Tab : toggle type     ",
};

void draw_ground_symbol(Program& program) {
  Display& display = program.display;
  display.set_colour(15);
  display.line(92 - 4, 374, 92 + 4, 374);
  display.line(92 - 2, 376, 92 + 2, 376);
  display.line(92 - 1, 378, 92 + 1, 378);
}

// The box of the LAYOUT, PLOT or PARTS window over the BOARD window.
void show_help_box(Program& program, int window) {
  draw_frame(program, 1, 22, 24, 30, window_colour(window), window, 2);
  for (int i = 0; i < 7; ++i) {
    const HelpEntry& entry = kHelp[window - 1][i];
    const std::string key = entry.key;
    write_text(program, 2, 23 + i, 15, key);
    write_text(program, 2 + static_cast<int>(key.size()), 23 + i, 7, entry.text);
    const int second = 2 + static_cast<int>(key.size() + std::string_view(entry.text).size());
    write_text(program, second, 23 + i, 15, entry.key2);
    write_text(program, second + static_cast<int>(std::string_view(entry.key2).size()), 23 + i, 7,
               entry.text2);
  }
}

}  // namespace

void show_layout_key_help(Program& program) {
  show_help_box(program, kLayoutWindow);
  draw_ground_symbol(program);
}

void show_plot_key_help(Program& program) { show_help_box(program, kPlotWindowNo); }

void show_parts_key_help(Program& program) {
  show_help_box(program, kPartsWindow);
  write_text(program, 12, 25, 15, "Alt-m,u");
  write_text(program, 20, 25, 7, "\xE6");
  write_text(program, 14, 26, 15, "Alt-p");
  write_text(program, 20, 26, 7, "\xBA");
}

void show_board_key_help(Program& program) {
  draw_frame(program, 1, 11, 24, 21, 9, kBoardWindow, 2);
  const int first = std::clamp(program.circuit.board_edit.scroll_offset, 0, 6);
  for (int i = 0; i < 8; ++i) write_text(program, 2, 12 + i, 7, kBoardHelp[first + i]);
  write_text(program, 2, 20, 7, kBoardHelp[14]);
}

void show_key_help(Program& program) {
  const int window = program.screen.current_window;
  if (window < kLayoutWindow || window > kBoardWindow) return;
  if (auto* show = program.windows[static_cast<std::size_t>(window)].show_key_help) show(program);
}

void toggle_key_help(Program& program) {
  ScreenState& screen = program.screen;
  if (screen.key_help_shown) {
    close_key_help(program, screen.current_window);
    return;
  }
  screen.key_help_shown = true;
  show_key_help(program);
}

void close_key_help(Program& program, int window) {
  ScreenState& screen = program.screen;
  screen.key_help_shown = false;
  if (window < kLayoutWindow || window > kBoardWindow) return;
  const int covered = program.windows[static_cast<std::size_t>(window)].help_covers;
  // Over the BOARD window stands the extended PARTS window while it is on.
  const bool extended = covered == kBoardWindow && screen.long_parts_list;
  draw_window(program, extended ? kPartsWindow : covered, extended);
}

void draw_window(Program& program, int window, bool extended) {
  if (window < kLayoutWindow || window > kBoardWindow) return;
  if (auto* draw = program.windows[static_cast<std::size_t>(window)].draw) draw(program, extended);
}

}  // namespace mivo
