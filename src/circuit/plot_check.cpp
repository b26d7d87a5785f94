// SPDX-License-Identifier: GPL-3.0-or-later
#include "circuit/plot_check.h"

#include <optional>

#include "parts/values.h"

namespace mivo {

bool check_plot_parameters(Circuit& circuit, const std::array<std::string, 10>& line_texts,
                           int& failed_entry, const std::function<void(int)>& taken) {
  circuit.errors.parse_error = false;
  circuit.messages.message_code = 0;
  failed_entry = -1;
  const bool swept = circuit.parts.sweep_active;
  const auto fail = [&](int code, int entry) {
    circuit.messages.message_code = code;
    circuit.errors.parse_error = true;
    failed_entry = entry;
    return false;
  };
  const auto read = [&](int entry) -> std::optional<double> {
    const std::size_t at = static_cast<std::size_t>(entry);
    const PlainNumber number =
        read_plain_number(line_texts[at], entry, circuit.messages, circuit.errors);
    if (!number.ok) {
      failed_entry = entry;
      return std::nullopt;
    }
    circuit.plot_key.text[at] = number.display_text;
    if (taken) taken(entry);
    return number.value;
  };
  const std::optional<double> du = read(kEntryDu);
  if (!du) return false;
  const std::optional<double> dl = read(kEntryDl);
  if (!dl) return false;
  if (*dl >= *du) return fail(kPlotDbOrder, kEntryDl);
  const std::optional<double> fl = read(kEntryFl);
  if (!fl) return false;
  if (*fl < 0 && !swept) return fail(kPlotNegativeFrequency, kEntryFl);
  const std::optional<double> fu = read(kEntryFu);
  if (!fu) return false;
  if (*fu < 0 && !swept) return fail(kPlotNegativeFrequency, kEntryFu);
  if (*fl >= *fu) return fail(kPlotXOrder, kEntryFu);
  const std::optional<double> sr = read(kEntrySr);
  if (!sr || *sr <= 0) {
    circuit.messages.message_lines = {};
    return fail(kSmithRadius, kEntrySr);
  }
  PlotKey& key = circuit.plot_key;
  key.du = *du;
  key.dl = *dl;
  key.fl = *fl;
  key.fu = *fu;
  key.sr = *sr;
  key.x_scale = 370 / (key.fu - key.fl);
  key.db_scale = 215 / (key.du - key.dl);
  key.db_tolerance = (key.du - key.dl) / 100;
  return true;
}

bool check_plot_key(Circuit& circuit) {
  std::array<std::string, 10> line_texts;
  for (int entry = 0; entry < 10; ++entry) {
    line_texts[static_cast<std::size_t>(entry)] =
        plot_line_text(entry, circuit.plot_key.text[static_cast<std::size_t>(entry)]);
  }
  int failed_entry = -1;
  return check_plot_parameters(circuit, line_texts, failed_entry);
}

}  // namespace mivo
