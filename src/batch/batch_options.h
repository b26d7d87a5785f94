// SPDX-License-Identifier: GPL-3.0-or-later
// What a batch analysis writes beyond the plain Touchstone file: the
// Touchstone version, pair format and digits, or a table of figures.
#pragma once

#include <string>
#include <vector>

#include "files/touchstone_writer.h"

namespace mivo {

// A batch sweep may be far finer than the PLOT window's.
inline constexpr int kBatchMaxPoints = 100001;

// The figures --table can write, in the order given.
enum class TableColumn { group_delay, rollett, edwards_sinsky, noise_figure };

struct BatchExport {
  TouchstoneOptions touchstone;    // --touchstone 1|2, --format MA|DB|RI, --digits N
  bool touchstone_given = false;   // one of those was on the command line
  std::vector<TableColumn> table;  // --table gd,k,mu,nf: a CSV in place of Touchstone
  bool noise = false;              // --noise: the two-port's noise parameters in the file
};

}  // namespace mivo
