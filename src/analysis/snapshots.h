// SPDX-License-Identifier: GPL-3.0-or-later
// Copies of the layout taken by a sweep. The analysis rewires the layout's
// own net and connection records while it reduces the network; these copies
// put every record, the list heads and the current net back exactly.
#pragma once

#include "analysis/analysis_state.h"
#include "layout/layout_model.h"

namespace mivo {

// Copies every net and connection of the layout into the sweep store. False
// (with memory_error set and nothing taken) when the copy does not fit.
bool save_layout(AnalysisState& analysis, const LayoutState& layout);
// Puts the saved records back; nothing happens when no copy was taken.
void restore_layout(AnalysisState& analysis, LayoutState& layout);

// Copies the prepared network, its column lists with their cells and values
// included, into the sweep store.
bool save_prepared(AnalysisState& analysis, const LayoutState& layout);
// Makes the layout records the prepared network again, with fresh copies of
// the column lists in the point store.
void restore_prepared(AnalysisState& analysis, LayoutState& layout);

}  // namespace mivo
