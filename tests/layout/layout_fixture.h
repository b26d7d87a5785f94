// SPDX-License-Identifier: GPL-3.0-or-later
// A layout on the default board (s 100 mm, c 75 mm, r 0.1 mm) with part
// records set directly, so that every position in a test is exact.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "board/board_params.h"
#include "layout/layout_ops.h"
#include "parts/part_record.h"

namespace mivo::test {

namespace lk = layout_key;
inline constexpr int R = lk::kRight, L = lk::kLeft, U = lk::kUp, D = lk::kDown;
inline constexpr int SR = lk::kShiftRight, SL = lk::kShiftLeft, SU = lk::kShiftUp,
                     SD = lk::kShiftDown, CN = lk::kCtrlN;

class LayoutFixture : public ::testing::Test {
 protected:
  LayoutFixture() {
    set_board_defaults(board);
    compute_board_derived(board, messages, errors);
    messages = MessageState{};
    for (int i = 0; i < kPartCount; ++i) {
      list.parts[static_cast<std::size_t>(i)].text = std::string{part_label(i), ' '};
    }
    erase_circuit(context);
  }

  // Part index as a drawable record of the type.
  PartRecord& set_part(int index, char type, double length, double width, int terminals = 2,
                       double offset = 0) {
    PartRecord& p = list.parts[static_cast<std::size_t>(index)];
    p.text = std::string{part_label(index), ' ', type};
    p.type_letter = type;
    p.length = length;
    p.width = width;
    p.terminal_count = static_cast<std::int16_t>(terminals);
    p.line_offset = offset;
    p.valid = true;
    return p;
  }

  void keys(std::initializer_list<int> codes) {
    for (const int code : codes) apply_layout_key(context, code);
  }

  // The two first message lines as "line1/line2", then cleared.
  std::string message() {
    std::string text = messages.message_lines[0] + "/" + messages.message_lines[1];
    messages.message_lines = {};
    return text;
  }

  std::vector<Net*> nets() const {
    std::vector<Net*> all;
    for (Net* n = layout.store.first_net; n != nullptr; n = n->next) all.push_back(n);
    return all;
  }
  int node_count() const {
    int n = 0;
    for (const Net* net : nets()) n += net->is_node ? 1 : 0;
    return n;
  }
  std::vector<int> recorded_keys() const {
    std::vector<int> k;
    for (const Keystroke& s : layout.keystroke_list) k.push_back(s.key);
    return k;
  }

  // Every connection's mate points back to it and lies in another net, every
  // net's counts match its list, joined flags match the port connections and
  // each part's use count is its number of instances.
  void expect_consistent() {
    std::array<int, 5> port_refs{};
    std::array<int, kPartCount> instances{};
    for (const Net* net : nets()) {
      int length = 0, ports = 0;
      for (const Con* c = net->first_con; c != nullptr; c = c->next, ++length) {
        ASSERT_EQ(c->owner, net);
        if (c->port_number != 0) {
          ASSERT_TRUE(net->is_node);
          ASSERT_EQ(c->mate, nullptr);
          ASSERT_GE(c->port_number, 1);
          ASSERT_LE(c->port_number, 4);
          ++ports;
          ++port_refs[static_cast<std::size_t>(c->port_number)];
          continue;
        }
        ASSERT_NE(c->mate, nullptr);
        ASSERT_EQ(c->mate->mate, c);
        ASSERT_NE(c->mate->owner->is_node, net->is_node);
        ASSERT_EQ(net->is_node ? 0 : c->terminal, net->is_node ? 0 : length + 1);
      }
      ASSERT_EQ(net->con_count, length);
      ASSERT_GT(length, 0);
      if (net->is_node) {
        ASSERT_EQ(net->port_count, ports);
      } else {
        ASSERT_EQ(length, net->part->terminal_count);
        ++instances[static_cast<std::size_t>(net->part - &list.parts[0])];
      }
    }
    for (int a = 1; a <= 4; ++a) {
      ASSERT_LE(port_refs[static_cast<std::size_t>(a)], 1);
      ASSERT_EQ(layout.store.ports[static_cast<std::size_t>(a)].joined,
                port_refs[static_cast<std::size_t>(a)] == 1);
    }
    for (int i = 0; i < kPartCount; ++i) {
      ASSERT_EQ(list.parts[static_cast<std::size_t>(i)].use_count,
                instances[static_cast<std::size_t>(i)]);
    }
    ASSERT_TRUE(fatal_codes.empty());
  }

  // Erases and replays the keystroke list; returns how the replay ended.
  ReplayStep replay() { return replay_silently(context); }

  Board board;
  MessageState messages;
  ErrorState errors;
  PartsList list;
  LayoutState layout;
  bool circuit_changed = false;
  std::vector<int> fatal_codes;
  LayoutContext context{
      layout,          list,  board, messages,
      circuit_changed, false, false, [this](int code) { fatal_codes.push_back(code); }};
};

// The whole model as text: nets in list order with their connections (mates
// by net and connection index), the ports, the cursor and the current net.
inline std::string describe(const LayoutState& layout) {
  std::vector<const Net*> order;
  for (const Net* n = layout.store.first_net; n != nullptr; n = n->next) order.push_back(n);
  auto net_index = [&order](const Net* net) {
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (order[i] == net) return static_cast<int>(i);
    }
    return -1;
  };
  auto con_index = [](const Con* con) {
    if (con == nullptr || con->owner == nullptr) return -1;
    int i = 0;
    for (const Con* c = con->owner->first_con; c != nullptr; c = c->next, ++i) {
      if (c == con) return i;
    }
    return -1;
  };
  std::ostringstream out;
  out.precision(12);
  for (const Net* n : order) {
    out << (n->is_node ? "node" : "part ") << (n->part ? n->part->text.substr(0, 1) : "") << " ("
        << n->x << "," << n->y << ") g" << n->grounded << " c" << n->con_count << " p"
        << n->port_count;
    if (n->second_line) out << " 2nd(" << n->second_line->x2 << "," << n->second_line->y2 << ")";
    out << "\n";
    for (const Con* c = n->first_con; c != nullptr; c = c->next) {
      out << "  port" << c->port_number << " t" << c->terminal << " (" << c->x << "," << c->y
          << ") d" << int{c->direction};
      if (c->mate) out << " mate " << net_index(c->mate->owner) << "." << con_index(c->mate);
      out << "\n";
    }
  }
  for (const BoardPort& p : layout.store.ports) out << "P" << p.number << p.joined << " ";
  out << "\ncursor (" << layout.cursor_x << "," << layout.cursor_y << ") current "
      << net_index(layout.current_net) << " part "
      << (layout.current_part ? layout.current_part->text.substr(0, 1) : "-") << "\n";
  return out.str();
}

}  // namespace mivo::test
