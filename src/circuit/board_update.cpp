#include "circuit/board_update.h"

#include "board/board_params.h"
#include "parts/parts_list.h"

namespace mivo {

void recompute_board(Circuit& circuit) {
  compute_board_derived(circuit.board, circuit.messages, circuit.errors, [&circuit] {
    for (PartRecord& part : circuit.parts.parts) part.changed = true;
  });
}

bool take_device_unit(Circuit& circuit, bool in_parts_window) {
  DeviceReaderState& reader = circuit.devices.reader;
  if (!reader.device_unit_found && !reader.fd_line_adopted) return true;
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
