// SPDX-License-Identifier: GPL-3.0-or-later
// Random device data through the device reader: a device file with a
// template, a Touchstone file (versions 1 and 2) or a circuit file. No input
// may crash, hang or read out of bounds; a read either succeeds with finite
// data of the right shape or fails with the message lines set.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "board/board.h"
#include "board/board_params.h"
#include "files/files_state.h"
#include "messages/message_state.h"
#include "parts/device_files.h"
#include "parts/line_models.h"
#include "parts/part_record.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

const char* const kExtensions[] = {"DEV", "s1p", "S2P", "s3p", "s4p", "ts", "MIV", "txt"};

}  // namespace

// Input: byte 0 picks the extension (bits 0-2), an indef part (bit 3) and a
// board unit in MHz (bit 4); the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  mivo::Board board;
  mivo::MessageState messages;
  mivo::ErrorState errors;
  mivo::set_board_defaults(board);
  mivo::compute_board_derived(board, messages, errors);
  if ((data[0] & 16) != 0) board.frequency_prefix = 'M';
  messages = {};
  errors = {};

  mivo::ModelState models;
  models.resolution = board.r;
  mivo::PartsList list;
  mivo::FilesState files;
  mivo::DeviceState devices;
  mivo::DeviceContext device_context{devices, files, board};
  mivo::PartsContext context{list, board, messages, errors, models, false};
  context.devices = &device_context;
  list.parts[0].text = "a d X";

  const bool indef = (data[0] & 8) != 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  const bool ok = mivo::read_device_stream(context, 0, indef, in, kExtensions[data[0] & 7]);

  require(ok == !errors.parse_error);
  for (const auto& line : messages.message_lines) require(line.size() <= 22);
  require(board.board_line[mivo::kParamFd].size() <= 17);
  require(devices.reader.device_unit.size() <= 3);
  if (!ok) {
    require(!messages.message_lines[0].empty() || !messages.message_lines[1].empty());
    return 0;
  }
  const mivo::PartRecord& part = list.parts[0];
  require(part.terminal_count >= 1 && part.terminal_count <= mivo::kMaxDeviceTerminals);
  require(part.device_matrices != nullptr && part.device_frequencies != nullptr);
  const std::size_t n = static_cast<std::size_t>(part.terminal_count);
  const std::size_t count = part.device_matrices->count();
  require(count >= 1 && part.device_matrices->values.size() == count * n * n);
  const auto& f = part.device_frequencies->values;
  require(f.empty() || f.size() == count);
  for (std::size_t k = 1; k < f.size(); ++k) require(f[k] > f[k - 1]);
  for (const auto& v : part.device_matrices->values) {
    require(std::isfinite(v.real()) && std::isfinite(v.imag()));
  }
  require(std::isfinite(part.length) && part.length > 0 && part.width == part.length);
  return 0;
}
