// SPDX-License-Identifier: GPL-3.0-or-later
#include "layout/layout_ops.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "messages/exit_codes.h"

namespace mivo {

namespace {

LayoutStore& store_of(LayoutContext& context) { return context.layout.store; }

void report_fatal(LayoutContext& context, int code) {
  if (context.fatal) context.fatal(code);
}

void refuse(LayoutContext& context, std::string_view line1, std::string_view line2) {
  assign_message(context.messages, line1, line2, "");
  context.layout.record_key = false;
}

char letter_of(const PartRecord& part) { return part.text.empty() ? ' ' : part.text[0]; }

bool is_extra_letter(char letter) { return letter >= 'j' && letter <= 'r'; }

int partner_terminal(int terminal) {
  switch (terminal) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 1;
    case 4: return 2;
    default: return 0;
  }
}

bool is_cline_net(const Net* net) {
  return net != nullptr && net->part != nullptr && net->part->type_letter == 'c';
}

Con* con_with_terminal(Net* net, int terminal) {
  for (Con* con = net->first_con; con != nullptr; con = con->next) {
    if (con->terminal == terminal) return con;
  }
  return nullptr;
}

Con* con_number(Net* net, int number) {
  Con* con = net->first_con;
  for (int i = 1; con != nullptr && i < number; ++i) con = con->next;
  return number >= 1 ? con : nullptr;
}

// The node on the other side of a part's connection.
Net* node_of(Con* part_con) {
  return part_con != nullptr && part_con->mate != nullptr ? part_con->mate->owner : nullptr;
}

bool in_list(const LayoutStore& store, const Net* net) {
  for (const Net* n = store.first_net; n != nullptr; n = n->next) {
    if (n == net) return true;
  }
  return false;
}

Net* current_node(LayoutContext& context) {
  Net* net = context.layout.current_net;
  return net != nullptr && net->is_node ? net : nullptr;
}

// The replay stops: the layout becomes interactive and the PARTS window follows.
void stop_replay(LayoutContext& context) {
  context.layout.interactive = true;
  context.layout.replay_stopped = true;
  context.layout.record_key = false;
}

void request_draw(LayoutContext& context, DrawRequest::Kind kind, Net* net, int port = 0) {
  if (context.layout.interactive) context.layout.draw_requests.push_back({kind, net, port});
}

// A change that the window shows by drawing everything again; an emptied
// layout takes its ports and cursor from the board in every mode, so that a
// replay moves the cursor exactly as the keys did.
void redraw_after_change(LayoutContext& context) {
  if (context.layout.interactive) context.layout.redraw_requested = true;
  settle_empty_layout(context);
}

// The node's connection to port a, or null.
Con* port_con_of(Net* node, int a) {
  if (node == nullptr) return nullptr;
  for (Con* con = node->first_con; con != nullptr; con = con->next) {
    if (con->port_number == a) return con;
  }
  return nullptr;
}

// Releases a node's port connection; the node goes when it held nothing else.
void release_port(LayoutContext& context, Net* node, Con* con) {
  const int a = con->port_number;
  --node->port_count;
  dispose_con(context, con);
  if (a >= 1 && a <= 4) store_of(context).ports[static_cast<std::size_t>(a)].joined = false;
}

bool is_shift_code(int key) {
  switch (key) {
    case layout_key::kShiftUp:
    case layout_key::kShiftDown:
    case layout_key::kShiftLeft:
    case layout_key::kShiftRight:
    case layout_key::kMicro:
    case '!':
    case '@':
    case '#':
    case '$':
    case '+': return true;
    default: return key >= 'A' && key <= 'R';
  }
}

// A key that apply_layout_key acts on (any other beeps).
bool is_layout_key(int key) {
  namespace k = layout_key;
  switch (key) {
    case k::kUp:
    case k::kDown:
    case k::kLeft:
    case k::kRight:
    case k::kShiftUp:
    case k::kShiftDown:
    case k::kShiftLeft:
    case k::kShiftRight:
    case k::kMicro:
    case k::kCtrlN:
    case '1':
    case '2':
    case '3':
    case '4':
    case '!':
    case '@':
    case '#':
    case '$':
    case '=':
    case '+': return true;
    default: return (key >= 'a' && key <= 'r') || (key >= 'A' && key <= 'R');
  }
}

// Go to a node, interactive rule: the nearest node at least r/2 away, a
// later one only when nearer by r/2.
Net* nearest_other_node(LayoutContext& context) {
  const LayoutState& layout = context.layout;
  const double r = context.board.r;
  double best = 1e10;
  Net* chosen = nullptr;
  for (Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    if (!net->is_node) continue;
    const double d = std::hypot(net->x - layout.cursor_x, net->y - layout.cursor_y);
    if (d >= r / 2 && d <= best - r / 2) {
      best = d;
      chosen = net;
    }
  }
  return chosen;
}

// The node number recorded with the keystroke being replayed.
int replayed_node_number(const LayoutState& layout) {
  if (layout.replay_position == 0 || layout.replay_position > layout.keystroke_list.size()) {
    return 0;
  }
  return layout.keystroke_list[layout.replay_position - 1].node_number;
}

}  // namespace

