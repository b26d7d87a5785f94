// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a whole outside file into memory, safely: only a regular file, only
// up to a stated size, and a failing read reported as the system's reason
// rather than thrown.
#pragma once

#include <cstddef>
#include <string>

namespace mivo {

// The largest circuit or key-script file read: far above what 999 layout keys
// and 501 stored points take, far below what would strain the memory.
inline constexpr std::size_t kMaxCircuitFileBytes = std::size_t{8} << 20;

struct InputResult {
  bool ok = false;
  bool opened = false;     // the file was opened: a later failure is a read error
  int error_number = 0;    // errno of the step that failed (EISDIR for a folder or device)
  bool too_large = false;  // the file holds more than the limit
};

// Reads the file at path into text. A folder, device or pipe is refused, as
// is a file of more than limit bytes; text holds nothing on failure.
InputResult read_text_file(const std::string& path, std::string& text, std::size_t limit);

}  // namespace mivo
