// SPDX-License-Identifier: GPL-3.0-or-later
// The discontinuities of a microstrip layout: which model each node's
// branches make (open end, width step, bend, tee, cross) and its scattering
// matrix at a frequency, written over the node's ideal junction in the
// network the sweep reduces.
//
// A node is modelled only when every branch is an etched line (t or q) on
// its own side of the node: a board port, a ground, a lumped part, device,
// transformer, attenuator or coupled line at the node leaves it ideal (the
// part's pads are the user's to draw).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/discontinuities.h"
#include "board/board.h"
#include "layout/layout_model.h"

namespace mivo {

struct AnalysisState;

enum class NodeModelKind { open_end, width_step, square_bend, mitred_bend, tee, cross };

// A node whose branches make a discontinuity: its connections in the model's
// port order and the strip width of each (as the artwork draws it, mm).
//   open end: the one line; width step: the two lines; bend: the two arms;
//   tee: the collinear arms a, b, then the side arm; cross: the wider
//   collinear pair, then the other.
struct NodeModel {
  const Net* node = nullptr;
  NodeModelKind kind = NodeModelKind::open_end;
  int ports = 0;
  std::array<const Con*, 4> cons{};
  std::array<double, 4> widths{};
  // The widths differ where the model takes one (a bend, a cross pair): the
  // mean is used, and the model counts as outside its range.
  bool unequal_widths = false;
};

// The model the node's branches make; false when the node stays ideal
// (also two collinear lines of one width).
bool node_model(const Net& node, const Board& board, NodeModel& model);

// Every modelled node of the layout, in net order; none unless the board's
// dm is 1 and it is microstrip.
std::vector<NodeModel> find_node_models(const LayoutState& layout, const Board& board);

struct NodeModelMatrix {
  JunctionMatrix s;  // referred to zd at every port
  bool in_range = true;
};
NodeModelMatrix node_model_matrix(const NodeModel& model, const Board& board, double f_hz);

// Short name for the read-outs: "open end", "step", "bend", "mitred bend",
// "tee", "cross".
std::string_view node_model_name(NodeModelKind kind);

// The models at the two ends of a line instance, for its "=" read-out:
// "Ends: open end, tee"; empty when neither end is modelled.
std::string line_end_models(const Net& line, const Board& board);

// Writes each modelled node's matrix at f into its columns (after the part
// matrices, before the reduction) and notes the first node of the sweep
// that left its model's range in analysis.model_range_note.
void fill_node_models(AnalysisState& analysis, const Board& board, double f_hz);
// The note of fill_node_models for one model's matrix.
void note_model_range(AnalysisState& analysis, const NodeModel& model, const NodeModelMatrix& m);

// The message box for a sweep in which a node left its model's range; empty
// when none did.
std::vector<std::string> model_range_message(const AnalysisState& analysis);

}  // namespace mivo