int step_x(std::uint8_t direction) {
  if (direction == kRight) return 1;
  if (direction == kLeft) return -1;
  return 0;
}

int step_y(std::uint8_t direction) {
  if (direction == kDown) return 1;
  if (direction == kUp) return -1;
  return 0;
}

std::uint8_t reverse_direction(std::uint8_t direction) {
  switch (direction) {
    case kUp: return kDown;
    case kDown: return kUp;
    case kLeft: return kRight;
    case kRight: return kLeft;
    default: return direction;
  }
}

bool is_device_type(char type_letter) { return type_letter == 'd' || type_letter == 'i'; }

PartRecord& current_part(LayoutContext& context) {
  if (context.layout.current_part == nullptr) context.layout.current_part = &context.parts.parts[0];
  return *context.layout.current_part;
}

Net* new_net(LayoutContext& context, int count, bool node) {
  LayoutState& layout = context.layout;
  LayoutStore& store = layout.store;
  Net& net = store.nets.emplace_back();
  net.con_count = static_cast<std::int16_t>(count);
  net.port_count = 0;
  net.x = layout.cursor_x;
  net.y = layout.cursor_y;
  net.is_node = node;
  net.grounded = false;
  if (!node) {
    PartRecord& part = current_part(context);
    net.part = &part;
    if (part.type_letter == 'c') {
      const double o = part.line_offset;
      net.second_line = &store.second_lines.emplace_back(
          SecondLine{&part, layout.cursor_x + step_y(layout.direction) * o,
                     layout.cursor_y + step_x(layout.direction) * o});
    }
  }
  if (store.last_net == nullptr) {
    store.first_net = &net;
  } else {
    store.last_net->next = &net;
  }
  store.last_net = &net;
  return &net;
}

Con* new_con(LayoutContext& context, Net* net, std::uint8_t direction) {
  const LayoutState& layout = context.layout;
  Con& con = store_of(context).cons.emplace_back();
  con.x = layout.cursor_x;
  con.y = layout.cursor_y;
  con.direction = direction;
  con.owner = net;
  if (net->first_con == nullptr) {
    net->first_con = &con;
  } else {
    Con* last = net->first_con;
    while (last->next != nullptr) last = last->next;
    last->next = &con;
  }
  if (net->is_node && net->con_count > 1) {
    const double count = net->con_count;
    net->x = ((count - 1) * net->x + layout.cursor_x) / count;
    net->y = ((count - 1) * net->y + layout.cursor_y) / count;
  }
  return &con;
}

void dispose_con(LayoutContext& context, Con* con) {
  Net* owner = con != nullptr ? con->owner : nullptr;
  if (owner == nullptr) {
    report_fatal(context, kExitDisposeCon);
    return;
  }
  Con** link = &owner->first_con;
  while (*link != nullptr && *link != con) link = &(*link)->next;
  if (*link == nullptr) {
    report_fatal(context, kExitDisposeCon);
    return;
  }
  *link = con->next;
  con->next = nullptr;
  --owner->con_count;
  if (owner->con_count <= 0) {
    dispose_net(context, owner);
    return;
  }
  if (owner->is_node) {
    double x = 0, y = 0;
    int n = 0;
    for (const Con* c = owner->first_con; c != nullptr; c = c->next, ++n) {
      x += c->x;
      y += c->y;
    }
    if (n > 0) {
      owner->x = x / n;
      owner->y = y / n;
    }
  }
}

