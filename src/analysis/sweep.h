// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep driver: a plot request becomes a series of single-frequency
// analyses (frequency points, or values of one swept part value at fd). The
// results of every point are kept for the plot, the markers, the time-domain
// transform and the circuit file.
#pragma once

#include <string>

#include "analysis/analysis_state.h"
#include "analysis/plot_key.h"
#include "analysis/point_results.h"
#include "board/board.h"
#include "layout/layout_model.h"
#include "parts/part_record.h"

namespace mivo {

// ---------------------------------------------------------------------------
// The screen-free engine, shared by the PLOT window and the batch analysis.

// Curve selections and port needs from the four selection lines; the pair of
// a curve counts only when both its ports are joined. True when some curve
// is active.
bool select_curves(AnalysisState& analysis, const PlotKey& key, const LayoutState& layout);

// The frequency grid of pts points from fl to fu; false with a message in
// messages (and focus_entry set) when pts is not a number or out of range.
bool frequency_grid(AnalysisState& analysis, const PlotKey& key, int max_points,
                    MessageState& messages, ErrorState& errors);
// The time-domain grid for a ratio fd/df given as text (empty means 10).
bool time_domain_grid(AnalysisState& analysis, const PlotKey& key, const Board& board,
                      int max_points, const std::string& ratio_text, MessageState& messages,
                      ErrorState& errors);

// The frequency each point of the grid is analysed at: x0 + i dx, the last
// point of a frequency sweep exactly fu; fd at both entries of a component
// sweep.
void set_point_frequencies(AnalysisState& analysis, double fu, double fd, bool component_sweep,
                           bool time_domain);

// Writes the swept value for one point into its part.
void apply_swept_value(PartsList& list, const Board& board, double x);

enum class PointOutcome { analysed, part_failed, memory_short };

// Begins a sweep's storage: the layout copy. False (memory_error) when the
// copy does not fit; then nothing is to be restored.
bool begin_sweep(AnalysisState& analysis, LayoutState& layout);
// Point i at frequency f (fd units): prepares the network at i = 0 and
// restores it later, fills the part matrices, reduces and fills the result
// table. The point store stays until release_point.
PointOutcome analyse_point(AnalysisState& analysis, LayoutState& layout, PartsContext& parts, int i,
                           double f);
// The layout back exactly, the sweep store and point store discarded.
void end_sweep(AnalysisState& analysis, LayoutState& layout, PartsList& parts);

// Copies the result table into each active curve's cell i. x0, dx and fd
// decide the design cell; every cell is 0 and valid when the point failed.
void store_point_results(AnalysisState& analysis, PointResults& results, const PlotKey& key,
                         double fd, int i, bool point_failed);

}  // namespace mivo
