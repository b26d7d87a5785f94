// SPDX-License-Identifier: GPL-3.0-or-later
// The HP-GL artwork file: paper sizes, the transform onto the paper and the
// exact text of small circuits.
#include "artwork/hpgl_artwork.h"

#include <gtest/gtest.h>

#include <string>

#include "layout_builder.h"

namespace mivo {
namespace {

using test::LayoutBuilder;

TEST(HpglArtwork, PaperIsChosenByTheFirstTwoCharacters) {
  struct Case {
    const char* answer;
    int width, height;
  };
  const Case cases[] = {
      {"A4", 11040, 7721},  {"a3", 16158, 11040}, {"B", 16640, 10365},
      {"bx", 16640, 10365}, {"A5", 10365, 7962},  {"", 10365, 7962},
      {"C", 10365, 7962},   {"A", 10365, 7962},   {" A4", 10365, 7962},
  };
  for (const Case& c : cases) {
    const Paper paper = select_paper(c.answer);
    EXPECT_EQ(paper.width, c.width) << c.answer;
    EXPECT_EQ(paper.height, c.height) << c.answer;
  }
}

TEST(HpglArtwork, BoardMustFitThePaper) {
  // p = 2, s = 110: 8800 plotter units.
  Board board;
  board.p = 2;
  board.s = 110;
  EXPECT_EQ(hpgl_board_units(board), 8800);
  EXPECT_TRUE(board_fits_paper(board, select_paper("B")));
  EXPECT_TRUE(board_fits_paper(board, select_paper("A3")));
  EXPECT_FALSE(board_fits_paper(board, select_paper("A")));
  EXPECT_FALSE(board_fits_paper(board, select_paper("A4")));
  EXPECT_TRUE(board_fits_any_paper(board));
  // A3's short side, 11040 units, is the largest square any paper takes.
  board.p = 11040.0 / 40 / 110;
  EXPECT_TRUE(board_fits_any_paper(board));
  board.p = 11041.0 / 40 / 110;
  EXPECT_FALSE(board_fits_any_paper(board));
  board.p = 1e300;  // no paper, and no overflow on the way
  EXPECT_FALSE(board_fits_paper(board, select_paper("B")));
  EXPECT_FALSE(board_fits_any_paper(board));
}

// p = 1, s = 50 on A paper: q = 40, d = 2000, x0 = 4182, y0 = 2981.
TEST(HpglArtwork, StripsAsEdgeRectanglesOnThePaper) {
  struct Case {
    std::uint8_t direction;
    double to_x, to_y;
    const char* text;
  };
  const Case cases[] = {
      {kRight, 40, 20, "PUPA4942,3381;PD;\r\nER80,1200;PU;\r\n"},
      {kUp, 10, -10, "PUPA4982,3341;PD;\r\nER-1200,80;PU;\r\n"},
      {kLeft, -20, 20, "PUPA4942,3381;PD;\r\nER80,-1200;PU;\r\n"},
      {kDown, 10, 50, "PUPA4982,3341;PD;\r\nER1200,80;PU;\r\n"},
  };
  for (const Case& c : cases) {
    LayoutBuilder b;
    b.board.p = 1;
    b.board.s = 50;
    PartRecord& t = b.part('t', 30, 2);
    Net& from = b.node(10, 20);
    Net& to = b.node(c.to_x, c.to_y);
    b.line(t, from, to, c.direction);
    const std::string text = hpgl_text(artwork_shapes(b.layout, b.board), b.board, Paper{});
    EXPECT_EQ(text, std::string("IN;SP1;\r\n") + c.text + "IP;PA0,7962;SP0;\r\n")
        << int(c.direction);
  }
}

TEST(HpglArtwork, BendAndFeedLineGiveTheirChamferLines) {
  // Port 1 at (0, 25) joined to a node at (20, 35) on a 50 mm board with
  // c = 0 (ports 1 and 2 at mid-height, W = 2, p = 1): the feed bar, the
  // vertical bar and the chamfer of the bend (bend 12 at (20, 25)).
  LayoutBuilder b;
  b.board.p = 1;
  b.board.s = 50;
  b.board.c = 0;
  b.board.m = 0.5;
  b.make_ports();
  Net& n = b.node(20, 35);
  b.join(n, 1, kUp);
  const std::string text = hpgl_text(artwork_shapes(b.layout, b.board), b.board, Paper{});
  // Horizontal bar: corner (0, 24), extents (20, 2); vertical: corner
  // (19, 25), extents (2, 10); chamfer: corner (21, 24), legs (-2, 2).
  const std::string want = std::string("IN;SP1;\r\n") + "PUPA5142,2981;PD;\r\nER80,800;PU;\r\n" +
                           "PUPA5182,3741;PD;\r\nER400,80;PU;\r\n" +
                           "PUPA5142,3741;PDPA5222,3821;PU;\r\n" + "IP;PA0,7962;SP0;\r\n";
  EXPECT_EQ(text, want);
}

}  // namespace
}  // namespace mivo
