// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/display.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "platform/cp437.h"
#include "platform/font.h"
#include "platform/png_writer.h"

namespace mivo {

namespace {

// Power-on EGA/VGA palette registers.
constexpr std::array<int, 16> kDefaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                 56, 57, 58, 59, 60, 61, 62, 63};

// Lines are walked pixel by pixel only inside this square around the screen.
constexpr int kFar = 8192;

// Each 8-pixel glyph row as eight bytes of 0xFF (glyph pixel) or 0x00, so
// that a row is painted with one masked 8-byte store.
constexpr std::array<std::uint64_t, 256> kRowMasks = [] {
  std::array<std::uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    std::array<std::uint8_t, 8> bytes{};
    for (int col = 0; col < 8; ++col) bytes[col] = (bits & (0x80 >> col)) != 0 ? 0xFF : 0x00;
    masks[bits] = std::bit_cast<std::uint64_t>(bytes);
  }
  return masks;
}();

}  // namespace

bool Display::clip_far_line(int& x1, int& y1, int& x2, int& y2, int& step) const {
  auto near = [](int v) { return v >= -kFar && v <= kFar; };
  if (near(x1) && near(y1) && near(x2) && near(y2)) return true;
  // Liang-Barsky against the square; step counts the pixels cut off the
  // start, so that the line style keeps its phase.
  const double dx = static_cast<double>(x2) - x1;
  const double dy = static_cast<double>(y2) - y1;
  double t0 = 0.0;
  double t1 = 1.0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 + static_cast<double>(kFar), kFar - static_cast<double>(x1),
                       y1 + static_cast<double>(kFar), kFar - static_cast<double>(y1)};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  const double length = std::max(std::abs(dx), std::abs(dy));
  step = static_cast<int>(std::fmod(std::round(t0 * length), 16.0));
  const double sx = x1;
  const double sy = y1;
  x1 = static_cast<int>(std::lround(sx + t0 * dx));
  y1 = static_cast<int>(std::lround(sy + t0 * dy));
  x2 = static_cast<int>(std::lround(sx + t1 * dx));
  y2 = static_cast<int>(std::lround(sy + t1 * dy));
  return true;
}

std::uint32_t palette_value_rgb(int value) {
  // Bits 0-2 are the primary blue, green, red (2/3 intensity); bits 3-5 the
  // secondary ones (1/3 intensity).
  auto channel = [value](int primary_bit, int secondary_bit) -> std::uint32_t {
    return ((value >> primary_bit) & 1) * 0xAA + ((value >> secondary_bit) & 1) * 0x55;
  };
  return (channel(2, 5) << 16) | (channel(1, 4) << 8) | channel(0, 3);
}

Display::Display(VideoOutput& output)
    : output_(output), pixels_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0) {
  palette_ = kDefaultPalette;
  cells_.fill(' ');
}

void Display::reset(bool graphics) {
  graphics_ = graphics;
  palette_ = kDefaultPalette;
  reset_viewport();
  std::fill(pixels_.begin(), pixels_.end(), 0);
  cells_.fill(' ');
  cell_colours_.fill(graphics ? 0 : 7);
  line_pattern_ = 0xFFFF;
  dirty_ = true;
}

void Display::enter_text_mode() { reset(false); }

bool Display::open_graphics(std::string& /*error*/) {
  reset(true);
  return true;
}

void Display::close_graphics() { enter_text_mode(); }

void Display::set_palette(int reg, int value) {
  palette_[reg & 15] = value & 63;
  dirty_ = true;
}

std::array<std::uint32_t, 16> Display::palette_rgb() const {
  std::array<std::uint32_t, 16> rgb{};
  for (int i = 0; i < 16; ++i) rgb[i] = palette_value_rgb(palette_[i]);
  return rgb;
}

// --- cells ---------------------------------------------------------------

