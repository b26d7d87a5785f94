// SPDX-License-Identifier: GPL-3.0-or-later
// Which model a node's branches make, on nodes built record by record: the
// kinds, the port order the matrices are written in, and the nodes that
// keep their ideal junction.
#include "analysis/node_models.h"

#include <gtest/gtest.h>

#include <complex>
#include <optional>
#include <vector>

#include "../parts/parts_fixture.h"
#include "../support/network_builder.h"
#include "analysis/analysis_state.h"

namespace mivo {
namespace {

class NodeModels : public PartsFixture {
 protected:
  void SetUp() override {
    PartsFixture::SetUp();
    set_line(0, "t 50" + kO + " 90" + kD);
    set_line(1, "t 30" + kO + " 90" + kD);
    set_line(2, "l 1nH");
    ASSERT_TRUE(parse());
    board.dm = 1;
  }

  // Part index placed from the node in direction d (terminal 2 on a node of
  // its own); returns the node's connection to it.
  const Con* branch(Net& node, int index, std::uint8_t d) {
    Net& far = builder.node();
    Net& part = builder.place(index, {&node, &far});
    Con* mine = part.first_con->mate;
    mine->direction = d;
    return mine;
  }

  LayoutState layout;
  LayoutBuilder builder{layout, list};
};

TEST_F(NodeModels, KindsAndPortOrderOfEachBranchSet) {
  struct Branch {
    int part;  // 0: 50-ohm line, 1: 30-ohm line, 2: lumped
    std::uint8_t direction;
  };
  struct Case {
    const char* what;
    std::vector<Branch> branches;
    std::optional<NodeModelKind> kind;
    std::vector<int> port_order;  // branch index of each model port
  };
  const Case cases[] = {
      {"open end", {{0, kRight}}, NodeModelKind::open_end, {0}},
      {"collinear, one width", {{0, kLeft}, {0, kRight}}, std::nullopt, {}},
      {"step", {{1, kLeft}, {0, kRight}}, NodeModelKind::width_step, {0, 1}},
      {"bend, the board's mitre", {{0, kLeft}, {0, kUp}}, NodeModelKind::mitred_bend, {0, 1}},
      {"tee, side arm last", {{0, kLeft}, {0, kRight}, {1, kDown}}, NodeModelKind::tee, {0, 1, 2}},
      {"tee, side arm first", {{1, kUp}, {0, kLeft}, {0, kRight}}, NodeModelKind::tee, {1, 2, 0}},
      {"cross, the wider (30-ohm) pair first",
       {{1, kUp}, {0, kLeft}, {1, kDown}, {0, kRight}},
       NodeModelKind::cross,
       {0, 2, 1, 3}},
      {"a lumped part at the node", {{0, kRight}, {2, kLeft}}, std::nullopt, {}},
      {"two lines on one side", {{0, kRight}, {0, kRight}}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    Net& node = builder.node();
    std::vector<const Con*> cons;
    for (const Branch& b : c.branches) cons.push_back(branch(node, b.part, b.direction));
    NodeModel model;
    const bool modelled = node_model(node, board, model);
    ASSERT_EQ(modelled, c.kind.has_value()) << c.what;
    if (!modelled) continue;
    EXPECT_EQ(model.kind, *c.kind) << c.what;
    ASSERT_EQ(model.ports, static_cast<int>(c.port_order.size())) << c.what;
    for (std::size_t k = 0; k < c.port_order.size(); ++k) {
      const Con* expected = cons[static_cast<std::size_t>(c.port_order[k])];
      EXPECT_EQ(model.cons[k], expected) << c.what << " port " << k;
      EXPECT_EQ(model.widths[k], expected->mate->owner->part->width) << c.what << " port " << k;
    }
    EXPECT_FALSE(model.unequal_widths) << c.what;
  }
}

TEST_F(NodeModels, PortsGroundsAndUnequalBendsAndTheBoardsMitre) {
  Net& ported = builder.node();
  branch(ported, 0, kRight);
  builder.join_port(ported, 1);
  Net& grounded = builder.node(true);
  branch(grounded, 0, kRight);
  NodeModel model;
  EXPECT_FALSE(node_model(ported, board, model));    // the port is the reference plane
  EXPECT_FALSE(node_model(grounded, board, model));  // a short, not an open end

  Net& corner = builder.node();
  branch(corner, 0, kLeft);
  branch(corner, 1, kDown);
  ASSERT_TRUE(node_model(corner, board, model));
  EXPECT_TRUE(model.unequal_widths);
  // The mean width's bend, and outside the range at any frequency.
  EXPECT_FALSE(node_model_matrix(model, board, 1e9).in_range);
  board.m = 0;
  ASSERT_TRUE(node_model(corner, board, model));
  EXPECT_EQ(model.kind, NodeModelKind::square_bend);
}

TEST_F(NodeModels, WrittenOverTheJunctionInTheNodesOwnOrder) {
  // A tee whose side arm comes first in the node's list: the matrix lands
  // with each connection's own row and column.
  Net& node = builder.node();
  const Con* side = branch(node, 1, kUp);
  const Con* left = branch(node, 0, kLeft);
  const Con* right = branch(node, 0, kRight);
  AnalysisState analysis;
  analysis.node_models = find_node_models(layout, board);
  ASSERT_FALSE(analysis.node_models.empty());
  ASSERT_EQ(analysis.node_models[0].node, &node);
  // Columns of three valued cells, as make_columns builds them.
  for (Con* c = node.first_con; c != nullptr; c = c->next) {
    MatrixCell* head = nullptr;
    MatrixCell** tail = &head;
    for (int k = 0; k < 3; ++k) {
      *tail = new_cell(analysis.point_store, true);
      tail = &(*tail)->next;
    }
    c->column = head;
  }
  const double f = 3e9;
  fill_node_models(analysis, board, f);
  const NodeModelMatrix m = node_model_matrix(analysis.node_models[0], board, f);
  const Con* model_port[3] = {left, right, side};
  auto cell = [&](const Con* row, const Con* column) {
    const MatrixCell* c = column->column;
    for (const Con* r = node.first_con; r != row; r = r->next) c = c->next;
    return std::complex<double>(c->value->re, c->value->im);
  };
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(std::abs(cell(model_port[i], model_port[j]) - m.s.at(i, j) * kJunction), 0, 1e-15)
          << i << j;
    }
  }
  EXPECT_TRUE(analysis.model_range_note.empty());  // 3 GHz is below the arms' higher modes
}

}  // namespace
}  // namespace mivo
