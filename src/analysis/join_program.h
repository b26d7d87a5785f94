// SPDX-License-Identifier: GPL-3.0-or-later
// The reduction of a sweep's network compiled once its join order is known:
// every value of the prepared network and every cell a join makes gets a
// slot in one array, and each join becomes a list of slot operations. A
// point replayed from it copies the prepared values, writes the part and
// node matrices into their slots and runs the joins as pure arithmetic: the
// same multiplies, adds and divides on the same operands in the same order
// as the joins on the column lists, so every result keeps its bits. The
// layout records are left as they are.
//
// The point store is moved on to where the column lists would have left it
// (marks taken at the first point replayed on the lists), so the memory
// tests fall where they fall on the lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/complex.h"
#include "analysis/stores.h"

namespace mivo {

struct AnalysisState;
struct Board;
struct LayoutState;
struct PartMatrix;
struct PartRecord;

struct JoinProgram {
  bool compiled = false;
  bool ready = false;  // compiled, and the marks of a whole point are taken
  // Slot 0 stands for every cell without a value: it reads as 0 and is
  // never written.
  std::vector<Complex> initial;  // the prepared network's values
  std::vector<Complex> values;   // the working values, prepared and made by joins
  struct PartFill {
    std::int32_t slot;
    std::int16_t row_terminal;
    std::int16_t column_terminal;
    const PartRecord* part;
    // The cell of a matrix of the size the part had when compiled (-1: a
    // terminal it lacks, read as 0); another size takes the terminals.
    std::int16_t compiled_size;
    std::int16_t cell;
  };
  std::vector<PartFill> part_fills;
  struct ModelFill {
    std::int32_t slot;
    std::int16_t model;  // index in analysis.node_models
    std::int16_t row;    // model port of the row
    std::int16_t column;
  };
  std::vector<ModelFill> model_fills;
  // The joins, one after another: their kinds and list lengths in code, the
  // values they read and write in operands.
  std::vector<std::int32_t> code;
  std::vector<Complex*> operands;
  std::size_t joins = 0;
  struct ResultFill {
    std::uint8_t i;
    std::uint8_t j;
    std::int32_t slot;
    Complex* value;
  };
  std::vector<ResultFill> results;  // in take_results' order
  // The point store after the column lists were restored, before each join's
  // memory test, after the joins and after the results were taken.
  std::vector<Arena::Mark> marks;
  // What the program was compiled from (see compile_join_program) and room
  // for the same of the network at hand.
  std::vector<std::uint64_t> source;
  std::vector<std::uint64_t> source_now;
  // The part matrices of the points replayed, one per part of the list, kept
  // from point to point so that the cells a part does not use are zeroed once.
  std::vector<PartMatrix> part_matrices;
  // The parts in use, taken at the first point: the points replayed ask for
  // their matrices without a pass over the whole list.
  std::vector<int> parts_in_use;
};

// Forgets the program (its storage is kept).
void discard_join_program(JoinProgram& program);

// Compiles the joins of analysis.join_order on the prepared network
// (analysis.prepared, whose records are layout's); the order must be the one
// a reduction of that network chose. A program compiled from the same
// network, port needs, node models and order is kept as it is (a sweep of an
// unchanged circuit after another), its marks to be taken again.
void compile_join_program(AnalysisState& analysis, const LayoutState& layout);

// True when the program was compiled from the network now prepared, with
// the same port needs, node models and join order.
bool join_program_matches(AnalysisState& analysis);

// True when a point can be replayed from the program.
bool join_program_ready(const AnalysisState& analysis);

// The prepared values with the part matrices built at the point (those of
// the parts in place) and the node models at f_hz in their slots.
void load_join_values(AnalysisState& analysis, const Board& board, double f_hz);

// The joins, each after its memory test, then the last test; false with
// memory_error set when the reserve ran out.
bool run_join_program(AnalysisState& analysis);

// The result table from the joined values, which stay until the next point,
// and the point store as take_results leaves it.
void take_program_results(AnalysisState& analysis);

}  // namespace mivo
