// SPDX-License-Identifier: GPL-3.0-or-later
// Builds layouts for the artwork tests directly in the layout store: nodes,
// line parts between them and joined board ports, in creation order.
#pragma once

#include <array>
#include <deque>
#include <memory>

#include "board/board.h"
#include "layout/layout_model.h"
#include "parts/part_record.h"

namespace mivo::test {

inline std::uint8_t reverse(std::uint8_t d) {
  switch (d) {
    case kUp: return kDown;
    case kDown: return kUp;
    case kLeft: return kRight;
    case kRight: return kLeft;
    default: return d;
  }
}

inline void step_of(std::uint8_t d, int& dx, int& dy) {
  dx = d == kRight ? 1 : d == kLeft ? -1 : 0;
  dy = d == kDown ? 1 : d == kUp ? -1 : 0;
}

class LayoutBuilder {
 public:
  LayoutBuilder() : LayoutBuilder(own_board_, own_layout_) {}
  // Builds into a program's layout and board.
  LayoutBuilder(Board& into_board, LayoutState& into_layout)
      : board(into_board), layout(into_layout) {
    board.s = 100;
    board.c = 50;
    board.m = 0.6;
    board.p = 1;
    board.port_line_width = 2;
    make_ports();
  }

  void make_ports() {
    auto& ports = layout.store.ports;
    const double s = board.s, c = board.c;
    ports[0] = {s / 2, s / 2, 0, false};
    ports[1] = {0, (s - c) / 2, 1, false};
    ports[2] = {s, (s - c) / 2, 2, false};
    ports[3] = {0, (s + c) / 2, 3, false};
    ports[4] = {s, (s + c) / 2, 4, false};
    layout.store.ports_made = true;
  }

  // A part record of the type with the length and width.
  PartRecord& part(char type, double length, double width, double offset = 0) {
    PartRecord& p = parts.emplace_back();
    p.type_letter = type;
    p.length = length;
    p.width = width;
    p.line_offset = offset;
    p.valid = true;
    p.terminal_count = type == 'c' ? 4 : 2;
    return p;
  }

  Net& node(double x, double y) {
    Net& n = append_net();
    n.is_node = true;
    n.x = x;
    n.y = y;
    return n;
  }

  // The part drawn from node `from` in direction d to node `to`.
  Net& line(PartRecord& p, Net& from, Net& to, std::uint8_t d) {
    Net& net = append_net();
    net.part = &p;
    net.x = from.x;
    net.y = from.y;
    if (p.type_letter == 'c') {
      int dx = 0, dy = 0;
      step_of(d, dx, dy);
      SecondLine& second = layout.store.second_lines.emplace_back();
      second.part = &p;
      second.x2 = from.x + dy * p.line_offset;
      second.y2 = from.y + dx * p.line_offset;
      net.second_line = &second;
    }
    connect(net, from, d, 1);
    connect(net, to, reverse(d), 2);
    ++p.use_count;
    return net;
  }

  // Joins board port a to the node; d points from the node toward the port.
  void join(Net& n, int a, std::uint8_t d) {
    Con& c = add_con(n, d);
    c.port_number = static_cast<std::int16_t>(a);
    ++n.port_count;
    layout.store.ports[static_cast<std::size_t>(a)].joined = true;
  }

  LayoutBuilder(const LayoutBuilder&) = delete;
  LayoutBuilder& operator=(const LayoutBuilder&) = delete;

 private:
  Board own_board_;
  LayoutState own_layout_;

 public:
  Board& board;
  LayoutState& layout;
  std::deque<PartRecord> parts;

 private:
  Net& append_net() {
    Net& n = layout.store.nets.emplace_back();
    if (layout.store.last_net != nullptr) layout.store.last_net->next = &n;
    if (layout.store.first_net == nullptr) layout.store.first_net = &n;
    layout.store.last_net = &n;
    return n;
  }

  Con& add_con(Net& owner, std::uint8_t d) {
    Con& c = layout.store.cons.emplace_back();
    c.owner = &owner;
    c.direction = d;
    c.x = owner.x;
    c.y = owner.y;
    Con** link = &owner.first_con;
    while (*link != nullptr) link = &(*link)->next;
    *link = &c;
    ++owner.con_count;
    return c;
  }

  void connect(Net& part_net, Net& n, std::uint8_t d, int terminal) {
    Con& pc = add_con(part_net, d);
    pc.terminal = static_cast<std::int16_t>(terminal);
    Con& nc = add_con(n, d);
    pc.mate = &nc;
    nc.mate = &pc;
  }
};

}  // namespace mivo::test
