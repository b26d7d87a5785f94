// SPDX-License-Identifier: GPL-3.0-or-later
// The design variables of a whole circuit: listing them from the part texts
// and setting their values, after which the parts are read again and the
// layout is rebuilt, as a typed edit would.
#pragma once

#include <string>
#include <vector>

#include "circuit/circuit.h"
#include "parts/design_variables.h"

namespace mivo {

struct DesignVariable {
  int part = 0;        // index 0..17
  int mark_index = 0;  // which "~" of the part's line
  DesignMark mark;     // as found when listed
};

// Every design variable in part order; false with the message lines of the
// first mark that cannot stand.
bool list_design_variables(const Circuit& circuit, std::vector<DesignVariable>& variables,
                           std::vector<std::string>& message);

// The variable's value text as the read-outs show it: number and unit.
std::string design_value_text(const DesignVariable& variable);

// Writes numbers[k] (in the value's own prefix and unit) into variable k's
// part line with up to `significant` digits, then reads the changed parts
// and rebuilds the layout. False with the message lines when a value does
// not fit the line or the circuit no longer reads.
bool set_design_values(Circuit& circuit, const std::vector<DesignVariable>& variables,
                       const std::vector<double>& numbers, int significant,
                       std::vector<std::string>& message);

// The circuit's design variables, which must be there, and its goals when
// goals_needed; false with the message lines of what is missing.
bool design_ready(const Circuit& circuit, std::vector<DesignVariable>& variables, bool goals_needed,
                  std::vector<std::string>& message);

}  // namespace mivo
