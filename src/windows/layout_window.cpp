// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/layout_window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "analysis/node_models.h"
#include "board/board_params.h"
#include "windows/common_keys.h"
#include "parts/values.h"
#include "platform/keys.h"
#include "screen/key_help.h"
#include "screen/screen.h"
#include "windows/layout_rebuild.h"
#include "windows/parts_window.h"

namespace mivo {

namespace {

// Top-left pixel of the board square.
constexpr int kBoardLeft = 203;
constexpr int kBoardTop = 12;

constexpr int kFreePortColour = 6;
constexpr int kJoinedPortColour = 12;
constexpr int kPortPathColour = 7;
constexpr int kLineColour = 6;
constexpr int kOutlineColour = 9;
constexpr int kLetterColour = 12;
constexpr int kGroundColour = 14;
constexpr int kCursorColour = 15;
constexpr int kModelMarkColour = 10;

struct Pixel {
  int x = 0;
  int y = 0;
};

// Board point to screen pixel: 200 pixels for the board side s.
Pixel map_board(const Program& program, double x, double y) {
  const double u = program.circuit.board.s / 200;
  if (u <= 0) return {kBoardLeft, kBoardTop};
  return {kBoardLeft + static_cast<int>(std::lround(x / u)),
          kBoardTop + static_cast<int>(std::lround(y / u))};
}

void dot(Program& program, Pixel p, int colour) {
  program.screen.display.bar(p.x, p.y, p.x + 1, p.y + 1, colour);
}

// A part's letter: in colour 12 over a black outline, or plain.
void draw_letter(Program& program, Pixel centre, char letter, bool outlined) {
  Display& display = program.screen.display;
  const std::string text(1, letter);
  if (outlined) {
    display.set_colour(0);
    for (int ox = -1; ox <= 1; ++ox) {
      for (int oy = -1; oy <= 1; ++oy) {
        display.graphic_text(centre.x + ox, centre.y - 8 + oy, text, TextJustify::centre);
      }
    }
  }
  display.set_colour(kLetterColour);
  display.graphic_text(centre.x, centre.y - 8, text, TextJustify::centre);
}

struct PartBox {
  Pixel a;  // the two corners
  Pixel b;
  Pixel centre;
};

// The rectangle of a part drawn from (x, y) in direction with extents ex, ey.
PartBox part_box(const Program& program, double x, double y, std::uint8_t direction, double ex,
                 double ey) {
  const int dx = step_x(direction);
  const int dy = step_y(direction);
  const double x1 = x - dy * ex / 2;
  const double y1 = y - dx * ey / 2;
  const double x2 = x1 + (dx + dy) * ex;
  const double y2 = y1 + (dy + dx) * ey;
  return {map_board(program, x1, y1), map_board(program, x2, y2),
          map_board(program, (x1 + x2) / 2, (y1 + y2) / 2)};
}

void draw_outline(Program& program, PartBox box) {
  // A box that rounds to no width or height still shows as a path's width.
  if (box.a.x == box.b.x) {
    const int h = program.circuit.board.half_width_layout_x;
    box.a.x -= h;
    box.b.x += h;
  }
  if (box.a.y == box.b.y) {
    const int h = program.circuit.board.half_width_layout_y;
    box.a.y -= h;
    box.b.y += h;
  }
  program.screen.display.set_colour(kOutlineColour);
  program.screen.display.rectangle(std::min(box.a.x, box.b.x), std::min(box.a.y, box.b.y),
                                   std::max(box.a.x, box.b.x), std::max(box.a.y, box.b.y));
}

void polygon(Program& program, std::initializer_list<Pixel> corners) {
  std::vector<int> points;
  for (const Pixel& p : corners) {
    points.push_back(p.x);
    points.push_back(p.y);
  }
  points.push_back(corners.begin()->x);
  points.push_back(corners.begin()->y);
  program.screen.display.set_colour(kOutlineColour);
  program.screen.display.polygon(points);
}

// Runs the context's operation on the program's layout.
LayoutContext context_of(Program& program) {
  LayoutContext context = make_layout_context(program);
  // A replayed key has its Shift in its code; the keyboard has no say.
  context.shift_held =
      program.circuit.layout.interactive && program.screen.platform.keyboard->shift_held();
  return context;
}

bool part_line_visible(const Program& program, const PartRecord* part) {
  if (part == nullptr || part->text.empty()) return false;
  const char letter = part->text[0];
  if (letter <= 'i') return true;
  return program.screen.long_parts_list && !program.screen.key_help_shown;
}

// The line of a part in the PARTS window, when it is on view.
void write_line_of(Program& program, const PartRecord* part, int colour) {
  if (!part_line_visible(program, part)) return;
  write_part_line(program, part->text[0] - 'a', colour);
}

void write_current_part_line(Program& program, int colour) {
  write_line_of(program, program.circuit.layout.current_part, colour);
}

// The white cross over the 9 x 9 cell around the cursor, with what it covers.
SavedImage draw_cursor(Program& program) {
  Display& display = program.screen.display;
  const int left = kBoardLeft + program.circuit.layout.pixel_x - 4;
  const int top = kBoardTop + program.circuit.layout.pixel_y - 4;
  SavedImage saved = display.get_image(left - 1, top, left + 8, top + 8);
  display.set_colour(kCursorColour);
  display.line(left, top, left + 8, top + 8);
  display.line(left + 8, top, left, top + 8);
  display.line(left - 1, top, left + 7, top + 8);
  display.line(left + 7, top, left - 1, top + 8);
  return saved;
}

// Draws what the last key asked for, or the whole window.
void draw_key_result(Program& program) {
  LayoutState& layout = program.circuit.layout;
  // A new part can make or unmake a model at its nodes: the marks are redrawn.
  const bool marks_change =
      discontinuity_models_on(program.circuit.board) && !layout.draw_requests.empty();
  if (layout.redraw_requested || marks_change) {
    redraw_layout(program);
  } else {
    for (const DrawRequest& request : layout.draw_requests) {
      switch (request.kind) {
        case DrawRequest::Kind::part: draw_part(program, *request.net); break;
        case DrawRequest::Kind::port_connection:
          draw_port_connection(program, *request.net, request.port);
          break;
        case DrawRequest::Kind::ground: draw_ground(program, request.net->x, request.net->y); break;
      }
    }
  }
  layout.draw_requests.clear();
  layout.redraw_requested = false;
  if (layout.beep_requested) beep(program.screen);
  layout.beep_requested = false;
}

// Shows what a key left in the message lines or as a coded message.
void show_key_message(Program& program) {
  if (program.circuit.messages.message_code != 0) load_coded_message(program.circuit.messages, ' ');
  show_message(program.screen);
}

// The replay stopped before its end: the layout as far as it came, the
// message, and the PARTS window next.
void end_stopped_replay(Program& program) {
  program.circuit.layout.replay_stopped = false;
  program.circuit.layout.interactive = true;
  clear_cells(program.screen, 0, 0, 9, 23, 9);  // "Checking Circuit"
  redraw_layout(program);
  if (program.screen.long_parts_list) {
    // The PARTS window comes next, and its long view covers the box.
    if (program.circuit.messages.message_code != 0)
      load_coded_message(program.circuit.messages, ' ');
    program.parts_window.message_on_entry = true;
  } else {
    show_key_message(program);
  }
  program.screen.last_key = key::kF3;
}

}  // namespace

void draw_port(Program& program, int port, int colour) {
  const BoardPort& record = program.circuit.layout.store.ports[static_cast<std::size_t>(port)];
  const Pixel p = map_board(program, record.x, record.y);
  Display& display = program.screen.display;
  display.bar(p.x - 2, p.y - 2, p.x + 3, p.y + 2, colour);
  display.set_colour(colour);
  const std::string digit(1, static_cast<char>('0' + port));
  if (port == 1 || port == 3) {
    display.graphic_text(p.x - 3, p.y - 8, digit, TextJustify::right);
  } else {
    display.graphic_text(p.x + 6, p.y - 8, digit, TextJustify::left);
  }
}

void draw_port_connection(Program& program, const Net& node, int port) {
  BoardPort& record = program.circuit.layout.store.ports[static_cast<std::size_t>(port)];
  record.joined = true;
  const double w = program.circuit.board.port_line_width;
  const bool left_side = port == 1 || port == 3;
  int hx = program.circuit.board.half_width_layout_x * (left_side ? 1 : -1);
  int hy = program.circuit.board.half_width_layout_y;
  const Pixel n = map_board(program, node.x, node.y);
  Pixel q = map_board(program, record.x, record.y);
  q.x += left_side ? 2 : -2;
  if (n.y < q.y) hy = -hy;
  Display& display = program.screen.display;
  display.set_colour(kPortPathColour);
  if (std::fabs(node.y - record.y) < w / 2) {
    display.line(q.x, q.y + hy, n.x, q.y + hy);
    display.line(n.x, q.y - hy, n.x, q.y + hy);
    display.line(q.x, q.y - hy, n.x, q.y - hy);
  } else {
    display.line(n.x - hx, n.y, n.x + hx, n.y);
    display.line(n.x + hx, n.y, n.x + hx, q.y);
    display.line(n.x + hx, q.y, n.x, q.y - hy);
    display.line(n.x, q.y - hy, q.x, q.y - hy);
    display.line(q.x, q.y + hy, n.x - hx, q.y + hy);
    display.line(n.x - hx, q.y + hy, n.x - hx, n.y);
  }
  draw_port(program, port, kJoinedPortColour);
}

void draw_ground(Program& program, double x, double y) {
  const Pixel g = map_board(program, x, y);
  Display& display = program.screen.display;
  display.set_colour(kGroundColour);
  display.line(g.x - 4, g.y, g.x + 4, g.y);
  display.line(g.x - 2, g.y + 2, g.x + 2, g.y + 2);
  display.line(g.x - 1, g.y + 4, g.x + 1, g.y + 4);
}

void draw_part(Program& program, const Net& net) {
  if (net.part == nullptr || net.first_con == nullptr) return;
  const PartRecord& part = *net.part;
  const std::uint8_t direction = net.first_con->direction;
  const int dx = step_x(direction);
  const int dy = step_y(direction);
  const double len = part.length;
  const double wid = part.width;
  const double ex = std::abs(dx) * len + std::abs(dy) * wid;
  const double ey = std::abs(dy) * len + std::abs(dx) * wid;
  const char letter = part.text.empty() ? '?' : part.text[0];
  Display& display = program.screen.display;
  const PartBox box = part_box(program, net.x, net.y, direction, ex, ey);
  const Pixel start = map_board(program, net.x, net.y);
  const Pixel end = map_board(program, net.x + dx * len, net.y + dy * len);
  switch (part.type_letter) {
    case 't':
    case 'q':
      display.bar(box.a.x, box.a.y, box.b.x, box.b.y, kLineColour);
      draw_letter(program, box.centre, letter, true);
      break;
    case 'c': {
      const double o = part.line_offset;
      const double x2 = net.second_line != nullptr ? net.second_line->x2 : net.x + dy * o;
      const double y2 = net.second_line != nullptr ? net.second_line->y2 : net.y + dx * o;
      const PartBox second = part_box(program, x2, y2, direction, ex, ey);
      display.bar(second.a.x, second.a.y, second.b.x, second.b.y, kLineColour);
      display.bar(box.a.x, box.a.y, box.b.x, box.b.y, kLineColour);
      if (box.a.x != box.b.x && box.a.y != box.b.y) {
        // The gap, midway between the two lines' centre lines.
        const double gx = net.x + dy * o / 2;
        const double gy = net.y + dx * o / 2;
        const Pixel g1 = map_board(program, gx, gy);
        const Pixel g2 = map_board(program, gx + dx * len, gy + dy * len);
        display.set_colour(0);
        display.line(g1.x, g1.y, g2.x, g2.y);
      }
      draw_letter(program, box.centre, letter, true);
      draw_letter(program, second.centre, letter, true);
      break;
    }
    case 'l':
    case 'a':
      draw_outline(program, box);
      if (part.type_letter == 'a') {
        dot(program, start, kLetterColour);
        dot(program, end, kLetterColour);
      }
      draw_letter(program, box.centre, letter, true);
      break;
    case 'x': {
      // Full width at terminal 1, half of it at terminal 2.
      const double hw = wid / 2;
      const Pixel p1 = map_board(program, net.x - dy * hw, net.y - dx * hw);
      const Pixel p2 = map_board(program, net.x + dy * hw, net.y + dx * hw);
      const Pixel p3 =
          map_board(program, net.x + dx * len + dy * hw / 2, net.y + dy * len + dx * hw / 2);
      const Pixel p4 =
          map_board(program, net.x + dx * len - dy * hw / 2, net.y + dy * len - dx * hw / 2);
      polygon(program, {p1, p2, p3, p4});
      dot(program, start, kLetterColour);
      dot(program, end, kLetterColour);
      draw_letter(program, {(start.x + end.x) / 2, (start.y + end.y) / 2}, letter, false);
      break;
    }
    case 'd':
    case 'i': {
      const double hw = wid / 2;
      const Pixel b1 = map_board(program, net.x - dy * hw, net.y - dx * hw);
      const Pixel b2 = map_board(program, net.x + dy * hw, net.y + dx * hw);
      polygon(program, {b1, b2, end});
      const Pixel third = map_board(program, net.x + dx * len / 3, net.y + dy * len / 3);
      draw_letter(program, third, letter, false);
      const int n = std::max<int>(part.terminal_count, 1);
      const int ground = n == 3 ? 2 : n;
      for (int t = 1; t <= n; ++t) {
        const double f = n > 1 ? static_cast<double>(t - 1) / (n - 1) : 0;
        const Pixel p = map_board(program, net.x + dx * len * f, net.y + dy * len * f);
        dot(program, p, part.type_letter == 'i' && t == ground ? kGroundColour : kLetterColour);
      }
      break;
    }
    default: draw_outline(program, box); break;
  }
}

namespace {

// A small square at each node that carries a discontinuity model; the cursor
// is drawn over it.
void draw_model_marks(Program& program) {
  const Board& board = program.circuit.board;
  if (!discontinuity_models_on(board)) return;
  for (const NodeModel& model : find_node_models(program.circuit.layout, board)) {
    const Pixel p = map_board(program, model.node->x, model.node->y);
    program.screen.display.bar(p.x - 1, p.y - 1, p.x + 1, p.y + 1, kModelMarkColour);
  }
}

}  // namespace

void redraw_layout(Program& program) {
  LayoutState& layout = program.circuit.layout;
  program.screen.display.reset_viewport();
  clear_cells(program.screen, 0, 24, 0, 51, 13);
  draw_frame(program.screen, 26, 1, 51, 14, 11, kLayoutWindow, 1);
  if (program.screen.current_window == kLayoutWindow) show_window_key(program.screen, 15);
  LayoutContext context = make_layout_context(program);
  if (layout.store.first_net == nullptr || !layout.store.ports_made) settle_empty_layout(context);
  for (int port = 1; port <= layout.port_count; ++port) draw_port(program, port, kFreePortColour);
  for (const Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    if (!net->is_node) {
      draw_part(program, *net);
    } else if (net->grounded) {
      draw_ground(program, net->x, net->y);
    }
  }
  for (const Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    if (!net->is_node || net->port_count <= 0) continue;
    for (const Con* con = net->first_con; con != nullptr; con = con->next) {
      if (con->port_number != 0) draw_port_connection(program, *net, con->port_number);
    }
  }
  draw_model_marks(program);
  update_cursor_cell(context);
}

void draw_layout_window(Program& program) { redraw_layout(program); }

void show_displacement(Program& program) {
  LayoutState& layout = program.circuit.layout;
  const double dx = layout.cursor_x - layout.previous_x;
  const double dy = layout.cursor_y - layout.previous_y;
  layout.previous_x = layout.cursor_x;
  layout.previous_y = layout.cursor_y;
  if (!layout.interactive) return;
  const double r = program.circuit.board.r;
  std::string text;
  if (std::fabs(dx) > r) text = format_with_prefix("x ", dx, 8);
  if (std::fabs(dy) > r) text = format_with_prefix("y ", -dy, 8);
  if (text.empty()) return;
  Display& display = program.screen.display;
  display.set_colour(kPortPathColour);
  const int outer[] = {25, 154, 30, 149, 35, 154, 25, 154};
  const int inner[] = {24, 154, 30, 148, 36, 154, 24, 154};
  display.polygon(outer);
  display.polygon(inner);
  write_text(program.screen, 6, 10, 7, text);
}

void restore_layout_part_line(Program& program) { write_current_part_line(program, 15); }

void run_layout_window(Program& program) {
  LayoutState& layout = program.circuit.layout;
  Screen& screen = program.screen;
  layout.selection_failed = false;
  if (layout.current_part == nullptr) layout.current_part = &program.circuit.parts.parts[0];
  layout.previous_x = layout.cursor_x;
  layout.previous_y = layout.cursor_y;
  // A rebuild keeps "Checking Circuit" on view and draws at its end.
  if (layout.interactive) {
    redraw_layout(program);
    force_restore(program.screen);
  }

  for (;;) {
    int key = 0;
    if (!layout.interactive) {
      LayoutContext context = context_of(program);
      const ReplayStep step = next_replay_key(context, key);
      if (step == ReplayStep::changed) {
        screen.after_replay = nullptr;  // "Circuit changed" says more
        end_stopped_replay(program);
        break;
      }
      if (step == ReplayStep::finished) {
        // The window key that started the rebuild is the next key.
        program.circuit.parts.replay_pending = false;
        program.circuit.board_edit.board_changed = false;
        redraw_layout(program);
        restore_message_area(program.screen);
        if (const auto shown = std::exchange(screen.after_replay, nullptr)) shown();
        key = layout.saved_window_key != 0 ? layout.saved_window_key : key::kF1;
        screen.last_key = key;
      }
    } else {
      const SavedImage under = draw_cursor(program);
      key = wait_key(program.screen);
      program.screen.display.put_image(under);
      if (key == 0) continue;  // a key without a code is ignored
      restore_message_area(program.screen);
    }

    bool leave = false;
    if (layout.interactive && key == layout_key::kCtrlE) {
      write_current_part_line(program, 7);  // the first part becomes current
      erase_circuit(program);
      redraw_layout(program);
      force_restore(program.screen);
      program.circuit.files.circuit_changed = true;
    } else if (layout.interactive && ((key >= key::kF1 && key <= key::kF10) || key == key::kEsc)) {
      // F9: the help pager, then the layout rebuilt by replay in this window.
      if (!handle_common_key(program, key, leave) && key != key::kF1) beep(program.screen);
    } else {
      if (layout.interactive && screen.key_help_shown && key >= 'k' && key <= 'r') {
        close_key_help(program.screen, kLayoutWindow);
      }
      const PartRecord* before = layout.current_part;
      LayoutContext context = context_of(program);
      apply_layout_key(context, key);
      if (layout.replay_stopped) {
        end_stopped_replay(program);
        break;
      }
      if (layout.interactive) {
        draw_key_result(program);
        if (layout.current_part != before) {
          write_line_of(program, before, 7);
          write_current_part_line(program, 15);
        }
      }
    }
    show_displacement(program);
    if (layout.interactive) {
      show_key_message(program);
      if (layout.pause_requested) delay_ms(program.screen, 1000);
      layout.pause_requested = false;
    } else {
      program.circuit.messages.message_lines = {};
      program.circuit.messages.message_code = 0;
    }
    if (leave) break;
  }
  write_current_part_line(program, 7);
}

}  // namespace mivo
