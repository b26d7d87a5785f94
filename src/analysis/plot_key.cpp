// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/plot_key.h"

namespace mivo {

namespace {

constexpr int kValueLength[10] = {5, 5, 7, 7, 5, 4, 2, 2, 2, 2};

}  // namespace

std::string_view plot_entry_lead(int entry) {
  if (is_selection_line(entry)) return "S";
  return entry == kEntryPts ? "Points " : entry == kEntrySr ? "Smith radius " : "";
}

int plot_entry_value_length(int entry) { return kValueLength[entry]; }

bool is_selection_line(int entry) { return entry >= kEntryS1 && entry <= kEntryS4; }

std::string plot_line_text(int entry, const std::string& value_text) {
  std::string value = value_text;
  if (is_selection_line(entry)) {
    value = value.size() >= 1 && (value[0] == 'S' || value[0] == 's') ? value.substr(1) : "";
  }
  return std::string(plot_entry_lead(entry)) +
         value.substr(0, static_cast<std::size_t>(plot_entry_value_length(entry)));
}

}  // namespace mivo