void Display::draw_glyph(int x, int y, unsigned char ch, int fg, int bg) {
  const auto& glyph = kFont8x16[ch];
  const std::uint64_t fg8 = 0x0101010101010101ULL * static_cast<std::uint8_t>(fg);
  const std::uint64_t bg8 = 0x0101010101010101ULL * static_cast<std::uint8_t>(bg);
  for (int row = 0; row < 16; ++row) {
    std::uint8_t* out = &pixels_[static_cast<std::size_t>(y + row) * kScreenWidth + x];
    const std::uint64_t mask = kRowMasks[glyph[row]];
    const std::uint64_t value = (fg8 & mask) | (bg8 & ~mask);
    std::memcpy(out, &value, sizeof value);
  }
}

void Display::write_cells(int column, int row, int colour, std::string_view text) {
  if (row < 0 || row >= rows()) return;
  if (column < 0) {
    // Text that starts left of the screen shows from column 0 on.
    if (static_cast<std::size_t>(-static_cast<long>(column)) >= text.size()) return;
    text.remove_prefix(static_cast<std::size_t>(-static_cast<long>(column)));
    column = 0;
  }
  const int fg = colour & 15;
  const int bg = graphics_ ? 0 : (colour >> 4) & 7;
  for (unsigned char ch : text) {
    if (column >= kColumns) break;
    cells_[row * kColumns + column] = ch;
    cell_colours_[row * kColumns + column] = static_cast<std::uint8_t>(colour);
    draw_glyph(column * 8, row * 16, ch, fg, bg);
    ++column;
  }
  cursor_column_ = std::min(column, kColumns - 1);
  cursor_row_ = row;
  dirty_ = true;
}

void Display::xor_cells(int column, int row, int colour, std::string_view text) {
  if (row < 0 || row >= rows() || column < 0) return;
  for (unsigned char ch : text) {
    if (column >= kColumns) break;
    cells_[row * kColumns + column] = ch;
    cell_colours_[row * kColumns + column] = static_cast<std::uint8_t>(colour);
    const auto& glyph = kFont8x16[ch];
    for (int y = 0; y < 16; ++y) {
      std::uint8_t* out =
          &pixels_[static_cast<std::size_t>(row * 16 + y) * kScreenWidth + column * 8];
      for (int x = 0; x < 8; ++x) {
        if (glyph[y] & (0x80 >> x)) out[x] = static_cast<std::uint8_t>((out[x] ^ colour) & 15);
      }
    }
    ++column;
  }
  dirty_ = true;
}

void Display::fill_cells(int colour, int left, int top, int right, int bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, kColumns - 1);
  bottom = std::min(bottom, rows() - 1);
  if (left > right || top > bottom) return;  // nothing of it on the screen
  const int fill = graphics_ ? colour & 15 : (colour >> 4) & 7;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      cells_[r * kColumns + c] = ' ';
      cell_colours_[r * kColumns + c] = static_cast<std::uint8_t>(colour);
    }
    for (int y = r * 16; y < r * 16 + 16; ++y) {
      std::fill_n(&pixels_[static_cast<std::size_t>(y) * kScreenWidth + left * 8],
                  (right - left + 1) * 8, static_cast<std::uint8_t>(fill));
    }
  }
  dirty_ = true;
}

unsigned char Display::cell_char(int column, int row) const {
  if (column < 0 || column >= kColumns || row < 0 || row >= kGraphicsRows) return ' ';
  return cells_[row * kColumns + column];
}

int Display::cell_colour(int column, int row) const {
  if (column < 0 || column >= kColumns || row < 0 || row >= kGraphicsRows) return 0;
  return cell_colours_[row * kColumns + column];
}

// --- raster ----------------------------------------------------------------

void Display::raw_pixel(int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
  pixels_[static_cast<std::size_t>(y) * kScreenWidth + x] = static_cast<std::uint8_t>(colour & 15);
  dirty_ = true;
}