void dispose_net(LayoutContext& context, Net* net) {
  LayoutStore& store = store_of(context);
  Net* previous = nullptr;
  Net* n = store.first_net;
  while (n != nullptr && n != net) {
    previous = n;
    n = n->next;
  }
  if (n == nullptr) {
    report_fatal(context, kExitDisposeNet);
    return;
  }
  if (previous == nullptr) {
    store.first_net = net->next;
  } else {
    previous->next = net->next;
  }
  if (store.last_net == net) store.last_net = previous;
  net->next = nullptr;
  if (context.layout.current_net == net) context.layout.current_net = nullptr;
}

void make_ports(LayoutContext& context) {
  LayoutStore& store = store_of(context);
  const double s = context.board.s;
  const double c = std::min(context.board.c, s);
  const double positions[5][2] = {
      {s / 2, s / 2}, {0, (s - c) / 2}, {s, (s - c) / 2}, {0, (s + c) / 2}, {s, (s + c) / 2}};
  for (int i = 0; i < 5; ++i) {
    BoardPort& port = store.ports[static_cast<std::size_t>(i)];
    port.x = positions[i][0];
    port.y = positions[i][1];
    port.number = static_cast<std::int16_t>(i);
    port.joined = false;
  }
  store.ports_made = true;
  context.layout.port_count = c != 0 ? 4 : 2;
}

void settle_empty_layout(LayoutContext& context) {
  LayoutState& layout = context.layout;
  if (layout.store.first_net == nullptr) {
    make_ports(context);
    layout.cursor_x = layout.store.ports[0].x;
    layout.cursor_y = layout.store.ports[0].y;
    layout.current_net = nullptr;
  }
  update_cursor_cell(context);
}

void update_cursor_cell(LayoutContext& context) {
  LayoutState& layout = context.layout;
  const double s = context.board.s;
  if (s <= 0) return;
  layout.pixel_x = static_cast<int>(std::lround(layout.cursor_x / s * 200));
  layout.pixel_y = static_cast<int>(std::lround(layout.cursor_y / s * 200));
}

Net* find_node_at_cursor(LayoutContext& context) {
  LayoutState& layout = context.layout;
  const double r = context.board.r;
  layout.current_net = nullptr;
  for (Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    const Con* first = net->first_con;
    if (!net->is_node || first == nullptr) continue;
    if (std::fabs(first->x - layout.cursor_x) < r && std::fabs(first->y - layout.cursor_y) < r) {
      layout.current_net = net;
      break;
    }
  }
  return layout.current_net;
}

int port_at_cursor(LayoutContext& context, bool joined) {
  const LayoutState& layout = context.layout;
  const double r = context.board.r;
  for (int a = 1; a <= layout.port_count; ++a) {
    const BoardPort& port = layout.store.ports[static_cast<std::size_t>(a)];
    if (port.joined == joined && std::fabs(port.x - layout.cursor_x) < r &&
        std::fabs(port.y - layout.cursor_y) < r) {
      return a;
    }
  }
  return 0;
}

int node_ordinal(const LayoutState& layout) {
  if (layout.current_net == nullptr) return 0;
  int count = 0;
  for (const Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    if (net->is_node) ++count;
    if (net == layout.current_net) return count;
  }
  return 0;
}

Net* node_with_ordinal(const LayoutState& layout, int ordinal) {
  int count = 0;
  for (Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    if (net->is_node && ++count == ordinal) return net;
  }
  return nullptr;
}

void record_keystroke(LayoutContext& context, int node_number) {
  LayoutState& layout = context.layout;
  // apply_layout_key refuses a key before the list overflows; a list that is
  // full all the same keeps its entries, as the layout would no longer match
  // a replaced one.
  if (layout.keystroke_list.size() >= static_cast<std::size_t>(kMaxKeystrokes)) return;
  layout.keystroke_list.push_back({layout.current_key, static_cast<std::int16_t>(node_number)});
}

