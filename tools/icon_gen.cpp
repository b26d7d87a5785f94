// SPDX-License-Identifier: GPL-3.0-or-later
// Draws Mivo's 48 x 48 menu icon in the program's own 16 colours and writes
// it as PNG: a Smith chart (rim, real axis, the unit-resistance circle and a
// unit-reactance arc) with a curve and its marker on a blue tile. The
// scalable icon (data/desktop/mivo.svg) draws the same picture.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "platform/png_writer.h"

namespace {

constexpr int kSize = 48;
constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
enum Colour : std::uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGrey = 7,
  kLightCyan = 11,
  kLightRed = 12,
  kYellow = 14,
  kWhite = 15
};

struct Picture {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kSize * kSize, kBlack);
  void set(int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < kSize && y >= 0 && y < kSize) pixels[y * kSize + x] = colour;
  }
};

// Pixels whose centre lies within half a pixel of the circle.
void ring(Picture& picture, double cx, double cy, double r, std::uint8_t colour, double within) {
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      // Only inside the chart's rim (radius 19 about the centre).
      if (std::abs(d - r) <= 0.55 && std::hypot(x + 0.5 - 24, y + 0.5 - 24) <= within) {
        picture.set(x, y, colour);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: icon_gen OUTPUT.png\n";
    return 2;
  }
  Picture picture;
  // The tile: blue with corners rounded to a radius of 6.
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double dx = std::max({6.0 - (x + 0.5), (x + 0.5) - 42.0, 0.0});
      const double dy = std::max({6.0 - (y + 0.5), (y + 0.5) - 42.0, 0.0});
      if (std::hypot(dx, dy) <= 6.0) picture.set(x, y, kBlue);
    }
  }
  const double c = 24.0, r = 19.0;
  ring(picture, c + r / 2, c, r / 2, kGrey, r);            // unit resistance
  ring(picture, c + r, c - r, r, kGrey, r);                // unit reactance, upper half
  ring(picture, c + r, c + r, r, kGrey, r);                // and lower half
  for (int x = 5; x < 43; ++x) picture.set(x, 23, kGrey);  // real axis
  ring(picture, c, c, r, kWhite, r + 1);                   // the rim
  // A curve from near the centre spiralling out, as a matched circuit's S11
  // does over a sweep.
  for (double t = 0.0; t <= 1.0; t += 0.002) {
    const double angle = 0.6 + 5.2 * t;
    const double radius = 2.0 + 14.0 * t;
    picture.set(static_cast<int>(c + radius * std::cos(angle)),
                static_cast<int>(c - radius * std::sin(angle)), kYellow);
  }
  // The marker at the curve's end.
  const double end_x = c + 16.0 * std::cos(5.8), end_y = c - 16.0 * std::sin(5.8);
  for (int y = -2; y <= 2; ++y) {
    for (int x = -2; x <= 2; ++x) {
      if (std::abs(x) == 2 || std::abs(y) == 2) {
        picture.set(static_cast<int>(end_x) + x, static_cast<int>(end_y) + y, kLightRed);
      }
    }
  }
  picture.set(static_cast<int>(c), static_cast<int>(c), kLightCyan);
  std::string error;
  if (!mivo::write_indexed_png(argv[1], picture.pixels, kSize, kSize, kPalette, error)) {
    std::cerr << "icon_gen: " << error << "\n";
    return 1;
  }
  return 0;
}
