// SPDX-License-Identifier: GPL-3.0-or-later
#include "circuit/board_update.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "board/board_params.h"
#include "parts/device_files.h"
#include "parts/parts_list.h"
#include "parts/values.h"

namespace mivo {

namespace {

constexpr std::size_t kKeyTextLength = 8;

// x as a plot key text: plain decimals (the key reads no exponent), as many
// as the 8 characters hold, trailing zeros dropped. Empty when even the
// integer part does not fit.
std::string key_number_text(double x) {
  for (int decimals = 6; decimals >= 0; --decimals) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, x);
    std::string text = buffer;
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    if (text.size() <= kKeyTextLength) return text;
  }
  return {};
}

// The plot key's frequency limits, numbers in the board's old unit, given
// in its new one: the same frequencies. A limit that cannot be read or
// written in 8 characters is left as it was.
void convert_key_frequencies(PlotKey& key, double scale) {
  for (const int entry : {kEntryFl, kEntryFu}) {
    std::string& text = key.text[static_cast<std::size_t>(entry)];
    std::string number = text;
    for (char& c : number) {
      if (c == ',') c = '.';
    }
    double value = 0;
    int fail_position = 0;
    if (!convert_decimal(number, false, value, fail_position)) continue;
    const std::string converted = key_number_text(value * scale);
    if (!converted.empty()) text = converted;
  }
  key.fl *= scale;
  key.fu *= scale;
  if (key.fu > key.fl) key.x_scale = 370 / (key.fu - key.fl);
}

}  // namespace

void recompute_board(Circuit& circuit) {
  compute_board_derived(circuit.board, circuit.messages, circuit.errors, [&circuit] {
    for (PartRecord& part : circuit.parts.parts) part.changed = true;
  });
}

bool take_device_unit(Circuit& circuit, bool in_parts_window) {
  DeviceReaderState& reader = circuit.devices.reader;
  if (!reader.device_unit_found && !reader.fd_line_adopted) return true;
  // A component sweep's limits are values of the part, not frequencies.
  const double scale = adopted_unit_scale(reader, circuit.board);
  if (scale != 0 && scale != 1 && !circuit.parts.sweep_active) {
    convert_key_frequencies(circuit.plot_key, scale);
  }
  reader.device_unit_found = false;
  reader.fd_line_adopted = false;
  parse_board_line(circuit.board, circuit.board_edit, circuit.messages, kParamFd,
                   BoardParseMode::edit, circuit.board.board_line[kParamFd]);
  recompute_board(circuit);  // marks every part to be read again
  circuit.messages.message_code = 0;
  circuit.parts.parse_mode = true;
  PartsContext context = parts_context(circuit, in_parts_window);
  const bool ok = parse_parts_list(context);
  // The second pass finds the board in the unit already.
  reader.device_unit_found = false;
  reader.fd_line_adopted = false;
  return ok;
}

}  // namespace mivo
