// SPDX-License-Identifier: GPL-3.0-or-later
// Scattering matrices of the built-in part types at one analysis frequency,
// normalised to the board's reference impedance zd. Sij is the wave leaving
// terminal i for a unit wave entering terminal j.
#pragma once

#include <vector>

#include "analysis/analysis_state.h"
#include "parts/part_record.h"

namespace mivo {

// The analysis frequency of one point: f in units of the board's fd prefix.
struct MatrixPoint {
  double f = 0;
  double rho = 0;          // f / fd
  double f_hz = 0;         // f in hertz, for the line models
  Arena* store = nullptr;  // where the matrices go (the point store)
  // The sweep: point index and the frequencies of all its points, for the
  // device matrices; a component sweep uses the second entry throughout.
  int index = 0;
  bool component_sweep = false;
  const AnalysisState* analysis = nullptr;
  // Where the matrices go instead, by the part's place in the list from
  // first_part (the store still takes their bytes); null: in the store.
  PartMatrix* kept = nullptr;
  const PartRecord* first_part = nullptr;
  // The parts whose matrices are built (those in use); null: the pass over
  // the list finds them.
  const std::vector<int>* parts_in_use = nullptr;
};

MatrixPoint matrix_point(const Board& board, double f, Arena& store);

// sinh and cosh of gamma l = alpha l + j beta l and 1/D, with
// D = 2 z cosh(gamma l) + (z^2 + 1) sinh(gamma l). alpha l is capped at 100.
struct LineCore {
  Complex sinh_gl;
  Complex cosh_gl;
  Complex inv_d;
};
LineCore line_core(double alpha_l, double beta_l, double z);

// Each writes the part's s_matrix (allocated in point.store when it has none
// there yet).
void line_matrix(PartsContext& context, PartRecord& part, const MatrixPoint& point);
void cline_matrix(PartsContext& context, PartRecord& part, const MatrixPoint& point);
void lumped_matrix(PartRecord& part, const MatrixPoint& point);
void xformer_matrix(PartRecord& part, const MatrixPoint& point);
void attenuator_matrix(PartRecord& part, const MatrixPoint& point);

// A device or indef part: the matrix of the point, interpolated from the
// device data (built for every point of the sweep at its first point). False
// with coded message 32 when the point lies outside the data.
bool device_matrix(PartsContext& context, PartRecord& part, const MatrixPoint& point);

// The matrix builder of the part's type letter. False (with parse_error and a
// message) for a type whose matrix cannot be computed.
bool build_part_matrix(PartsContext& context, int part, const MatrixPoint& point);

}  // namespace mivo
