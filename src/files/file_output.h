// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a whole file so that neither a failure nor a kill at any instant
// leaves it half-written or missing: the text goes to a temporary file in the
// target's folder, which is renamed over the target once every byte is on
// the disc.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace mivo {

// The write(2) the output uses; tests put in one that fails.
using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);

struct OutputResult {
  bool ok = false;
  int error_number = 0;  // errno of the step that failed
};

// Writes text as the new content of target. When backup_path is not empty
// and the target exists, the old target is kept under backup_path (an
// existing file of that name is replaced), as a second name for it or, where
// the file system has no hard links, a copy. On failure the target keeps its
// old content and no temporary file is left behind; a failure while the
// text is written (a full disc) also leaves any old backup as it was.
// Temporary files ".mivo-save-<pid>-*" of saves whose process was killed are
// removed from the target's folder first.
OutputResult replace_file(const std::string& target, std::string_view text,
                          const std::string& backup_path, WriteCall write_call = nullptr);

}  // namespace mivo