void Display::plot(int x, int y, int colour) {
  const int sx = x + vp_left_;
  const int sy = y + vp_top_;
  if (vp_clip_ && (sx < vp_left_ || sx > vp_right_ || sy < vp_top_ || sy > vp_bottom_)) return;
  raw_pixel(sx, sy, colour);
}

void Display::put_pixel(int x, int y, int colour) { plot(x, y, colour); }

int Display::get_pixel(int x, int y) const {
  const int sx = x + vp_left_;
  const int sy = y + vp_top_;
  if (sx < 0 || sy < 0 || sx >= kScreenWidth || sy >= kScreenHeight) return 0;
  return pixels_[static_cast<std::size_t>(sy) * kScreenWidth + sx];
}

void Display::line(int x1, int y1, int x2, int y2) {
  int step = 0;
  if (!clip_far_line(x1, y1, x2, y2, step)) return;
  // Bresenham; the 16-bit pattern runs on along the line from its first pixel.
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    if (line_pattern_ & (0x8000 >> (step & 15))) plot(x1, y1, colour_);
    ++step;
    if (x1 == x2 && y1 == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

void Display::rectangle(int left, int top, int right, int bottom) {
  line(left, top, right, top);
  line(right, top, right, bottom);
  line(right, bottom, left, bottom);
  line(left, bottom, left, top);
}

void Display::circle(int x, int y, int radius) { arc(x, y, 0, 360, radius); }

void Display::arc(int x, int y, int start_angle, int end_angle, int radius) {
  if (radius < 0) return;
  if (end_angle < start_angle) end_angle += 360;
  // Enough steps that neighbouring points touch, within a bound that keeps
  // a huge radius from running for ever.
  const double wanted =
      std::floor(2 * std::numbers::pi * radius * (end_angle - start_angle) / 360.0) * 2;
  const int steps = static_cast<int>(std::clamp(wanted, 8.0, 1048576.0));
  for (int i = 0; i <= steps; ++i) {
    const double a = (start_angle + (end_angle - start_angle) * static_cast<double>(i) / steps) *
                     std::numbers::pi / 180.0;
    const double px = std::round(x + radius * std::cos(a));
    const double py = std::round(y - radius * std::sin(a));
    if (std::abs(px) > kFar || std::abs(py) > kFar) continue;  // far off the screen
    plot(static_cast<int>(px), static_cast<int>(py), colour_);
  }
}

void Display::bar(int left, int top, int right, int bottom, int colour) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Only the part on the screen is visited, however far the corners lie.
  left = std::max(left, -vp_left_);
  right = std::min(right, kScreenWidth - 1 - vp_left_);
  top = std::max(top, -vp_top_);
  bottom = std::min(bottom, kScreenHeight - 1 - vp_top_);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) plot(x, y, colour);
  }
}

void Display::polygon(std::span<const int> points) {
  for (std::size_t i = 2; i + 1 < points.size(); i += 2) {
    line(points[i - 2], points[i - 1], points[i], points[i + 1]);
  }
}

void Display::fill_polygon(std::span<const int> points, int colour) {
  const std::size_t n = points.size() / 2;
  if (n < 3) return;
  int y_min = points[1], y_max = points[1];
  for (std::size_t i = 0; i < n; ++i) {
    y_min = std::min(y_min, points[2 * i + 1]);
    y_max = std::max(y_max, points[2 * i + 1]);
  }
  // Rows and spans are limited to the screen; the crossings are worked out
  // in 64 bits so that far-off corners cannot overflow.
  y_min = std::max(y_min, -vp_top_);
  y_max = std::min(y_max, kScreenHeight - 1 - vp_top_);
  const std::int64_t x_low = -vp_left_;
  const std::int64_t x_high = kScreenWidth - 1 - vp_left_;
  std::vector<std::int64_t> xs;
  for (int y = y_min; y <= y_max; ++y) {
    xs.clear();
    for (std::size_t i = 0; i < n; ++i) {
      const std::int64_t x0 = points[2 * i], y0 = points[2 * i + 1];
      const std::int64_t x1 = points[2 * ((i + 1) % n)], y1 = points[2 * ((i + 1) % n) + 1];
      if ((y0 <= y && y < y1) || (y1 <= y && y < y0)) {
        xs.push_back(x0 + (y - y0) * (x1 - x0) / (y1 - y0));
      }
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
      const std::int64_t from = std::max(xs[i], x_low);
      const std::int64_t to = std::min(xs[i + 1], x_high);
      for (std::int64_t x = from; x <= to; ++x) plot(static_cast<int>(x), y, colour);
    }
  }
  const int saved = colour_;
  colour_ = colour;
  polygon(points);
  line(points[2 * (n - 1)], points[2 * (n - 1) + 1], points[0], points[1]);
  colour_ = saved;
}

