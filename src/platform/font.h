// SPDX-License-Identifier: GPL-3.0-or-later
// The 8 x 16 code page 437 font (GNU Unifont glyphs, built into the binary).
#pragma once

#include <array>
#include <cstdint>

namespace mivo {

// kFont8x16[c][row]: bit 7 is the leftmost pixel of the row.
extern const std::array<std::array<std::uint8_t, 16>, 256> kFont8x16;

}  // namespace mivo
