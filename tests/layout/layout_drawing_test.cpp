// SPDX-License-Identifier: GPL-3.0-or-later
// What the LAYOUT window draws for the model, on a headless screen: board
// mapping, part shapes and colours, ground symbols and port paths.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "board/board_params.h"
#include "circuit/board_update.h"
#include "frame/window_table.h"
#include "platform/headless.h"
#include "windows/board_window.h"
#include "windows/layout_rebuild.h"
#include "windows/layout_window.h"
#include "windows/program.h"

namespace mivo::test {

namespace {

namespace lk = layout_key;

class LayoutDrawing : public ::testing::Test {
 protected:
  LayoutDrawing() : platform(make_headless_platform({})), program(platform) {
    program.screen.windows = make_window_table(program);
    std::string error;
    program.screen.display.open_graphics(error);
    program.screen.graphics_active = true;
    program.screen.current_window = kLayoutWindow;
    set_board_defaults(program.circuit.board);
    recompute_board(program.circuit);
    program.circuit.messages = MessageState{};
    for (int i = 0; i < kPartCount; ++i) {
      program.circuit.parts.parts[static_cast<std::size_t>(i)].text =
          std::string{part_label(i), ' '};
    }
    erase_circuit(program);
  }

  PartRecord& set_part(int index, char type, double length, double width, int terminals = 2,
                       double offset = 0) {
    PartRecord& p = program.circuit.parts.parts[static_cast<std::size_t>(index)];
    p.text = std::string{part_label(index), ' ', type};
    p.type_letter = type;
    p.length = length;
    p.width = width;
    p.terminal_count = static_cast<std::int16_t>(terminals);
    p.line_offset = offset;
    p.valid = true;
    return p;
  }

  void keys(std::initializer_list<int> codes) {
    LayoutContext context = make_layout_context(program);
    for (const int code : codes) apply_layout_key(context, code);
    redraw_layout(program);
  }

  int at(int x, int y) const { return program.screen.display.get_pixel(x, y); }
  int count(int left, int top, int right, int bottom, int colour) const {
    int n = 0;
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) n += at(x, y) == colour ? 1 : 0;
    }
    return n;
  }
  // The board square's pixels of one colour.
  std::set<std::pair<int, int>> board_pixels(int colour) const {
    std::set<std::pair<int, int>> pixels;
    for (int y = 12; y <= 212; ++y) {
      for (int x = 203; x <= 403; ++x) {
        if (at(x, y) == colour) pixels.insert({x, y});
      }
    }
    return pixels;
  }

  Platform platform;
  Program program;
};

TEST_F(LayoutDrawing, BoardMapsOntoTheSquareFromPixel203And12) {
  set_part(0, 't', 50, 2);  // from the centre to the right edge
  keys({lk::kRight});
  // Ports 1 and 2 (y = 12.5 mm) at pixel rows 37, the left port at x = 203.
  EXPECT_EQ(at(201, 37), 6);
  EXPECT_EQ(at(200, 37), 0);
  EXPECT_EQ(at(406, 37), 6);
  EXPECT_EQ(at(407, 37), 0);
  // The line from (50, 49) to (100, 51): pixels 303..403 x 110..114.
  EXPECT_EQ(at(310, 110), 6);
  EXPECT_EQ(at(403, 114), 6);
  EXPECT_NE(at(310, 108), 6);
  EXPECT_NE(at(404, 112), 6);
  // Its letter in colour 12 over a black outline at the centre (353, 112).
  EXPECT_GT(count(346, 104, 360, 120, 12), 0);
  EXPECT_GT(count(346, 104, 360, 120, 0), 0);
}

TEST_F(LayoutDrawing, PartDrawnLeftCoversWhatItCoversDrawnRight) {
  set_part(0, 't', 10, 3);
  set_part(1, 't', 20, 3);
  keys({lk::kRight});
  const auto right = board_pixels(6);
  erase_circuit(program);
  keys({'b', lk::kShiftRight, 'a', lk::kLeft});  // a half step of 10 mm, then left
  EXPECT_EQ(board_pixels(6), right);
  EXPECT_FALSE(right.empty());
}

TEST_F(LayoutDrawing, NarrowLumpedPartShowsThePathWidth) {
  set_part(0, 'l', 10, 0.1);  // rounds to no height
  keys({lk::kRight});
  const int h = program.circuit.board.half_width_layout_y;
  ASSERT_GT(h, 0);
  EXPECT_EQ(at(305, 112 - h), 9);
  EXPECT_EQ(at(305, 112 + h), 9);
  EXPECT_EQ(at(303, 112), 9);
  EXPECT_EQ(at(305, 112), 0);  // an outline only
}

TEST_F(LayoutDrawing, GroundSymbolAndPortPath) {
  set_part(0, 't', 10, 2);
  keys({lk::kRight, '='});
  // Three lines of 9, 5 and 3 pixels below the node at (323, 112).
  EXPECT_EQ(count(319, 112, 327, 112, 14), 9);
  EXPECT_EQ(count(321, 114, 325, 114, 14), 5);
  EXPECT_EQ(count(322, 116, 324, 116, 14), 3);
  keys({'+'});
  EXPECT_EQ(count(319, 112, 327, 116, 14), 0);
  // Port 2 joined to the node far below it: an L-shaped path outline in
  // colour 7 and the port in colour 12.
  keys({'2'});
  EXPECT_EQ(at(405, 37), 12);
  EXPECT_GT(count(316, 30, 330, 110, 7), 0);
  EXPECT_GT(count(330, 30, 400, 45, 7), 0);
}

TEST_F(LayoutDrawing, ClineDeviceAndTransformerShapes) {
  set_part(2, 'c', 20, 2, 4, 4);
  keys({'c', lk::kRight});
  // Two filled strips 4 mm apart (pixel rows 110..114 and 118..122), the
  // gap marked by a black line midway between their centre lines.
  EXPECT_EQ(at(310, 112), 6);
  EXPECT_EQ(at(310, 120), 6);
  EXPECT_EQ(at(310, 116), 0);
  EXPECT_GT(count(303, 104, 343, 128, 12), 0);

  erase_circuit(program);
  set_part(3, 'i', 30, 8, 3);
  keys({'d', lk::kDown});
  // A triangle: base 16 pixels wide at the start, apex 60 pixels below.
  EXPECT_EQ(at(295, 112), 9);
  EXPECT_EQ(at(311, 112), 9);
  EXPECT_EQ(at(299, 142), 9);
  // Terminal dots: 12 at the base and apex, 14 at the middle (ground) one.
  EXPECT_EQ(at(303, 142), 14);
  EXPECT_EQ(at(303, 172), 12);

  erase_circuit(program);
  set_part(5, 'x', 20, 8);
  keys({'f', lk::kRight});
  EXPECT_EQ(at(303, 104), 9);  // the wide end at terminal 1
  EXPECT_EQ(at(343, 110), 9);  // half as wide at terminal 2
  EXPECT_NE(at(343, 104), 9);
  EXPECT_GT(count(315, 104, 331, 120, 12), 0);  // its letter midway
}

}  // namespace

}  // namespace mivo::test
