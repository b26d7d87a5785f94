// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/display.h"

#include <gtest/gtest.h>

#include "platform/headless.h"

namespace mivo {
namespace {

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(display.open_graphics(error));
  }
  // The 16 rows of a cell as bit patterns (bit 7 leftmost), glyph pixels set.
  std::array<int, 16> cell_bits(int column, int row, int colour) {
    std::array<int, 16> bits{};
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        if (display.get_pixel(column * 8 + x, row * 16 + y) == colour) bits[y] |= 0x80 >> x;
      }
    }
    return bits;
  }
  HeadlessVideo video;
  Display display{video};
};

TEST_F(DisplayTest, GlyphsOfEachKindArePixelExact) {
  // Reference shapes of the GNU Unifont glyphs: a letter, a box-drawing
  // character and the Ohm sign.
  struct Case {
    unsigned char ch;
    std::array<int, 16> rows;
  };
  const Case cases[] = {
      {'A', {0, 0, 0, 0, 0x18, 0x24, 0x24, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x42, 0, 0}},
      {205, {0, 0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0}},                          // ═
      {234, {0, 0, 0, 0, 0x3E, 0x41, 0x41, 0x41, 0x41, 0x41, 0x22, 0x14, 0x14, 0x77, 0, 0}},  // Ω
  };
  for (const Case& c : cases) {
    display.fill_cells(9, 3, 2, 3, 2);  // a coloured cell first: writing must paint it whole
    display.write_cells(3, 2, 14, std::string(1, static_cast<char>(c.ch)));
    EXPECT_EQ(cell_bits(3, 2, 14), c.rows) << int(c.ch);
    // Every other pixel of the cell is colour 0.
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int pixel = display.get_pixel(24 + x, 32 + y);
        EXPECT_TRUE(pixel == 14 || pixel == 0) << int(c.ch);
      }
    }
  }
}

TEST_F(DisplayTest, TextIsCutAtTheEdges) {
  display.write_cells(78, 29, 7, "abcdef");
  EXPECT_EQ(display.cell_char(78, 29), 'a');
  EXPECT_EQ(display.cell_char(79, 29), 'b');
  display.write_cells(0, 30, 7, "off screen");  // a row below the screen is ignored
  display.write_cells(0, 1000, 7, "far off");
  display.write_cells(-1, 0, 7, "x");
  EXPECT_EQ(display.cell_char(0, 0), ' ');
  display.write_cells(-2, 1, 7, "abcd");  // text from left of the screen shows its rest
  EXPECT_EQ(display.cell_char(0, 1), 'c');
  EXPECT_EQ(display.cell_char(1, 1), 'd');
  display.fill_cells(4, 70, 28, 200, 200);  // a rectangle past the corner is cut
  EXPECT_EQ(display.get_pixel(639, 479), 4);
  display.fill_cells(5, 100, 29, 120, 40);  // wholly right of the screen: nothing
  display.fill_cells(5, 10, 3, 5, 2);       // inside out: nothing
  EXPECT_EQ(display.get_pixel(639, 479), 4);
  EXPECT_EQ(display.get_pixel(40, 40), 0);
  EXPECT_EQ(display.cell_char(80, 30), ' ');
  EXPECT_EQ(display.cell_colour(-1, 31), 0);
}

TEST_F(DisplayTest, TextScreenHas25Rows) {
  display.enter_text_mode();
  display.write_cells(0, 25, 0x1E, "below");  // row 26 of a 25-row screen
  display.fill_cells(0x1E, 0, 0, 79, 29);
  EXPECT_EQ(display.rows(), 25);
  EXPECT_EQ(display.get_pixel(0, 25 * 16), 0);  // nothing drawn below the text screen
  EXPECT_EQ(display.get_pixel(0, 24 * 16), 1);  // the blue background of attribute 0x1E
}

