// SPDX-License-Identifier: GPL-3.0-or-later
// Writes an indexed 8-bit image with its 16-colour palette as a PNG file.
// libpng is loaded on the first call, so that runs without a screenshot never
// map it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace mivo {

// False with a reason when libpng cannot be loaded or the file not written.
bool write_indexed_png(const std::string& path, std::span<const std::uint8_t> pixels, int width,
                       int height, std::span<const std::uint32_t, 16> palette, std::string& error);

}  // namespace mivo
