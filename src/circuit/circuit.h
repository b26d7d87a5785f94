// SPDX-License-Identifier: GPL-3.0-or-later
// A circuit as the model knows it: the board, the parts list with its device
// files and line models, the layout, the plot key and the results of the last
// sweep, with the messages its routines leave. Nothing here knows a screen;
// a batch run, a test or a second thread builds one of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/goals.h"
#include "analysis/plot_key.h"
#include "analysis/point_results.h"
#include "board/board.h"
#include "files/files_state.h"
#include "layout/layout_model.h"
#include "messages/message_state.h"
#include "parts/device_files.h"
#include "parts/line_models.h"
#include "parts/part_record.h"

namespace mivo {

struct Circuit {
  Circuit() = default;
  Circuit(const Circuit&) = delete;
  Circuit& operator=(const Circuit&) = delete;

  FilesState files;
  Board board;
  BoardEditState board_edit;  // the board lines as edited, and the last rejection
  PartsList parts;
  DeviceState devices;
  DeviceContext device_context{devices, files, board};
  ModelState models;
  LayoutState layout;
  PlotKey plot_key;
  std::vector<std::string> goal_lines;  // the goal section as typed, faulty lines too
  std::vector<Goal> goals;              // its sound lines: what the optimiser and the yield aim at
  PointResults results;
  AnalysisState analysis;
  std::string comment_line;  // the circuit's comment, up to 86 characters

  MessageState messages;
  ErrorState errors;

  int max_points = 501;
  bool plot_valid = false;

  // Ends the run on a broken net or connection list (codes 12 to 16); when it
  // is empty or returns, the analysis exits with the code.
  std::function<void(int code)> fatal;
};

// The goal section as typed, and the sound goals of it.
inline void set_goal_lines(Circuit& circuit, std::vector<std::string> lines) {
  std::vector<std::string> faults;
  circuit.goals = read_goal_lines(lines, faults);
  circuit.goal_lines = std::move(lines);
}

// Both ports of the goal's pair are joined in the layout.
inline bool goal_ports_joined(const Circuit& circuit, const Goal& goal) {
  const auto& ports = circuit.layout.store.ports;
  const auto joined = [&ports](int p) {
    return p >= 1 && static_cast<std::size_t>(p) < ports.size() &&
           ports[static_cast<std::size_t>(p)].joined;
  };
  return joined(goal.i) && joined(goal.j);
}

// A failure of a whole-circuit routine: its message lines, and false.
inline bool fail_with(std::vector<std::string>& message, std::vector<std::string> lines) {
  message = std::move(lines);
  return false;
}

// The parts reader's view of a circuit; in_parts_window tells the reader
// that the PARTS window is the current window.
inline PartsContext parts_context(Circuit& circuit, bool in_parts_window) {
  PartsContext context{circuit.parts,  circuit.board,  circuit.messages,
                       circuit.errors, circuit.models, in_parts_window};
  context.devices = &circuit.device_context;
  return context;
}

}  // namespace mivo