void erase_circuit(LayoutContext& context) {
  LayoutState& layout = context.layout;
  layout.current_part = &context.parts.parts[0];
  layout.store.clear();
  layout.replay_position = 0;
  // The counts follow the instances, which a replay draws again.
  for (PartRecord& part : context.parts.parts) part.use_count = 0;
  if (layout.interactive) {
    layout.keystroke_list.clear();
    layout.extra_parts_used = false;
  }
  layout.current_net = nullptr;
  layout.selection_failed = false;
  layout.direction = kRight;
  settle_empty_layout(context);
  layout.previous_x = layout.cursor_x;
  layout.previous_y = layout.cursor_y;
}

void start_replay(LayoutContext& context) {
  LayoutState& layout = context.layout;
  layout.interactive = false;
  layout.replay_stopped = false;
  erase_circuit(context);
}

ReplayStep next_replay_key(LayoutContext& context, int& key) {
  LayoutState& layout = context.layout;
  const std::size_t position = layout.replay_position;
  if (position > 0 && position <= layout.keystroke_list.size() &&
      node_ordinal(layout) != layout.keystroke_list[position - 1].node_number) {
    assign_message(context.messages, "Circuit changed", "Edit part or", "erase circuit");
    stop_replay(context);
    return ReplayStep::changed;
  }
  if (position >= layout.keystroke_list.size()) {
    layout.interactive = true;
    return ReplayStep::finished;
  }
  key = layout.keystroke_list[position].key;
  layout.replay_position = position + 1;
  return ReplayStep::key;
}

void apply_layout_key(LayoutContext& context, int key) {
  LayoutState& layout = context.layout;
  layout.draw_requests.clear();
  layout.redraw_requested = false;
  layout.beep_requested = false;
  layout.pause_requested = false;
  if (!layout.store.ports_made) settle_empty_layout(context);
  const int ordinal = node_ordinal(layout);
  const int limit = layout.interactive ? kNodeLimitInteractive : kNodeLimitReplay;
  // A recorded selection may have been typed in upper case, and Ctrl+N with
  // Shift held: both pass the limit as they did when typed.
  const bool replayed_shift =
      !layout.interactive && ((key >= 'a' && key <= 'r') || key == layout_key::kCtrlN);
  const bool shifted = context.shift_held || is_shift_code(key) || replayed_shift;
  if (ordinal >= limit && !shifted) {
    layout.too_many_parts = true;
    assign_message(context.messages, "", "Parts >100", "");
    layout.record_key = false;
    return;
  }
  // Every key that could be recorded is refused once the list is full:
  // its change would be lost from the file, which would no longer replay.
  if (layout.interactive && is_layout_key(key) &&
      layout.keystroke_list.size() >= static_cast<std::size_t>(kMaxKeystrokes)) {
    assign_message(context.messages, "Too many keystrokes", "in circuit", "");
    layout.record_key = false;
    layout.pause_requested = true;
    return;
  }
  layout.record_key = layout.interactive;
  // Upper-case letters are recorded as the lower-case ones they select.
  layout.current_key = static_cast<std::uint8_t>(key >= 'A' && key <= 'R' ? key - 'A' + 'a' : key);
  namespace k = layout_key;
  switch (key) {
    case k::kUp: move(context, kUp, false); break;
    case k::kDown: move(context, kDown, false); break;
    case k::kLeft: move(context, kLeft, false); break;
    case k::kRight: move(context, kRight, false); break;
    case k::kShiftUp: move(context, kUp, true); break;
    case k::kShiftDown:
    case k::kMicro: move(context, kDown, true); break;
    case k::kShiftLeft: move(context, kLeft, true); break;
    case k::kShiftRight: move(context, kRight, true); break;
    case '1':
    case '2':
    case '3':
    case '4': join_port(context, key - '0'); break;
    case '!': release_or_goto_port(context, 1); break;
    case '@': release_or_goto_port(context, 2); break;
    case '#': release_or_goto_port(context, 3); break;
    case '$': release_or_goto_port(context, 4); break;
    case '=': set_ground(context, true); break;
    case '+': set_ground(context, false); break;
    case k::kCtrlN: go_to_node(context); break;
    default:
      if ((key >= 'a' && key <= 'r') || (key >= 'A' && key <= 'R')) {
        select_part(context, key);
      } else {
        layout.record_key = false;
        if (layout.interactive) layout.beep_requested = true;
      }
      break;
  }
  if (layout.record_key) {
    record_keystroke(context, node_ordinal(layout));
    context.circuit_changed = true;
  }
  update_cursor_cell(context);
}