void Display::set_viewport(int left, int top, int right, int bottom, bool clip) {
  vp_left_ = std::clamp(left, 0, kScreenWidth - 1);
  vp_top_ = std::clamp(top, 0, kScreenHeight - 1);
  vp_right_ = std::clamp(right, vp_left_, kScreenWidth - 1);
  vp_bottom_ = std::clamp(bottom, vp_top_, kScreenHeight - 1);
  vp_clip_ = clip;
}

SavedImage Display::get_image(int left, int top, int right, int bottom) const {
  SavedImage image;
  image.left = std::clamp(left + vp_left_, 0, kScreenWidth - 1);
  image.top = std::clamp(top + vp_top_, 0, kScreenHeight - 1);
  image.width = std::clamp(right + vp_left_, image.left, kScreenWidth - 1) - image.left + 1;
  image.height = std::clamp(bottom + vp_top_, image.top, kScreenHeight - 1) - image.top + 1;
  image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const auto* row = &pixels_[static_cast<std::size_t>(image.top + y) * kScreenWidth + image.left];
    image.pixels.insert(image.pixels.end(), row, row + image.width);
  }
  return image;
}

void Display::put_image(const SavedImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<std::size_t>(image.width) * image.height) {
    return;  // not a buffer that get_image filled
  }
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      raw_pixel(image.left + x, image.top + y,
                image.pixels[static_cast<std::size_t>(y) * image.width + x]);
    }
  }
}

void Display::graphic_text(int x, int y, std::string_view text, TextJustify horizontal) {
  const int width = static_cast<int>(text.size()) * 8;
  if (horizontal == TextJustify::centre) x -= width / 2;
  if (horizontal == TextJustify::right) x -= width;
  for (unsigned char ch : text) {
    const auto& glyph = kFont8x16[ch];
    for (int row = 0; row < 16; ++row) {
      for (int col = 0; col < 8; ++col) {
        if (glyph[row] & (0x80 >> col)) plot(x + col, y + row, colour_);
      }
    }
    x += 8;
  }
}

// --- output ----------------------------------------------------------------

void Display::present() {
  if (!dirty_) return;
  output_.present(pixels_, kScreenWidth, kScreenHeight, palette_rgb());
  dirty_ = false;
}

void Display::present_if_due(std::uint64_t now_ms) {
  if (!dirty_ || now_ms < last_present_ms_ + kFrameMs) return;
  last_present_ms_ = now_ms;
  present();
}

std::string Display::dump_cells() const {
  std::string out;
  for (int r = 0; r < rows(); ++r) {
    std::string row(reinterpret_cast<const char*>(&cells_[r * kColumns]), kColumns);
    row.erase(row.find_last_not_of(' ') + 1);
    out += cp437_to_utf8(row);
    out += '\n';
  }
  return out;
}

bool Display::write_png(const std::string& path, std::string& error) const {
  return write_indexed_png(path, pixels_, kScreenWidth, kScreenHeight, palette_rgb(), error);
}

}  // namespace mivo
