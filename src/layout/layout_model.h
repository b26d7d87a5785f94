// SPDX-License-Identifier: GPL-3.0-or-later
// The layout model: board ports, nets (nodes and part instances), their
// connections and the keystroke list that is the layout's only stored form.
// Nets, connections and second-line records live in one store that an erase
// discards as a whole; links between them are plain pointers into that store.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace mivo {

struct PartRecord;
struct MatrixCell;  // analysis: one cell of a column list

// A direction is a 4-bit set.
enum Direction : std::uint8_t { kUp = 1, kRight = 2, kLeft = 4, kDown = 8 };

struct BoardPort {
  double x = 0;
  double y = 0;
  std::int16_t number = 0;
  bool joined = false;  // a connection of some node refers to this port
};

struct Con;

// Start of a coupled line's second strip.
struct SecondLine {
  PartRecord* part = nullptr;
  double x2 = 0;
  double y2 = 0;
};

struct Net {
  PartRecord* part = nullptr;  // null for a node
  Con* first_con = nullptr;
  double x = 0;
  double y = 0;
  bool is_node = false;
  bool grounded = false;
  Net* next = nullptr;
  SecondLine* second_line = nullptr;
  std::int16_t con_count = 0;
  std::int16_t port_count = 0;
};

struct Con {
  std::int16_t port_number = 0;  // 1..4 for a board-port connection
  std::int16_t terminal = 0;     // part connections: 1..terminal_count
  double x = 0;
  double y = 0;
  std::uint8_t direction = 0;  // where the part lies, seen from (x, y)
  Net* owner = nullptr;
  Con* next = nullptr;
  Con* mate = nullptr;
  MatrixCell* column = nullptr;  // analysis only
};

struct Keystroke {
  std::uint8_t key = 0;
  std::int16_t node_number = 0;
};

inline constexpr int kMaxKeystrokes = 999;

// Something an operation asks the LAYOUT window to draw after the key; the
// model itself knows no screen.
struct DrawRequest {
  enum class Kind { part, port_connection, ground };
  Kind kind = Kind::part;
  Net* net = nullptr;  // the part net, or the node
  int port = 0;        // port_connection: the port number
};

// Arena of the layout records; clear() discards all of them at once.
struct LayoutStore {
  std::deque<Net> nets;
  std::deque<Con> cons;
  std::deque<SecondLine> second_lines;
  std::array<BoardPort, 5> ports{};
  bool ports_made = false;
  Net* first_net = nullptr;
  Net* last_net = nullptr;

  void clear() {
    nets.clear();
    cons.clear();
    second_lines.clear();
    first_net = nullptr;
    last_net = nullptr;
    ports_made = false;
  }
};

struct LayoutState {
  LayoutStore store;
  double cursor_x = 0;
  double cursor_y = 0;
  int pixel_x = 100;  // cursor cell: cursor / s * 200, rounded
  int pixel_y = 100;
  std::uint8_t direction = kRight;
  Net* current_net = nullptr;
  PartRecord* current_part = nullptr;
  int port_count = 2;

  bool interactive = true;
  bool record_key = false;
  bool selection_failed = false;
  bool extra_parts_used = false;
  bool too_many_parts = false;

  std::vector<Keystroke> keystroke_list;
  std::size_t replay_position = 0;
  int saved_window_key = 0;
  std::uint8_t current_key = 0;

  // Left by the last key for the window (only while interactive, except
  // replay_stopped): what to draw, a full redraw, a beep, the one-second
  // pause of a full keystroke list.
  std::vector<DrawRequest> draw_requests;
  bool redraw_requested = false;
  bool beep_requested = false;
  bool pause_requested = false;
  bool replay_stopped = false;  // a replay stopped early; the PARTS window follows

  // Cursor position after the previous key (the displacement read-out).
  double previous_x = 0;
  double previous_y = 0;
};

}  // namespace mivo
