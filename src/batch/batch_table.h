// SPDX-License-Identifier: GPL-3.0-or-later
// mivo --analyse FILE --table gd,k,mu,nf: the figures of a swept circuit as
// a CSV table, one row a frequency.
#pragma once

#include <string>
#include <vector>

#include "analysis/port_sweep.h"
#include "batch/batch_options.h"
#include "circuit/circuit.h"

namespace mivo {

// Reads "gd,k,mu,nf" (any of them, in any order, each once); false with the
// error text for anything else.
bool parse_table_columns(const std::string& text, std::vector<TableColumn>& columns,
                         std::string& error);

// The plot key's S lines whose ports are both joined, as (i, j).
std::vector<std::pair<int, int>> plotted_pairs(const Circuit& circuit);

// The table of a sweep of every joined port (sweep_all_ports): a header
// "f_Hz" then per column its quantities (gd per plotted pair in seconds; K
// and |Delta|, mu and mu' of the two-port 1-2; NF in dB from port 1 to 2).
// Points the figures do not trust go to warnings. False with the message
// when the table cannot be made (a component sweep, ports 1 and 2 not joined
// for k, mu or nf, a failed noise sweep).
bool figures_table(Circuit& circuit, const BatchSweep& sweep,
                   const std::vector<TableColumn>& columns, std::string& text,
                   std::vector<std::string>& message, std::vector<std::string>& warnings);

// The table's name in an output folder: the circuit's name with .csv (.CSV
// when the name has capitals).
std::string table_output_name(const std::string& circuit_name);

}  // namespace mivo