void move(LayoutContext& context, std::uint8_t direction, bool shifted) {
  LayoutState& layout = context.layout;
  const PartRecord& part = current_part(context);
  if (is_extra_letter(letter_of(part)) && !context.extra_parts_mode) {
    refuse(context, "Invalid part", "");
    return;
  }
  if (!part.valid || layout.selection_failed) {
    if (!layout.interactive) {
      context.messages.message_code = kPartDeleted;
      stop_replay(context);
    } else {
      refuse(context, "Invalid part", "");
    }
    return;
  }
  layout.direction = direction;
  Net* node = current_node(context);
  Con* found = nullptr;
  if (node != nullptr) {
    for (Con* con = node->first_con; con != nullptr; con = con->next) {
      if ((con->direction & direction) != 0) {
        found = con;
        break;
      }
    }
  }
  if (found != nullptr) {
    if (found->port_number != 0 || found->mate == nullptr) {
      refuse(context, "Cannot go over", "path to port");
      return;
    }
    Con* part_con = found->mate;
    layout.current_net = part_con->owner;
    if (shifted) {
      erase_part(context, part_con->owner);
    } else {
      step_over_part(context, part_con);
    }
    return;
  }
  if (shifted) {
    half_step(context);
  } else if (!cline_partner_move(context)) {
    draw_current_part(context);
  }
}

void draw_current_part(LayoutContext& context) {
  LayoutState& layout = context.layout;
  PartRecord& part = current_part(context);
  Net* fixed_1 = nullptr;
  Net* fixed_3 = nullptr;
  const double start_x = layout.cursor_x;
  const double start_y = layout.cursor_y;
  const std::uint8_t start_direction = layout.direction;
  const bool staggered = part.type_letter == 'c' && cline_stagger(context, fixed_1, fixed_3);
  if (part_outside_board(context, 1)) {
    // A refused key is not recorded, so it leaves the cursor where it was:
    // a replay could not repeat a move the list does not hold.
    layout.cursor_x = start_x;
    layout.cursor_y = start_y;
    layout.direction = start_direction;
    return;
  }
  if (port_at_cursor(context, true) != 0) {
    go_to_node(context);
    return;
  }
  if (is_extra_letter(letter_of(part))) layout.extra_parts_used = true;
  ++part.use_count;
  const int n = part.terminal_count;
  const bool device = is_device_type(part.type_letter);
  Net* part_net = new_net(context, n, false);
  Net* node = nullptr;
  for (int i = 1; i <= n; ++i) {
    if (staggered && (i == 1 || i == 3)) {
      node = i == 1 ? fixed_1 : fixed_3;
      ++node->con_count;
    } else if (find_node_at_cursor(context) != nullptr) {
      node = layout.current_net;
      ++node->con_count;
    } else if (const int a = port_at_cursor(context, false); a != 0) {
      layout.current_net = nullptr;
      join_port(context, a);
      node = layout.current_net;
      ++node->con_count;
    } else {
      node = new_net(context, 1, true);
    }
    std::uint8_t direction = layout.direction;
    if (device && i != 1 && i != n) {
      direction =
          (layout.direction == kUp || layout.direction == kDown) ? kUp | kDown : kLeft | kRight;
    }
    Con* part_con = new_con(context, part_net, direction);
    part_con->terminal = static_cast<std::int16_t>(i);
    Con* node_con = new_con(context, node, direction);
    part_con->mate = node_con;
    node_con->mate = part_con;
    if (i != n) advance(context, i);
  }
  layout.current_net = node;
  request_draw(context, DrawRequest::Kind::part, part_net);
}

