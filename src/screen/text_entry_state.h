// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace mivo {

// The entry box's buffer lives for the whole run.
struct TextEntryState {
  std::string buffer;  // at most 86 characters
  std::string preset;
  bool preset_mode = false;
  bool wildcards_allowed = false;
  bool entry_cancelled = false;
};

}  // namespace mivo
