// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/line_editor.h"

#include <algorithm>

#include "platform/keys.h"

namespace mivo {

LineEditResult edit_line_text(std::string& text, int& index, int key, bool typed_accepted,
                              bool& insert_mode, const LineEditLimits& limits) {
  LineEditResult result;
  result.known = true;
  const int length = static_cast<int>(text.size());
  index = std::clamp(index, limits.first_editable, std::max(limits.first_editable, length));
  const auto at = [&index] { return static_cast<std::size_t>(index); };
  if (typed_accepted) {
    if (!insert_mode && index < length) text.erase(at(), 1);
    if (static_cast<int>(text.size()) < index) text.resize(at(), ' ');
    text.insert(at(), 1, static_cast<char>(key));
    if (static_cast<int>(text.size()) > limits.max_length) {
      text.pop_back();
      result.too_long = true;
    }
    index = std::min(index + 1, limits.max_length);
    result.changed = true;
    return result;
  }
  switch (key) {
    case key::kIns: insert_mode = !insert_mode; break;
    case key::kHome: index = std::min(limits.home_index, length); break;
    case key::kEnd: index = length; break;
    case key::kLeft: index = std::max(index - 1, limits.first_editable); break;
    case key::kRight: index = std::min(index + 1, length); break;
    case key::kBackspace:
      if (index > limits.first_editable) {
        --index;
        text.erase(at(), 1);
        result.changed = true;
      }
      break;
    case key::kDel:
      if (index < length) {
        text.erase(at(), 1);
        result.changed = true;
      }
      break;
    default: result.known = false; break;
  }
  return result;
}

}  // namespace mivo