void advance(LayoutContext& context, int a, const PartRecord* extent_part) {
  LayoutState& layout = context.layout;
  const PartRecord& part = current_part(context);
  const PartRecord& extent = extent_part != nullptr ? *extent_part : part;
  const int dx = step_x(layout.direction);
  const int dy = step_y(layout.direction);
  const double len = extent.length;
  const double wid = extent.width;
  const double o = part.line_offset;
  const int n = part.terminal_count;
  const bool device = is_device_type(part.type_letter);
  const double ex = std::abs(dx) * len + std::abs(dy) * wid;
  const double ey = std::abs(dy) * len + std::abs(dx) * wid;
  if (a == -1) {
    layout.cursor_x += (dx * len + dy * o) / 2;
    layout.cursor_y += (dy * len + dx * o) / 2;
  } else if (a == 0) {
    if (layout.current_net != nullptr) {
      layout.cursor_x = layout.current_net->x;
      layout.cursor_y = layout.current_net->y;
    }
  } else if (device) {
    if (n > 1) {
      layout.cursor_x += dx * ex / (n - 1);
      layout.cursor_y += dy * ey / (n - 1);
    }
  } else if (a % 2 == 1) {
    layout.cursor_x += dx * ex;
    layout.cursor_y += dy * ey;
  } else {
    layout.cursor_x += dx * ex - dy * o;
    layout.cursor_y += dy * ey - dx * o;
  }
  if (!(device && a > 0 && a != n - 1)) layout.direction = reverse_direction(layout.direction);
}

bool part_outside_board(LayoutContext& context, double factor) {
  const LayoutState& layout = context.layout;
  const PartRecord& part = current_part(context);
  const double s = context.board.s;
  const int dx = step_x(layout.direction);
  const int dy = step_y(layout.direction);
  const double len = part.length;
  const double wid = part.width;
  const double o = part.line_offset;
  const double x = layout.cursor_x;
  const double y = layout.cursor_y;
  auto on_board = [s](double v) { return v >= 0 && v <= s; };
  bool inside = false;
  if (factor == 1) {
    inside = on_board(x + dx * len + dy * (wid / 2 + o)) &&
             on_board(y + dy * len + dx * (wid / 2 + o)) && on_board(x + dx * len - dy * wid / 2) &&
             on_board(y + dy * len - dx * wid / 2);
  } else {
    inside = on_board(x + (dx * len + dy * o) / 2) && on_board(y + (dy * len + dx * o) / 2);
  }
  if (inside) return false;
  refuse(context, "The part lies", "outside the board");
  if (!layout.interactive) stop_replay(context);
  return true;
}

bool cline_partner_move(LayoutContext& context) {
  LayoutState& layout = context.layout;
  Net* node = current_node(context);
  if (node == nullptr) return false;
  const std::uint8_t k = layout.direction;
  for (Con* con = node->first_con; con != nullptr; con = con->next) {
    Con* mate = con->mate;
    if (mate == nullptr || !is_cline_net(mate->owner)) continue;
    const int t = mate->terminal;
    const bool outer = t == 1 || t == 4;
    std::uint8_t wanted = 0;
    switch (con->direction) {
      case kUp: wanted = outer ? kLeft : kRight; break;
      case kRight: wanted = outer ? kDown : kUp; break;
      case kLeft: wanted = outer ? kUp : kDown; break;
      case kDown: wanted = outer ? kRight : kLeft; break;
      default: break;
    }
    if (wanted != k) continue;
    Net* partner = node_of(con_with_terminal(mate->owner, partner_terminal(t)));
    if (partner == nullptr) continue;
    layout.current_net = partner;
    advance(context, 0);
    return true;
  }
  return false;
}

