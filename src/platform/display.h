// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing surface: a 640 x 480 indexed framebuffer with the 16 palette
// registers, the character cells written on it, and the raster operations the
// windows need. All drawing lands here; present() hands it to the VideoOutput.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace mivo {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kColumns = 80;
inline constexpr int kGraphicsRows = 30;
inline constexpr int kTextRows = 25;

// A saved screen rectangle (get_image / put_image).
struct SavedImage {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

enum class TextJustify { left, centre, right };

class Display {
 public:
  explicit Display(VideoOutput& output);

  // --- modes -------------------------------------------------------------
  // The 80 x 25 text screen used before graphics (colours are text attributes).
  void enter_text_mode();
  // Opens the 640 x 480 16-colour screen; false with the library's error text.
  bool open_graphics(std::string& error);
  void close_graphics();
  bool graphics_mode() const { return graphics_; }
  int rows() const { return graphics_ ? kGraphicsRows : kTextRows; }

  // --- palette ------------------------------------------------------------
  // Sets register (0..15) to a 6-bit rgbRGB colour value.
  void set_palette(int reg, int value);
  int palette(int reg) const { return palette_[reg & 15]; }
  std::array<std::uint32_t, 16> palette_rgb() const;

  // --- cells (0-based column and row) -------------------------------------
  // Writes text into cells; in graphics mode colour is the glyph colour on
  // colour 0, in text mode a full attribute. Text past column 80 is cut.
  void write_cells(int column, int row, int colour, std::string_view text);
  void fill_cells(int colour, int left, int top, int right, int bottom);
  // Draws the text's glyphs by exclusive-or of their pixels with the colour.
  void xor_cells(int column, int row, int colour, std::string_view text);
  unsigned char cell_char(int column, int row) const;
  int cell_colour(int column, int row) const;
  int cursor_column() const { return cursor_column_; }
  int cursor_row() const { return cursor_row_; }

  // --- raster (pixel coordinates relative to the viewport) ----------------
  void set_colour(int colour) { colour_ = colour & 15; }
  int colour() const { return colour_; }
  void put_pixel(int x, int y, int colour);
  int get_pixel(int x, int y) const;
  void line(int x1, int y1, int x2, int y2);
  void rectangle(int left, int top, int right, int bottom);
  void circle(int x, int y, int radius);
  // Arc counter-clockwise from start to end (degrees, 0 = 3 o'clock).
  void arc(int x, int y, int start_angle, int end_angle, int radius);
  // Fills the rectangle with colour (solid fill style).
  void bar(int left, int top, int right, int bottom, int colour);
  // Outline through the points (x0, y0, x1, y1, ...), closed by the caller.
  void polygon(std::span<const int> points);
  void fill_polygon(std::span<const int> points, int colour);
  void set_viewport(int left, int top, int right, int bottom, bool clip);
  void reset_viewport() { set_viewport(0, 0, kScreenWidth - 1, kScreenHeight - 1, true); }
  // pattern: 16-bit user line style (0xFFFF solid).
  void set_line_style(std::uint16_t pattern) { line_pattern_ = pattern; }
  SavedImage get_image(int left, int top, int right, int bottom) const;
  void put_image(const SavedImage& image);
  // Graphic text in the current colour on a transparent background.
  void graphic_text(int x, int y, std::string_view text, TextJustify horizontal);

  // --- output -------------------------------------------------------------
  // Presents the frame if anything changed since the last present.
  void present();
  // The same, but at most once per display frame (16 ms).
  void present_if_due(std::uint64_t now_ms);
  // Something was drawn that present() has not shown yet.
  bool present_pending() const { return dirty_; }
  // The earliest time present_if_due shows a pending frame.
  std::uint64_t present_due_ms() const { return last_present_ms_ + kFrameMs; }
  static constexpr std::uint64_t kFrameMs = 16;
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // The character cells as UTF-8, one row a line, trailing blanks removed.
  std::string dump_cells() const;
  // Writes the screen as a PNG file; false with the reason on failure.
  bool write_png(const std::string& path, std::string& error) const;

 private:
  // A cleared screen in the mode with the power-on palette.
  void reset(bool graphics);
  void draw_glyph(int x, int y, unsigned char ch, int fg, int bg);
  // Cuts a line with an end far off the screen down to a square around it;
  // false when nothing of it is left. step is set to the pixels cut off.
  bool clip_far_line(int& x1, int& y1, int& x2, int& y2, int& step) const;
  void plot(int x, int y, int colour);  // viewport-relative, clipped
  void raw_pixel(int x, int y, int colour);

  VideoOutput& output_;
  std::vector<std::uint8_t> pixels_;
  std::array<int, 16> palette_{};
  std::array<unsigned char, kColumns * kGraphicsRows> cells_{};
  std::array<std::uint8_t, kColumns * kGraphicsRows> cell_colours_{};
  bool graphics_ = false;
  bool dirty_ = true;
  std::uint64_t last_present_ms_ = 0;
  int colour_ = 15;
  std::uint16_t line_pattern_ = 0xFFFF;
  int vp_left_ = 0, vp_top_ = 0, vp_right_ = kScreenWidth - 1, vp_bottom_ = kScreenHeight - 1;
  bool vp_clip_ = true;
  int cursor_column_ = 0, cursor_row_ = 0;
};

// The 24-bit colour of a 6-bit rgbRGB palette value.
std::uint32_t palette_value_rgb(int value);

}  // namespace mivo
