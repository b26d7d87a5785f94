// SPDX-License-Identifier: GPL-3.0-or-later
// Reduction of the laid-out network to the S-parameters between the board
// ports at one frequency. Every part instance is a multiport with its part's
// matrix, every node an ideal junction, every mated pair of connections a
// connection still to be made. The connections are made one at a time, the
// one giving the smallest merged network first, until only the board-port
// connections are left.
//
// The reduction rewires the layout's own records; a sweep runs it between
// save_layout and restore_layout.
#pragma once

#include "analysis/analysis_state.h"
#include "analysis/part_matrices.h"
#include "layout/layout_model.h"
#include "parts/part_record.h"

namespace mivo {

// Node elimination, then the column lists and node matrices with the null
// pattern of the port needs. False, with memory_error set, when the reserve
// runs out.
bool prepare_network(AnalysisState& analysis, LayoutState& layout);

// Has the matrices of all used parts built at the point; false when one
// failed (its message is in the message lines).
bool build_part_matrices(PartsContext& parts, const MatrixPoint& point);
// Has the matrices of all used parts built at the point and, unless that set
// parse_error, copies them into the columns of every instance. False when a
// part matrix failed (its message is in the message lines).
bool fill_parts(AnalysisState& analysis, LayoutState& layout, PartsContext& parts,
                const MatrixPoint& point);

// The internal connection whose join gives the smallest network, the first
// in list order among equals; null when none is left or memory is short.
Con* choose_connection(AnalysisState& analysis, const LayoutState& layout);
// Joins connection k of one net with its mate in another net.
void join_nets(AnalysisState& analysis, LayoutState& layout, Con& k);
// Joins connection k with its mate in the same net.
void join_within_net(AnalysisState& analysis, LayoutState& layout, Con& k);
// Joins until nothing is left to join or memory runs low. A network of the
// same shape as the last one reduced to the end (every point of a sweep
// after the first) is joined in the order recorded then, without choosing.
// While a compiled program waits for its marks, the replay takes them.
enum class ReductionKind { chosen, replayed, cut_short };
ReductionKind reduce_network(AnalysisState& analysis, LayoutState& layout);
// Copies the port-to-port elements that are left into the result table.
void take_results(AnalysisState& analysis, const LayoutState& layout);

// List operations; an inconsistency ends the program (codes 14, 15, 16).
// Removes and returns the k-th cell (1-based) of a column.
MatrixCell* get_s_and_remove(const AnalysisState& analysis, int k, MatrixCell*& column);
// Removes and returns the k-th connection (1-based) of a net's list.
Con* get_c_and_remove(const AnalysisState& analysis, int k, Net& net);
// The 1-based position of a connection in its net's list.
int get_kL_from_con(const AnalysisState& analysis, const Net& net, const Con& con);

}  // namespace mivo
