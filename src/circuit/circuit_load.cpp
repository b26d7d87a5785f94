// SPDX-License-Identifier: GPL-3.0-or-later
#include "circuit/circuit_load.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "board/board_params.h"
#include "circuit/board_update.h"
#include "files/file_input.h"
#include "files/paths.h"
#include "parts/line_synthesis.h"
#include "parts/parts_list.h"
#include "parts/values.h"

namespace mivo {

LayoutContext make_layout_context(Circuit& circuit, bool extra_parts_mode) {
  LayoutContext context{circuit.layout,
                        circuit.parts,
                        circuit.board,
                        circuit.messages,
                        circuit.files.circuit_changed,
                        false,
                        false,
                        {}};
  context.extra_parts_mode = extra_parts_mode;
  context.fatal = circuit.fatal;
  return context;
}

void take_circuit_contents(Circuit& circuit, CircuitContents& contents) {
  circuit.comment_line = contents.comment_line;
  circuit.board = contents.board;
  set_resolution_texts(circuit.messages, circuit.board.r);
  recompute_board(circuit);

  circuit.plot_key = contents.plot_key;
  circuit.goal_lines = std::move(contents.goal_lines);
  circuit.goals = std::move(contents.goals);
  if (contents.parts_read) {
    for (int k = 0; k < kPartCount; ++k) {
      PartRecord& part = circuit.parts.parts[static_cast<std::size_t>(k)];
      part.text = contents.part_texts[static_cast<std::size_t>(k)];
      part.changed = true;
      part.valid = false;
      part.swept = false;
    }
  }
  circuit.results = std::move(contents.results);
  const std::size_t cells = static_cast<std::size_t>(circuit.max_points) + 1;
  for (auto& line : circuit.results.lines) {
    if (line.size() < cells) line.resize(cells);
  }
  circuit.plot_valid = contents.plot_valid;
  if (contents.circuit_read) {
    circuit.layout.keystroke_list = std::move(contents.keystrokes);
    circuit.parts.replay_pending = true;
  }
  circuit.layout.too_many_parts = false;
  circuit.analysis.memory_error = false;  // both refuse analysis until a file is read
}

std::vector<std::string> take_message(Circuit& circuit) {
  MessageState& messages = circuit.messages;
  if (messages.message_code != 0) load_coded_message(messages, circuit.errors.error_type_letter);
  std::vector<std::string> lines;
  for (std::string& line : messages.message_lines) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos) {
      const std::size_t last = line.find_last_not_of(' ');
      lines.push_back(line.substr(first, last - first + 1));
    }
    line.clear();
  }
  if (lines.empty()) lines.push_back("Error in the circuit");
  return lines;
}

bool read_circuit_file(const Circuit& circuit, const std::string& path, ReadCircuitFile& file,
                       std::vector<std::string>& message) {
  std::error_code error;
  std::string found = resolve_existing_path(path);
  // A name without an extension is a .MIV file, as on the command line.
  if (!std::filesystem::exists(found, error) && std::filesystem::path(path).extension().empty()) {
    const bool lower = path.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
    found = resolve_existing_path(path + (lower ? ".miv" : ".MIV"));
  }
  // The window's words, with the system's reason for a script's log.
  const auto status = std::filesystem::status(found, error);
  if (error || !std::filesystem::exists(status)) {
    return fail_with(message, {"File not found", path, "cannot open: " + error.message()});
  }
  std::string text;
  const InputResult read = read_text_file(found, text, kMaxCircuitFileBytes);
  if (!read.ok) {
    if (read.too_large) {
      return fail_with(message,
                       {"File too large", path,
                        "more than " + std::to_string(kMaxCircuitFileBytes >> 20) + " MB"});
    }
    if (read.error_number == EISDIR || read.error_number == EINVAL) {
      return fail_with(message, {"File not found", path, "cannot open: not a regular file"});
    }
    if (!read.opened) {
      return fail_with(message, {"File not found", path,
                                 std::string("cannot open: ") + std::strerror(read.error_number)});
    }
    return fail_with(message, {"Disc read error", path, std::strerror(read.error_number)});
  }

  file.found = found;
  CircuitContents& contents = file.contents;
  contents = CircuitContents{};
  set_board_defaults(contents.board);
  contents.plot_key = circuit.plot_key;
  const ReadOutcome outcome = parse_circuit_text(text, circuit.max_points, contents);
  if (outcome == ReadOutcome::faulty_board) {
    return fail_with(message, {file_name_part(found), "has a faulty line", "in its board section"});
  }
  if (outcome != ReadOutcome::read || !contents.board_read) {
    return fail_with(message, {"Improper Mivo file", file_name_part(found)});
  }
  for (int i = kParamO; i <= kParamM; ++i) {
    if (!contents.board.unit_ok[static_cast<std::size_t>(i)]) {
      return fail_with(message, {".MIV has bad unit", "in board line " + std::to_string(i)});
    }
  }
  return true;
}

namespace {

// The circuit's file is the one found, and device files are looked for beside it.
void name_circuit_file(Circuit& circuit, const std::string& found) {
  std::error_code error;
  FilesState& files = circuit.files;
  files.current_file = found;
  files.current_name = file_name_part(found);
  const std::filesystem::path folder = std::filesystem::absolute(found, error).parent_path();
  files.data_path = folder.string();
  files.program_dir = files.data_path;
  files.no_file_argument = false;
}

}  // namespace

bool take_circuit_file(Circuit& circuit, ReadCircuitFile file, std::vector<std::string>& message) {
  name_circuit_file(circuit, file.found);
  CircuitContents& contents = file.contents;
  const bool long_parts_list = contents.long_parts_list;
  take_circuit_contents(circuit, contents);
  const MessageState& messages = circuit.messages;
  if (!messages.message_lines[0].empty() || !messages.message_lines[1].empty() ||
      messages.message_code != 0) {
    message = take_message(circuit);
    return false;
  }
  if (!check_board_lines(circuit.board, circuit.board_edit, circuit.messages)) {
    message = take_message(circuit);
    return false;
  }

  circuit.parts.parse_mode = true;
  clear_sweep(circuit.parts);
  circuit.messages.message_code = 0;
  circuit.messages.message_lines = {};
  PartsContext parts = parts_context(circuit, false);
  if (!parse_parts_list(parts) || !take_device_unit(circuit, false)) {
    message = take_message(circuit);
    return false;
  }

  // The layout is rebuilt as the LAYOUT window replays it, without drawing;
  // a file whose parts list reaches past i lays out parts j to r as well.
  LayoutContext layout = make_layout_context(circuit, long_parts_list);
  if (replay_silently(layout) != ReplayStep::finished) {
    message = take_message(circuit);
    return false;
  }
  circuit.layout.interactive = true;
  circuit.parts.replay_pending = false;
  return true;
}

bool load_circuit(Circuit& circuit, const std::string& path, std::vector<std::string>& message) {
  ReadCircuitFile file;
  if (read_circuit_file(circuit, path, file, message)) {
    return take_circuit_file(circuit, std::move(file), message);
  }
  // A file that was read but is not a circuit file is still the circuit's file.
  if (!file.found.empty()) name_circuit_file(circuit, file.found);
  return false;
}

}  // namespace mivo
