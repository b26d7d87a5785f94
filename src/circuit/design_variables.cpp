// SPDX-License-Identifier: GPL-3.0-or-later
#include "circuit/design_variables.h"

#include "circuit/board_update.h"
#include "circuit/circuit_load.h"
#include "parts/parts_list.h"
#include "platform/cp437.h"

namespace mivo {

namespace {

std::string line_of(const PartRecord& part) { return part.text.substr(0, kPartTextLength); }

// A file whose parts list reaches past i lays out parts j to r as well.
bool long_parts_list(const Circuit& circuit) {
  for (int k = 9; k < kPartCount; ++k) {
    if (circuit.parts.parts[static_cast<std::size_t>(k)].text.size() > 2) return true;
  }
  return false;
}

}  // namespace

bool list_design_variables(const Circuit& circuit, std::vector<DesignVariable>& variables,
                           std::vector<std::string>& message) {
  variables.clear();
  for (int k = 0; k < kPartCount; ++k) {
    const PartRecord& part = circuit.parts.parts[static_cast<std::size_t>(k)];
    const MarkScan scan = scan_design_marks(line_of(part), type_letter(part));
    if (!scan.ok()) {
      return fail_with(message,
                       {std::string("Part ") + part_label(k), scan.error[0], scan.error[1]});
    }
    for (std::size_t m = 0; m < scan.marks.size(); ++m) {
      variables.push_back({k, static_cast<int>(m), scan.marks[m]});
    }
  }
  return true;
}

std::string design_value_text(const DesignVariable& variable) {
  return design_number_text(variable.mark.number, 6, "") + variable.mark.unit_text;
}

bool set_design_values(Circuit& circuit, const std::vector<DesignVariable>& variables,
                       const std::vector<double>& numbers, int significant,
                       std::vector<std::string>& message) {
  for (std::size_t v = 0; v < variables.size() && v < numbers.size(); ++v) {
    PartRecord& part = circuit.parts.parts[static_cast<std::size_t>(variables[v].part)];
    // An earlier variable of the same line may have moved this one's number.
    const std::string line = line_of(part);
    const MarkScan scan = scan_design_marks(line, type_letter(part));
    const std::size_t index = static_cast<std::size_t>(variables[v].mark_index);
    if (!scan.ok() || index >= scan.marks.size()) {
      return fail_with(message,
                       {std::string("Part ") + part_label(variables[v].part), "lost its variable"});
    }
    std::string text =
        with_design_number(line, scan.marks[index], numbers[v], significant, kPartTextLength);
    if (text.empty()) {
      return fail_with(
          message, {std::string("Part ") + part_label(variables[v].part), "value does not fit"});
    }
    if (text != part.text) {
      part.text = std::move(text);
      part.changed = true;
    }
  }
  circuit.parts.parse_mode = true;
  clear_sweep(circuit.parts);
  circuit.messages.message_code = 0;
  circuit.messages.message_lines = {};
  circuit.plot_valid = false;
  PartsContext parts = parts_context(circuit, false);
  if (!parse_parts_list(parts) || !take_device_unit(circuit, false)) {
    message = take_message(circuit);
    return false;
  }
  if (circuit.parts.replay_pending) {
    LayoutContext layout = make_layout_context(circuit, long_parts_list(circuit));
    const ReplayStep step = replay_silently(layout);
    circuit.layout.interactive = true;
    circuit.parts.replay_pending = false;
    if (step != ReplayStep::finished) {
      message = take_message(circuit);
      return false;
    }
  }
  return true;
}

bool design_ready(const Circuit& circuit, std::vector<DesignVariable>& variables, bool goals_needed,
                  std::vector<std::string>& message) {
  if (!list_design_variables(circuit, variables, message)) return false;
  if (variables.empty()) return fail_with(message, {"No design variables", "(a value with ~)", ""});
  if (goals_needed && circuit.goals.empty()) {
    return fail_with(message, {"No goals", "(a \\g section)", ""});
  }
  return true;
}

}  // namespace mivo