bool cline_stagger(LayoutContext& context, Net*& node_1, Net*& node_3) {
  LayoutState& layout = context.layout;
  Net* a_node = current_node(context);
  if (a_node == nullptr) return false;
  Con* last = nullptr;
  for (Con* con = a_node->first_con; con != nullptr; con = con->next) {
    if (con->mate != nullptr && is_cline_net(con->mate->owner)) last = con;
  }
  if (last == nullptr) return false;
  Net* existing = last->mate->owner;
  Net* b_node = node_of(con_with_terminal(existing, partner_terminal(last->mate->terminal)));
  if (b_node == nullptr) return false;
  const std::uint8_t h = last->direction;
  const double s_e = existing->part->line_offset;
  const double s_n = current_part(context).line_offset;
  const double avg = (s_e + s_n) / 2;
  const double dif = (s_e - s_n) / 2;
  const double r = context.board.r;
  const std::uint8_t k = layout.direction;
  double& x = layout.cursor_x;
  double& y = layout.cursor_y;
  bool staggered = false;
  bool swap = false;
  if (std::fabs(a_node->x - b_node->x) < r) {
    if (a_node->y > b_node->y) {
      if (k == kRight) {
        y -= avg;
        swap = staggered = true;
      } else if (k == kLeft) {
        y -= dif;
        staggered = true;
      } else if (k == kDown) {
        if (h == kRight) {
          layout.direction = kLeft;
          y += s_n;
        } else {
          layout.direction = kRight;
        }
      }
    } else {
      if (k == kLeft) {
        y += avg;
        swap = staggered = true;
      } else if (k == kRight) {
        y += dif;
        staggered = true;
      } else if (k == kUp) {
        if (h == kLeft) {
          layout.direction = kRight;
          y -= s_n;
        } else {
          layout.direction = kLeft;
        }
      }
    }
  } else if (a_node->x > b_node->x) {
    if (k == kDown) {
      x -= avg;
      swap = staggered = true;
    } else if (k == kUp) {
      x -= dif;
      staggered = true;
    } else if (k == kRight) {
      if (h == kDown) {
        layout.direction = kUp;
        x += s_n;
      } else {
        layout.direction = kDown;
      }
    }
  } else {
    if (k == kUp) {
      x += avg;
      swap = staggered = true;
    } else if (k == kDown) {
      x += dif;
      staggered = true;
    } else if (k == kLeft) {
      if (h == kUp) {
        layout.direction = kDown;
        x -= s_n;
      } else {
        layout.direction = kUp;
      }
    }
  }
  node_1 = swap ? b_node : a_node;
  node_3 = swap ? a_node : b_node;
  return staggered;
}

void step_over_part(LayoutContext& context, Con* part_con) {
  LayoutState& layout = context.layout;
  Net* part_net = part_con->owner;
  Net* from = node_of(part_con);
  if (part_net->con_count == 1) {
    refuse(context, "Cannot step", "over 1 port");
    layout.current_net = from;
    return;
  }
  Con* target = nullptr;
  if (part_net->part != nullptr && is_device_type(part_net->part->type_letter)) {
    if (part_net->first_con != nullptr && layout.direction == part_net->first_con->direction) {
      target = part_con->next;
    } else {
      target = con_number(part_net, part_con->terminal - 1);
    }
  } else {
    static constexpr int kOther[5] = {0, 2, 1, 4, 3};
    const int t = part_con->terminal;
    if (t >= 1 && t <= 4) target = con_with_terminal(part_net, kOther[t]);
  }
  Net* node = node_of(target);
  if (node == nullptr) {
    // No terminal on the other side: the cursor stays on its node.
    refuse(context, "Cannot step", "over 1 port");
    layout.current_net = from;
    return;
  }
  layout.current_net = node;
  advance(context, 0);
}

void erase_part(LayoutContext& context, Net* part_net) {
  LayoutState& layout = context.layout;
  LayoutStore& store = layout.store;
  PartRecord* part = part_net->part;
  if (part != nullptr && part->use_count > 0) --part->use_count;
  // Nodes that kept connections; a part with both ends on one node can empty
  // a node remembered a moment before, so only those still listed count.
  std::vector<Net*> remembered;
  for (Con* con = part_net->first_con; con != nullptr; con = con->next) {
    Con* mate = con->mate;
    if (mate == nullptr) continue;
    Net* node = mate->owner;
    dispose_con(context, mate);
    con->mate = nullptr;
    if (node == nullptr || !in_list(store, node)) continue;
    if (node->con_count == 1 && node->first_con != nullptr && node->first_con->port_number != 0) {
      release_port(context, node, node->first_con);
      continue;
    }
    remembered.push_back(node);
  }
  advance(context, 1, part);
  Net* last_kept = nullptr;
  for (Net* node : remembered) {
    if (in_list(store, node)) last_kept = node;
  }
  if (find_node_at_cursor(context) == nullptr && last_kept != nullptr) {
    layout.current_net = last_kept;
    layout.cursor_x = last_kept->x;
    layout.cursor_y = last_kept->y;
  }
  dispose_net(context, part_net);
  redraw_after_change(context);
}

