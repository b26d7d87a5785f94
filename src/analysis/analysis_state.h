// SPDX-License-Identifier: GPL-3.0-or-later
// The state of the analysis: its stores, the snapshots a sweep takes, the
// port needs of the plotted S-parameters, the result table of the current
// point and the sweep grid.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/complex.h"
#include "analysis/join_program.h"
#include "analysis/node_models.h"
#include "analysis/stores.h"

namespace mivo {

struct Net;
struct Con;

// One element of a column list; a null value is zero and never needed.
struct MatrixCell {
  Complex* value = nullptr;
  MatrixCell* next = nullptr;
};

// A new cell, with a complex record of its own when with_value (taken in
// the same allocation: one store request per element).
struct CellWithValue {
  MatrixCell cell;
  Complex value;
};
inline MatrixCell* new_cell(Arena& store, bool with_value, Complex v = {}) {
  if (!with_value) return store.make<MatrixCell>();
  CellWithValue* both = store.make<CellWithValue>();
  both->value = v;
  both->cell.value = &both->value;
  return &both->cell;
}

// A part's scattering matrix at the current point, in column order
// (S11, S21, ..., Sn1, S12, ...): element (j - 1) * n + i - 1 is Sij.
inline constexpr int kMaxTerminals = 9;  // an indef part of an 8-port file
struct PartMatrix {
  int n = 0;
  std::array<Complex, kMaxTerminals * kMaxTerminals> s{};
  Complex& at(int i, int j) { return s[static_cast<std::size_t>((j - 1) * n + i - 1)]; }
  const Complex& at(int i, int j) const { return s[static_cast<std::size_t>((j - 1) * n + i - 1)]; }
};

// Magnitude of ideal junctions, opens and shorts: not 1, so that no lossless
// reflection loop is exactly singular.
inline constexpr double kJunction = 0.999999999999999;

// Which board ports the plotted S-parameters need: measured[p] when p is the
// first subscript of an active Sij, driven[p] when it is the second.
struct PortNeeds {
  std::array<bool, 5> measured{};
  std::array<bool, 5> driven{};
};

// Sij between board ports at the current point, [i][j] for ports 1..4; null
// means not computed and reads as 0.
using ResultTable = std::array<std::array<Complex*, 5>, 5>;

// Values of every layout record at one moment, held by position in the
// layout's record store, with the list heads.
struct LayoutSnapshot {
  Net* nets = nullptr;
  std::size_t net_count = 0;
  Con* cons = nullptr;
  std::size_t con_count = 0;
  Net* first_net = nullptr;
  Net* last_net = nullptr;
  Net* current_net = nullptr;
  bool taken = false;
};

// One curve of the sweep: the ports of its Sij.
struct CurveSelection {
  int i = 0;
  int j = 0;
  bool active = false;
  bool pair_stored = false;
};

// Called on a broken list: must not return (the sweep installs the exit
// handler); without a handler the process ends with the code.
using FatalHandler = void (*)(void* context, int code);

struct AnalysisState {
  StorageBudget budget;
  Arena sweep_store{budget};
  Arena point_store{budget};

  LayoutSnapshot saved_layout;  // taken by save_layout
  LayoutSnapshot prepared;      // taken by save_prepared, columns included

  PortNeeds needs;
  ResultTable result_table{};
  std::array<CurveSelection, 4> curves{};

  // The frequency analysed at every point of the sweep (fd at both entries
  // of a component sweep): what the device matrices are built for.
  std::vector<double> point_frequencies;
  bool component_sweep = false;
  bool time_domain = false;  // the grid is the multiples of df

  // The grid: points x0 + i dx for i = 0 .. intervals.
  double x0 = 0;
  double dx = 0;
  int intervals = 0;
  int point = 0;
  double frequency = 0;  // analysed frequency of the current point, fd units
  std::uint32_t start_tick = 0;

  // The joins of the last reduction that ran to its end and the shape of the
  // network it began with, for the next point to replay (see reduce_network).
  std::vector<std::uintptr_t> join_shape;
  std::vector<Con*> join_order;
  // Those joins compiled for the later points of the sweep.
  JoinProgram join_program;

  // The discontinuity models of the sweep's nodes (found at its first point;
  // none with dm 0) and the first of them that left its range, as
  // "kind\nplace", empty when none did.
  std::vector<NodeModel> node_models;
  std::string model_range_note;

  bool memory_error = false;  // stays set until the next circuit file is read
  int focus_entry = -1;       // plot-key entry a failed set-up asks the window to make current

  FatalHandler fatal = nullptr;
  void* fatal_context = nullptr;
};

// Ends the program with a list-inconsistency code (12 to 16).
[[noreturn]] void network_fatal(const AnalysisState& analysis, int code);

// mark_point / release_point: begin and discard the point store.
inline void mark_point(AnalysisState& analysis) { analysis.point_store.reset(); }
inline void release_point(AnalysisState& analysis) { analysis.point_store.reset(); }

// The plain reserve test, or extra bytes on top of it.
inline bool free_memory_ok(const AnalysisState& analysis, std::size_t extra = 0) {
  return free_memory_ok(analysis.budget, extra);
}

}  // namespace mivo
