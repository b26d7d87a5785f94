// SPDX-License-Identifier: GPL-3.0-or-later
// The plot key: the ten entries of the PLOT window as their file texts, and
// the values derived from them by check_plot_parameters.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace mivo {

// Entry numbers as in the circuit file's key section, from 0.
enum PlotEntry {
  kEntryDu = 0,
  kEntryDl,
  kEntryFl,
  kEntryFu,
  kEntryPts,
  kEntrySr,
  kEntryS1,
  kEntryS2,
  kEntryS3,
  kEntryS4,
};

struct PlotKey {
  // Each entry's value text (at most 8 characters), "S" plus the two port
  // digits for a selection line.
  std::array<std::string, 10> text{"0", "-50", "0", "2", "51", "1", "S11", "S", "S", "S"};
  std::array<bool, 4> selection_active{};  // switched on for plotting

  double du = 0;
  double dl = -50;
  double fl = 0;
  double fu = 2;
  double sr = 1;
  int pts = 51;
  double x_scale = 0;
  double db_scale = 0;
  double db_tolerance = 0;
};

// The text before an entry's value on its line ("Points ", "Smith radius ",
// "S" of a selection line, nothing for the dB and frequency limits), and how
// many value characters the line holds.
std::string_view plot_entry_lead(int entry);
int plot_entry_value_length(int entry);

bool is_selection_line(int entry);

// The line text of an entry built from its plot key value text: the lead and
// the value cut to the line; a selection keeps its "S" and two digits, and
// anything else read from a file is dropped.
std::string plot_line_text(int entry, const std::string& value_text);

}  // namespace mivo
