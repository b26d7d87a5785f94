// SPDX-License-Identifier: GPL-3.0-or-later
// Builds a layout record by record, as the layout operations would: nodes,
// parts placed between them, and joined board ports. Shared by the analysis
// tests, the PLOT window tests and the benchmarks; among them a chain of lines.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "layout/layout_model.h"
#include "parts/part_record.h"

namespace mivo {

// Builds a layout record by record, as the layout operations would.
struct LayoutBuilder {
  LayoutState& layout;
  PartsList& parts;

  LayoutStore& store() { return layout.store; }

  Net& add_net(PartRecord* p, bool node) {
    Net& n = store().nets.emplace_back();
    n.part = p;
    n.is_node = node;
    if (store().last_net == nullptr) {
      store().first_net = &n;
    } else {
      store().last_net->next = &n;
    }
    store().last_net = &n;
    return n;
  }

  Con& add_con(Net& net) {
    Con& c = store().cons.emplace_back();
    c.owner = &net;
    Con** link = &net.first_con;
    while (*link != nullptr) link = &(*link)->next;
    *link = &c;
    ++net.con_count;
    return c;
  }

  Net& node(bool grounded = false) {
    Net& n = add_net(nullptr, true);
    n.grounded = grounded;
    return n;
  }

  // Places part index with terminal t on nodes[t - 1].
  Net& place(int index, std::initializer_list<Net*> nodes) {
    PartRecord& p = parts.parts[static_cast<std::size_t>(index)];
    Net& net = add_net(&p, false);
    std::int16_t terminal = 1;
    for (Net* at : nodes) {
      Con& c = add_con(net);
      c.terminal = terminal++;
      Con& branch = add_con(*at);
      c.mate = &branch;
      branch.mate = &c;
    }
    ++p.use_count;
    return net;
  }

  void join_port(Net& at, int port) {
    Con& c = add_con(at);
    c.port_number = static_cast<std::int16_t>(port);
    ++at.port_count;
    store().ports[static_cast<std::size_t>(port)].joined = true;
    if (port > 2) layout.port_count = 4;
  }
};

// `lines` instances of the two-terminal part index end to end, port 1 on the
// first node and port 2 on the last.
inline void lay_line_chain(LayoutBuilder& build, int index, int lines) {
  Net* at = &build.node();
  build.join_port(*at, 1);
  for (int k = 0; k < lines; ++k) {
    Net& next = build.node();
    build.place(index, {at, &next});
    at = &next;
  }
  build.join_port(*at, 2);
}

}  // namespace mivo