TEST_F(DisplayTest, ShapesAtAndBeyondTheEdgesAreClipped) {
  display.set_colour(12);
  display.line(-50, -50, 700, 500);
  display.circle(0, 0, 30);
  display.rectangle(600, 400, 1000, 1000);
  display.bar(630, 470, 700, 520, 3);
  const int triangle[] = {-10, -10, 700, 240, 320, 600};
  display.fill_polygon(triangle, 5);
  EXPECT_EQ(display.get_pixel(639, 479), 3);
  EXPECT_EQ(display.get_pixel(300, 250), 5);
}

TEST_F(DisplayTest, FarOffCoordinatesAreCutNotWalked) {
  // Ends a billion pixels away must neither overflow nor take for ever.
  display.set_colour(9);
  display.line(-2000000000, 5, 2000000000, 5);
  EXPECT_EQ(display.get_pixel(0, 5), 9);
  EXPECT_EQ(display.get_pixel(639, 5), 9);
  display.bar(-2000000000, -2000000000, 2000000000, 20, 2);
  EXPECT_EQ(display.get_pixel(320, 20), 2);
  EXPECT_EQ(display.get_pixel(320, 21), 0);
  const int wide[] = {-2000000000, 100, 2000000000, 100, 0, 2000000000};
  display.fill_polygon(wide, 3);
  EXPECT_EQ(display.get_pixel(320, 300), 3);
  display.set_colour(6);
  display.circle(320, 240, 2000000000);  // far outside, nothing to see
  EXPECT_EQ(display.get_pixel(320, 240), 3);
}

TEST_F(DisplayTest, LineStyleKeepsItsPhaseWhenTheStartIsFarOff) {
  // A dashed line from x = -100000 (a multiple of 16 to the left) has the
  // same dashes on the screen as one from x = 0.
  display.set_line_style(0xF0F0);
  display.set_colour(15);
  display.line(0, 10, 639, 10);
  display.line(-100000, 11, 639, 11);
  for (int x = 0; x < 640; ++x) {
    EXPECT_EQ(display.get_pixel(x, 11), display.get_pixel(x, 10)) << x;
  }
}

TEST_F(DisplayTest, ViewportClipsAndOffsets) {
  display.set_viewport(100, 100, 199, 149, true);
  display.bar(-10, -10, 500, 500, 6);
  display.reset_viewport();
  EXPECT_EQ(display.get_pixel(100, 100), 6);
  EXPECT_EQ(display.get_pixel(199, 149), 6);
  EXPECT_EQ(display.get_pixel(99, 100), 0);
  EXPECT_EQ(display.get_pixel(200, 149), 0);
  EXPECT_EQ(display.get_pixel(150, 150), 0);
}

TEST_F(DisplayTest, LineStylePatternAndSavedImages) {
  display.set_line_style(0xF0F0);
  display.set_colour(15);
  display.line(0, 0, 15, 0);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(display.get_pixel(x, 0), (x / 4) % 2 == 0 ? 15 : 0) << x;
  const SavedImage image = display.get_image(0, 0, 15, 0);
  display.bar(0, 0, 15, 0, 0);
  display.put_image(image);
  EXPECT_EQ(display.get_pixel(0, 0), 15);
  EXPECT_EQ(display.get_pixel(4, 0), 0);
  SavedImage short_buffer = image;
  short_buffer.height = 50;  // says more rows than it holds: refused, not overrun
  display.bar(0, 0, 15, 0, 0);
  display.put_image(short_buffer);
  EXPECT_EQ(display.get_pixel(0, 0), 0);
}

TEST(Palette, SixBitValuesGiveTheEgaColours) {
  struct Case {
    int value;
    std::uint32_t rgb;
  };
  // rgbRGB: primary bits give 0xAA, secondary bits 0x55.
  const Case cases[] = {{0, 0x000000},  {1, 0x0000AA},  {20, 0xAA5500}, {63, 0xFFFFFF},
                        {38, 0xFFAA00}, {30, 0xAAFF55}, {56, 0x555555}};
  for (const Case& c : cases) EXPECT_EQ(palette_value_rgb(c.value), c.rgb) << c.value;
}

}  // namespace
}  // namespace mivo
