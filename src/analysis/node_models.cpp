// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/node_models.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "analysis/analysis_state.h"
#include "board/board_params.h"
#include "parts/part_record.h"

namespace mivo {

namespace {

// Finds the nodes where etched lines meet in a known discontinuity and replaces their ideal
// junction by that discontinuity's scattering matrix. node_model classifies one net by the
// directions and widths of its branches and fixes the port order; find_node_models runs it over
// the layout. At each frequency fill_node_models takes the models in analysis.node_models, has
// node_model_matrix evaluate them and writes the results through the stored connection pointers
// into the column cells, so the layout's nets, connections and columns must still be in place. The
// first model out of range leaves a note that model_range_message turns into a message.
bool single_direction(std::uint8_t d) {
  return d == kUp || d == kRight || d == kLeft || d == kDown;
}

// Expects a single direction: anything but up, down or left, a combination included, gives kLeft.
// node_model filters with single_direction before it asks.
std::uint8_t opposite(std::uint8_t d) {
  switch (d) {
    case kUp: return kDown;
    case kDown: return kUp;
    case kLeft: return kRight;
    default: return kLeft;
  }
}

// Widths this close are one width: the synthesis of one impedance twice.
bool same_width(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(a, b); }

// The strip width of a node's branch: an etched line of its own fixed size, else 0.
double line_width(const Con& branch, const Board& board) {
  // A width of 0 is the signal on which node_model leaves the whole node ideal, so a board port or
  // an open connection among the branches is enough to rule a model out.
  if (branch.port_number != 0 || branch.mate == nullptr || branch.mate->owner == nullptr) return 0;
  const PartRecord* part = branch.mate->owner->part;
  if (part == nullptr || (part->type_letter != 't' && part->type_letter != 'q')) return 0;
  if (is_manhattan_part(*part, board)) return 0;
  return part->width > 0 ? part->width : 0;
}

struct Branch {
  const Con* con = nullptr;
  std::uint8_t direction = 0;
  double width = 0;
};

// The order of the list becomes the port order. node_model_matrix reads the widths by it and
// fill_node_models finds rows and columns by it, so cons and widths must stay in step.
void set_ports(NodeModel& model, std::initializer_list<Branch> branches) {
  model.ports = 0;
  for (const Branch& b : branches) {
    model.cons[static_cast<std::size_t>(model.ports)] = b.con;
    model.widths[static_cast<std::size_t>(model.ports)] = b.width;
    ++model.ports;
  }
}

double mean(double a, double b) { return (a + b) / 2; }

}  // namespace

// Use the model only after a true return. Two collinear lines of one width return false after the
// model has been reset and its node set, while the earlier exits leave it untouched.
bool node_model(const Net& node, const Board& board, NodeModel& model) {
  if (!node.is_node || node.grounded || node.port_count != 0) return false;
  std::array<Branch, 4> branch{};
  int n = 0;
  std::uint8_t seen = 0;
  for (const Con* c = node.first_con; c != nullptr; c = c->next) {
    const double w = line_width(*c, board);
    // The count is tested so that a fifth branch cannot write past the array. The form !(w > 0)
    // turns away a NaN width as well as 0, and the seen mask turns away two branches on one side.
    if (n == 4 || !(w > 0) || !single_direction(c->direction) || (seen & c->direction) != 0) {
      return false;
    }
    seen = static_cast<std::uint8_t>(seen | c->direction);
    branch[static_cast<std::size_t>(n++)] = {c, c->direction, w};
  }
  model = NodeModel{};
  model.node = &node;
  switch (n) {
    case 1:
      model.kind = NodeModelKind::open_end;
      set_ports(model, {branch[0]});
      return true;
    case 2:
      // The two directions are known to differ, so if they are not opposite they stand at right
      // angles and make a bend.
      if (branch[0].direction == opposite(branch[1].direction)) {
        if (same_width(branch[0].width, branch[1].width)) return false;
        model.kind = NodeModelKind::width_step;
      } else {
        // The artwork cuts the corner of every bend by the board's m.
        model.kind = board.m > 0 ? NodeModelKind::mitred_bend : NodeModelKind::square_bend;
        model.unequal_widths = !same_width(branch[0].width, branch[1].width);
      }
      set_ports(model, {branch[0], branch[1]});
      return true;
    case 3: {
      // The side arm is the branch without an opposite.
      std::size_t side = 0;
      // With three different sides taken, exactly one branch lacks its opposite. For left, right
      // and up, down is missing from seen, so the up branch is the side arm.
      for (std::size_t k = 0; k < 3; ++k) {
        if ((seen & opposite(branch[k].direction)) == 0) side = k;
      }
      // Picks the two remaining indices in rising order: side 0 gives 1 and 2, side 1 gives 0 and
      // 2, side 2 gives 0 and 1.
      const std::size_t a = side == 0 ? 1 : 0;
      const std::size_t b = side == 2 ? 1 : 2;
      model.kind = NodeModelKind::tee;
      set_ports(model, {branch[a], branch[b], branch[side]});
      return true;
    }
    case 4: {
      Branch h1, h2, v1, v2;
      // Four branches on four different sides fill each of the four variables once, whatever the
      // order of the node's list.
      for (const Branch& b : branch) {
        if (b.direction == kLeft) h1 = b;
        if (b.direction == kRight) h2 = b;
        if (b.direction == kUp) v1 = b;
        if (b.direction == kDown) v2 = b;
      }
      model.kind = NodeModelKind::cross;
      model.unequal_widths = !same_width(h1.width, h2.width) || !same_width(v1.width, v2.width);
      // The wider pair goes first, by mean width; a tie keeps the horizontal pair in front. Left
      // and right of 1 mm with up and down of 2 mm give the order up, down, left, right.
      if (mean(h1.width, h2.width) >= mean(v1.width, v2.width)) {
        set_ports(model, {h1, h2, v1, v2});
      } else {
        set_ports(model, {v1, v2, h1, h2});
      }
      return true;
    }
    default: return false;
  }
}

// The models point into the layout's nets and connections and are valid only as long as those are.
// Net order also decides which out-of-range node gets noted, since only the first is kept.
std::vector<NodeModel> find_node_models(const LayoutState& layout, const Board& board) {
  std::vector<NodeModel> models;
  if (!discontinuity_models_on(board)) return models;
  for (const Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    NodeModel model;
    if (node_model(*net, board, model)) models.push_back(model);
  }
  return models;
}

NodeModelMatrix node_model_matrix(const NodeModel& model, const Board& board, double f_hz) {
  const double z_ref = board.zd;
  const auto& w = model.widths;
  NodeModelMatrix out;
  switch (model.kind) {
    case NodeModelKind::open_end: {
      const OpenEnd end = open_end(board, w[0], f_hz);
      out.s = open_end_s(end, f_hz, z_ref);
      out.in_range = end.in_range;
      break;
    }
    case NodeModelKind::width_step: {
      const WidthStep step = width_step(board, w[0], w[1], f_hz);
      out.s = width_step_s(step, f_hz, z_ref);
      out.in_range = step.in_range;
      break;
    }
    case NodeModelKind::square_bend:
    case NodeModelKind::mitred_bend: {
      // Arms of 1 mm and 2 mm are computed as a bend of 1.5 mm, and unequal_widths then marks the
      // result as out of range below.
      const double width = mean(w[0], w[1]);
      const Bend bend = model.kind == NodeModelKind::square_bend ? square_bend(board, width, f_hz)
                                                                 : mitred_bend(board, width, f_hz);
      out.s = bend_s(bend, f_hz, z_ref);
      out.in_range = bend.in_range;
      break;
    }
    case NodeModelKind::tee: {
      const TeeJunction tee = tee_junction(board, w[0], w[1], w[2], f_hz);
      out.s = tee_junction_s(tee, f_hz, z_ref);
      out.in_range = tee.in_range;
      break;
    }
    case NodeModelKind::cross: {
      const CrossJunction cross = cross_junction(board, mean(w[0], w[1]), mean(w[2], w[3]));
      out.s = cross_junction_s(cross, f_hz, z_ref);
      out.in_range = cross.in_range;
      break;
    }
  }
  // A mean width may lie inside the model's own limits, so the flag has to override the in_range
  // the model reported.
  out.in_range = out.in_range && !model.unequal_widths;
  return out;
}

std::string_view node_model_name(NodeModelKind kind) {
  switch (kind) {
    case NodeModelKind::open_end: return "open end";
    case NodeModelKind::width_step: return "step";
    case NodeModelKind::square_bend: return "bend";
    case NodeModelKind::mitred_bend: return "mitred bend";
    case NodeModelKind::tee: return "tee";
    case NodeModelKind::cross: return "cross";
  }
  return "";
}

namespace {

// The names of the read-out, short enough for two in its 22 characters.
std::string_view short_model_name(NodeModelKind kind) {
  switch (kind) {
    case NodeModelKind::open_end: return "open";
    case NodeModelKind::mitred_bend: return "mitre";
    default: return node_model_name(kind);
  }
}

}  // namespace

// Lists the ends in the order of the line's connections, with "-" for an end that has no model. An
// open end and an ideal node give "Ends: open, -"; two ideal ends give an empty string.
std::string line_end_models(const Net& line, const Board& board) {
  if (!discontinuity_models_on(board) || line.is_node) return {};
  std::string text;
  bool any = false;
  for (const Con* c = line.first_con; c != nullptr; c = c->next) {
    NodeModel model;
    // The node is the net on the other side of the mate. The null tests must come first, as an
    // unconnected end has no net to classify.
    const bool modelled = c->mate != nullptr && c->mate->owner != nullptr &&
                          node_model(*c->mate->owner, board, model);
    any = any || modelled;
    text += text.empty() ? "Ends: " : ", ";
    text += modelled ? short_model_name(model.kind) : std::string_view("-");
  }
  return any ? text : std::string();
}

void note_model_range(AnalysisState& analysis, const NodeModel& model, const NodeModelMatrix& m) {
  // Only the first node out of range is kept; while the note holds text, later ones change
  // nothing. The newline between name and place is where model_range_message splits it.
  if (!m.in_range && analysis.model_range_note.empty()) {
    char place[64];
    std::snprintf(place, sizeof place, "x %.2f y %.2f mm", model.node->x, model.node->y);
    analysis.model_range_note = std::string(node_model_name(model.kind)) + "\n" + place;
  }
}

void fill_node_models(AnalysisState& analysis, const Board& board, double f_hz) {
  for (const NodeModel& model : analysis.node_models) {
    const NodeModelMatrix m = node_model_matrix(model, board, f_hz);
    note_model_range(analysis, model, m);
    // Scaled as the ideal junction, so that no lossless loop is exactly singular.
    for (int q = 0; q < model.ports; ++q) {
      MatrixCell* cell = model.cons[static_cast<std::size_t>(q)]->column;
      // The cells of a column follow the order of the node's connection list, so r and cell must
      // advance together, also past cells that are skipped.
      for (const Con* r = model.node->first_con; r != nullptr && cell != nullptr;
           r = r->next, cell = cell->next) {
        // List order need not be port order, so the row is looked up: the position of r in cons is
        // the row, q the column, both counted from 0. A cell without a value has no storage and is
        // passed over.
        const auto at = std::find(model.cons.begin(), model.cons.begin() + model.ports, r);
        if (cell->value == nullptr || at == model.cons.begin() + model.ports) continue;
        const Cplx s = m.s.at(static_cast<int>(at - model.cons.begin()), q) * kJunction;
        *cell->value = {s.real(), s.imag()};
      }
    }
  }
}

std::vector<std::string> model_range_message(const AnalysisState& analysis) {
  const std::string& note = analysis.model_range_note;
  if (note.empty()) return {};
  const std::size_t cut = note.find('\n');
  // A note "tee\nx 1.00 y 2.50 mm" gives the lines "Outside model range:", "tee at node" and "x
  // 1.00 y 2.50 mm".
  return {"Outside model range:", note.substr(0, cut) + " at node",
          cut == std::string::npos ? std::string() : note.substr(cut + 1)};
}

}  // namespace mivo
