// SPDX-License-Identifier: GPL-3.0-or-later
// What the artwork keeps between prints: the two label lines.
#pragma once

#include <array>
#include <string>

namespace mivo {

inline constexpr int kLabelLength = 42;

struct ArtworkState {
  std::array<std::string, 2> labels{};
};

}  // namespace mivo
