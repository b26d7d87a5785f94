#include "parts/device_unit.h"

#include "board/board_params.h"
#include "windows/board_window.h"
#include "parts/parts_list.h"

namespace mivo {

bool take_device_unit(Program& program) {
  DeviceReaderState& reader = program.circuit.devices.reader;
  if (!reader.device_unit_found && !reader.fd_line_adopted) return true;
  reader.device_unit_found = false;
  reader.fd_line_adopted = false;
  parse_board_line(program.circuit.board, program.board_window, program.circuit.messages, kParamFd,
                   BoardParseMode::edit, program.circuit.board.board_line[kParamFd]);
  recompute_board(program);  // marks every part to be read again
  program.circuit.messages.message_code = 0;
  program.circuit.parts.parse_mode = true;
  PartsContext context = parts_context(program);
  const bool ok = parse_parts_list(context);
  // The second pass finds the board in the unit already.
  reader.device_unit_found = false;
  reader.fd_line_adopted = false;
  return ok;
}

}  // namespace mivo
