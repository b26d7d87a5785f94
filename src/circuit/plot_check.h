// SPDX-License-Identifier: GPL-3.0-or-later
// The check of the plot key's six values before a sweep: each read as a
// plain number, the limits in order, and the scales derived from them.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "circuit/circuit.h"

namespace mivo {

// Reads du, dl, fl, fu and sr from the line texts of the entries (as
// plot_line_text builds them, or as the PLOT window's lines hold them while
// edited). Each value read is written back into the plot key's text in its
// cleaned form, and taken(entry) is told. The values go into the plot key
// only when all are sound, so that what is on screen keeps the scales it was
// drawn with. On failure the message (coded or in the lines) is pending,
// parse_error is set and failed_entry names the entry to correct.
bool check_plot_parameters(Circuit& circuit, const std::array<std::string, 10>& line_texts,
                           int& failed_entry, const std::function<void(int)>& taken = {});

// The same check on the plot key's own texts.
bool check_plot_key(Circuit& circuit);

}  // namespace mivo
