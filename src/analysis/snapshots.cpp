// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/snapshots.h"

#include <cstddef>

namespace mivo {

namespace {

bool take(AnalysisState& analysis, const LayoutState& layout, LayoutSnapshot& snap) {
  const LayoutStore& store = layout.store;
  const std::size_t bytes = store.nets.size() * sizeof(Net) + store.cons.size() * sizeof(Con);
  if (!free_memory_ok(analysis, bytes)) {
    analysis.memory_error = true;
    snap = LayoutSnapshot{};
    return false;
  }
  snap.net_count = store.nets.size();
  snap.con_count = store.cons.size();
  snap.nets = analysis.sweep_store.make_array<Net>(snap.net_count);
  snap.cons = analysis.sweep_store.make_array<Con>(snap.con_count);
  std::size_t k = 0;
  for (const Net& net : store.nets) snap.nets[k++] = net;
  k = 0;
  for (const Con& con : store.cons) snap.cons[k++] = con;
  snap.first_net = store.first_net;
  snap.last_net = store.last_net;
  snap.current_net = layout.current_net;
  snap.taken = true;
  return true;
}

void put_back(const LayoutSnapshot& snap, LayoutState& layout) {
  LayoutStore& store = layout.store;
  std::size_t k = 0;
  for (Net& net : store.nets) {
    if (k == snap.net_count) break;
    net = snap.nets[k++];
  }
  k = 0;
  for (Con& con : store.cons) {
    if (k == snap.con_count) break;
    con = snap.cons[k++];
  }
  store.first_net = snap.first_net;
  store.last_net = snap.last_net;
  layout.current_net = snap.current_net;
}

// A copy of a column list in the store, cell by cell and value by value.
MatrixCell* copy_column(Arena& store, const MatrixCell* column) {
  MatrixCell* head = nullptr;
  MatrixCell** tail = &head;
  for (const MatrixCell* c = column; c != nullptr; c = c->next) {
    MatrixCell* cell = new_cell(store, c->value != nullptr, c->value ? *c->value : Complex{});
    *tail = cell;
    tail = &cell->next;
  }
  return head;
}

}  // namespace

bool save_layout(AnalysisState& analysis, const LayoutState& layout) {
  return take(analysis, layout, analysis.saved_layout);
}

void restore_layout(AnalysisState& analysis, LayoutState& layout) {
  if (!analysis.saved_layout.taken) return;
  put_back(analysis.saved_layout, layout);
  analysis.saved_layout = LayoutSnapshot{};
  analysis.prepared = LayoutSnapshot{};
}

bool save_prepared(AnalysisState& analysis, const LayoutState& layout) {
  if (!take(analysis, layout, analysis.prepared)) return false;
  LayoutSnapshot& snap = analysis.prepared;
  for (std::size_t k = 0; k < snap.con_count; ++k) {
    snap.cons[k].column = copy_column(analysis.sweep_store, snap.cons[k].column);
  }
  return true;
}

void restore_prepared(AnalysisState& analysis, LayoutState& layout) {
  const LayoutSnapshot& snap = analysis.prepared;
  put_back(snap, layout);
  std::size_t k = 0;
  for (Con& con : layout.store.cons) {
    if (k == snap.con_count) break;
    con.column = copy_column(analysis.point_store, snap.cons[k++].column);
  }
}

}  // namespace mivo