void half_step(LayoutContext& context) {
  if (part_outside_board(context, 0.5)) return;
  current_part(context).used_invisibly = true;
  advance(context, -1);
  find_node_at_cursor(context);
}

void join_port(LayoutContext& context, int a) {
  LayoutState& layout = context.layout;
  if (a < 1 || a > layout.port_count) {
    layout.record_key = false;
    return;
  }
  BoardPort& port = layout.store.ports[static_cast<std::size_t>(a)];
  std::uint8_t direction = 0;
  if (std::fabs(layout.cursor_y - port.y) < context.board.port_line_width / 2) {
    direction = (a == 1 || a == 3) ? kLeft : kRight;
  } else {
    direction = layout.cursor_y > port.y ? kUp : kDown;
  }
  if (port.joined) {
    const std::string first = "Port " + std::to_string(a) + " is";
    refuse(context, first, "already joined");
    return;
  }
  Net* node = current_node(context);
  if (node == nullptr) {
    node = new_net(context, 0, true);
    layout.current_net = node;
  }
  port.joined = true;
  request_draw(context, DrawRequest::Kind::port_connection, node, a);
  Con* con = new_con(context, node, direction);
  con->port_number = static_cast<std::int16_t>(a);
  ++node->port_count;
  ++node->con_count;
}

void release_or_goto_port(LayoutContext& context, int a) {
  LayoutState& layout = context.layout;
  if (a < 1 || a > layout.port_count) {
    layout.record_key = false;
    return;
  }
  Net* node = current_node(context);
  if (Con* con = port_con_of(node, a); con != nullptr) {
    release_port(context, node, con);
    find_node_at_cursor(context);
    redraw_after_change(context);
    return;
  }
  const BoardPort& port = layout.store.ports[static_cast<std::size_t>(a)];
  layout.cursor_x = port.x;
  layout.cursor_y = port.y;
  find_node_at_cursor(context);
}

void set_ground(LayoutContext& context, bool on) {
  Net* node = current_node(context);
  if (on) {
    if (node != nullptr && !node->grounded) {
      node->grounded = true;
      request_draw(context, DrawRequest::Kind::ground, node);
    }
    return;
  }
  if (node != nullptr) node->grounded = false;
  redraw_after_change(context);
}

void go_to_node(LayoutContext& context) {
  LayoutState& layout = context.layout;
  if (layout.store.first_net == nullptr) return;
  Net* chosen = nearest_other_node(context);
  if (!layout.interactive) {
    // The recorded node number decides. When the nearest node gives that
    // number, or no node was chosen and the cursor stayed on the current
    // node, the replay does what the keys did.
    const int wanted = replayed_node_number(layout);
    Net* previous = layout.current_net;
    const bool same_as_keys = chosen != nullptr
                                  ? (layout.current_net = chosen, node_ordinal(layout) == wanted)
                                  : node_ordinal(layout) == wanted;
    layout.current_net = previous;
    if (!same_as_keys) chosen = node_with_ordinal(layout, wanted);
  }
  if (chosen == nullptr) return;
  layout.current_net = chosen;
  layout.cursor_x = chosen->x;
  layout.cursor_y = chosen->y;
}

void select_part(LayoutContext& context, int letter) {
  LayoutState& layout = context.layout;
  if (letter >= 'A' && letter <= 'R') letter = letter - 'A' + 'a';
  PartRecord* found = nullptr;
  if (letter >= 'a' && letter <= 'r') {
    PartRecord& part = context.parts.parts[static_cast<std::size_t>(letter - 'a')];
    if (part.valid && letter_of(part) == letter) found = &part;
  }
  if (found != nullptr &&
      (!is_extra_letter(static_cast<char>(letter)) || context.extra_parts_mode)) {
    layout.current_part = found;
    layout.selection_failed = false;
    return;
  }
  const std::string first = std::string(1, static_cast<char>(letter)) + " is not a";
  refuse(context, first, "valid part");
  layout.selection_failed = true;
}

ReplayStep replay_silently(LayoutContext& context) {
  start_replay(context);
  for (;;) {
    int key = 0;
    const ReplayStep step = next_replay_key(context, key);
    if (step != ReplayStep::key) return step;
    apply_layout_key(context, key);
    if (context.layout.replay_stopped) return ReplayStep::changed;
  }
}

}  // namespace mivo
