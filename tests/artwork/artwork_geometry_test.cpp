// SPDX-License-Identifier: GPL-3.0-or-later
// The copper shapes of laid-out circuits, checked against coordinates worked
// out here from the strips' start points, directions and sizes.
#include "artwork/artwork_geometry.h"

#include <gtest/gtest.h>

#include "layout_builder.h"

namespace mivo {
namespace {

using test::LayoutBuilder;

struct Box {
  double x1, y1, x2, y2;
};

void expect_box(const ArtworkShape& shape, const Box& want, const std::string& what) {
  const BoxMm b = shape_box(shape);
  EXPECT_DOUBLE_EQ(b.x1, want.x1) << what;
  EXPECT_DOUBLE_EQ(b.y1, want.y1) << what;
  EXPECT_DOUBLE_EQ(b.x2, want.x2) << what;
  EXPECT_DOUBLE_EQ(b.y2, want.y2) << what;
}

TEST(ArtworkGeometry, StraightLineStartsAtItsTerminalAndIsCentredOnItsAxis) {
  // L = 30, w = 2 from (10, 20): the strip runs from the start along the
  // direction and is w/2 to each side.
  struct Case {
    std::uint8_t direction;
    double to_x, to_y;
    Box box;
  };
  const Case cases[] = {
      {kRight, 40, 20, {10, 19, 40, 21}},
      {kUp, 10, -10, {9, -10, 11, 20}},  // beyond the top: renderers clip
      {kLeft, -20, 20, {-20, 19, 10, 21}},
      {kDown, 10, 50, {9, 20, 11, 50}},
  };
  for (const Case& c : cases) {
    LayoutBuilder b;
    PartRecord& t = b.part('t', 30, 2);
    Net& a = b.node(10, 20);
    Net& z = b.node(c.to_x, c.to_y);
    b.line(t, a, z, c.direction);
    const auto shapes = artwork_shapes(b.layout, b.board);
    ASSERT_EQ(shapes.size(), 1u) << int(c.direction);
    EXPECT_EQ(shapes[0].kind, ShapeKind::line);
    expect_box(shapes[0], c.box, "direction " + std::to_string(c.direction));
  }
}

// A bend at node (50, 40): a 2 mm line arrives from the left and a 3 mm line
// leaves downwards (bend 12). The corner square is x 48.5 .. 51.5 (the
// vertical line's width) by y 39 .. 41 (the horizontal one's); its outer
// corner is the top right one.
TEST(ArtworkGeometry, RightAngleBendGetsCornerSquareAndMitre) {
  struct Case {
    double m;
    MitreMm mitre;
  };
  const Case cases[] = {
      {0.0, {51.5, 39, 0, 0, 12}},
      {0.5, {51.5, 39, -3, 2, 12}},  // legs 2 m wv, 2 m wh: the diagonal itself
      {0.6, {51.5, 39, -3.6, 2.4, 12}},
  };
  for (const Case& c : cases) {
    LayoutBuilder b;
    b.board.m = c.m;
    PartRecord& h = b.part('t', 20, 2);
    PartRecord& v = b.part('t', 30, 3);
    Net& left = b.node(30, 40);
    Net& corner = b.node(50, 40);
    Net& bottom = b.node(50, 70);
    b.line(h, left, corner, kRight);
    b.line(v, corner, bottom, kDown);
    const auto shapes = artwork_shapes(b.layout, b.board);
    // Layout order: the three nodes (the corner gives its square and mitre),
    // then the two lines.
    ASSERT_EQ(shapes.size(), 4u) << c.m;
    EXPECT_EQ(shapes[0].kind, ShapeKind::corner_square);
    expect_box(shapes[0], {48.5, 39, 51.5, 41}, "corner square");
    ASSERT_EQ(shapes[1].kind, ShapeKind::mitre);
    const MitreMm t = shape_mitre(shapes[1], c.m);
    EXPECT_EQ(t.bend, c.mitre.bend);
    EXPECT_DOUBLE_EQ(t.cx, c.mitre.cx) << c.m;
    EXPECT_DOUBLE_EQ(t.cy, c.mitre.cy) << c.m;
    EXPECT_NEAR(t.lx, c.mitre.lx, 1e-12) << c.m;
    EXPECT_NEAR(t.ly, c.mitre.ly, 1e-12) << c.m;
    expect_box(shapes[2], {30, 39, 50, 41}, "horizontal");
    expect_box(shapes[3], {48.5, 40, 51.5, 70}, "vertical");
  }
}

TEST(ArtworkGeometry, EveryBendCodeCutsItsOuterCorner) {
  // Node at (50, 50), both lines 2 mm, m = 0.5: legs of 2 mm toward the lines.
  struct Case {
    std::uint8_t vertical, horizontal;
    int bend;
    MitreMm mitre;
  };
  const Case cases[] = {
      {kDown, kRight, 10, {49, 49, 2, 2, 10}},
      {kDown, kLeft, 12, {51, 49, -2, 2, 12}},
      {kUp, kLeft, 5, {51, 51, -2, -2, 5}},
      {kUp, kRight, 3, {49, 51, 2, -2, 3}},
  };
  for (const Case& c : cases) {
    LayoutBuilder b;
    b.board.m = 0.5;
    PartRecord& t = b.part('t', 10, 2);
    Net& n = b.node(50, 50);
    Net& v_end = b.node(50, c.vertical == kDown ? 60 : 40);
    Net& h_end = b.node(c.horizontal == kRight ? 60 : 40, 50);
    b.line(t, n, v_end, c.vertical);
    b.line(t, n, h_end, c.horizontal);
    const auto shapes = artwork_shapes(b.layout, b.board);
    const ArtworkShape* mitre = nullptr;
    for (const auto& s : shapes) {
      if (s.kind == ShapeKind::mitre) mitre = &s;
    }
    ASSERT_NE(mitre, nullptr) << c.bend;
    const MitreMm m = shape_mitre(*mitre, 0.5);
    EXPECT_EQ(m.bend, c.bend);
    EXPECT_DOUBLE_EQ(m.cx, c.mitre.cx) << c.bend;
    EXPECT_DOUBLE_EQ(m.cy, c.mitre.cy) << c.bend;
    EXPECT_DOUBLE_EQ(m.lx, c.mitre.lx) << c.bend;
    EXPECT_DOUBLE_EQ(m.ly, c.mitre.ly) << c.bend;
    // The point just inside the outer corner is cut, the node's centre is not.
    EXPECT_TRUE(inside_mitre(m, c.mitre.cx + (m.lx > 0 ? 0.1 : -0.1),
                             c.mitre.cy + (m.ly > 0 ? 0.1 : -0.1)));
    EXPECT_FALSE(inside_mitre(m, 50, 50));
  }
}

int count_kind(const std::vector<ArtworkShape>& shapes, ShapeKind kind) {
  return static_cast<int>(std::count_if(shapes.begin(), shapes.end(),
                                        [kind](const ArtworkShape& s) { return s.kind == kind; }));
}

TEST(ArtworkGeometry, TeesStraightJoinsAndUnetchedPartsGetNoMitre) {
  // A tee's junction is filled by its corner square, but only a bend of two
  // branches is mitred.
  struct Case {
    const char* what;
    char second_type;  // type of the part going down
    bool third;        // a third branch (tee)
    bool collinear;    // the second part continues to the right instead
    int lines;
    int squares;
  };
  const Case cases[] = {
      {"tee", 't', true, false, 3, 1},
      {"collinear", 't', false, true, 2, 0},
      {"line meets a lumped part", 'l', false, false, 1, 0},
      {"line meets a device", 'd', false, false, 1, 0},
  };
  for (const Case& c : cases) {
    LayoutBuilder b;
    PartRecord& t = b.part('t', 10, 2);
    PartRecord& other = b.part(c.second_type, 10, 5);
    Net& a = b.node(30, 50);
    Net& n = b.node(40, 50);
    Net& down = b.node(40, 60);
    Net& right = b.node(50, 50);
    b.line(t, a, n, kRight);
    if (c.collinear) {
      b.line(other, n, right, kRight);
    } else {
      b.line(other, n, down, kDown);
    }
    if (c.third) b.line(t, n, right, kRight);
    const auto shapes = artwork_shapes(b.layout, b.board);
    EXPECT_EQ(count_kind(shapes, ShapeKind::mitre), 0) << c.what;
    EXPECT_EQ(count_kind(shapes, ShapeKind::corner_square), c.squares) << c.what;
    EXPECT_EQ(count_kind(shapes, ShapeKind::line), c.lines) << c.what;
  }
}

TEST(ArtworkGeometry, PartsWithoutCopperGiveNoShapes) {
  for (const char type : {'l', 'x', 'a', 'd', 'i'}) {
    LayoutBuilder b;
    PartRecord& p = b.part(type, 10, 5);
    Net& a = b.node(40, 50);
    Net& z = b.node(50, 50);
    b.line(p, a, z, kRight);
    EXPECT_TRUE(artwork_shapes(b.layout, b.board).empty()) << type;
    EXPECT_FALSE(layout_empty(b.layout));
  }
}

TEST(ArtworkGeometry, CoupledLineGivesBothStrips) {
  // Offset 3 mm: the second strip starts at (x + dy o, y + dx o).
  struct Case {
    std::uint8_t direction;
    Box first, second;
  };
  const Case cases[] = {
      {kRight, {20, 29, 45, 31}, {20, 32, 45, 34}},
      {kDown, {19, 30, 21, 55}, {22, 30, 24, 55}},
  };
  for (const Case& c : cases) {
    LayoutBuilder b;
    PartRecord& cl = b.part('c', 25, 2, 3);
    Net& a = b.node(20, 30);
    Net& z = b.node(c.direction == kRight ? 45 : 20, c.direction == kRight ? 30 : 55);
    b.line(cl, a, z, c.direction);
    const auto shapes = artwork_shapes(b.layout, b.board);
    ASSERT_EQ(shapes.size(), 2u);
    expect_box(shapes[0], c.first, "first strip");
    expect_box(shapes[1], c.second, "second strip");
  }
}

TEST(ArtworkGeometry, FeedLinesRunFromTheConnectorAndBendToTheNode) {
  // Board 100 mm, c = 50: port 1 at (0, 25), port 2 at (100, 25); W = 2.
  struct Case {
    const char* what;
    int port;
    double nx, ny;
    bool bends;
    int bend;
  };
  const Case cases[] = {
      {"at the connector's height", 1, 30, 25, false, 0},
      {"within W/2 of its height", 1, 30, 25.9, false, 0},
      {"below and right of port 1", 1, 30, 40, true, 12},
      {"above and right of port 1", 1, 30, 10, true, 5},
      {"below and left of port 2", 2, 70, 40, true, 10},
      {"above and left of port 2", 2, 70, 10, true, 3},
  };
  for (const Case& c : cases) {
    LayoutBuilder b;
    Net& n = b.node(c.nx, c.ny);
    b.join(n, c.port, kLeft);
    const auto shapes = artwork_shapes(b.layout, b.board);
    const double px = c.port == 1 ? 0 : 100;
    ASSERT_EQ(shapes.size(), c.bends ? 4u : 1u) << c.what;
    EXPECT_EQ(shapes[0].kind, ShapeKind::feed_bar);
    expect_box(shapes[0], {std::min(px, c.nx), 24, std::max(px, c.nx), 26}, c.what);
    if (!c.bends) continue;
    expect_box(shapes[1], {c.nx - 1, std::min(25.0, c.ny), c.nx + 1, std::max(25.0, c.ny)}, c.what);
    expect_box(shapes[2], {c.nx - 1, 24, c.nx + 1, 26}, c.what);
    EXPECT_EQ(shapes[3].kind, ShapeKind::mitre);
    EXPECT_EQ(shapes[3].bend, c.bend) << c.what;
    EXPECT_DOUBLE_EQ(shapes[3].x, c.nx);
    EXPECT_DOUBLE_EQ(shapes[3].y, 25);
  }
}

TEST(ArtworkGeometry, FeedStraightAboveOrBelowItsConnectorHasNoBend) {
  // A node at the connector's own x: the feed runs straight up or down from
  // the connector, so it gets its vertical bar (W = 2 wide, from the
  // connector's row to the node) and neither corner square nor mitre, in
  // millimetres and in dots alike. A node a hair beside the connector is
  // right or left of it in millimetres and bends; in 0.1 mm dots it shares
  // the connector's column and runs straight.
  struct Case {
    const char* what;
    int port;
    double nx, ny;
    bool bends_in_mm;
    bool bends_in_dots;
  };
  const Case cases[] = {
      {"below port 1", 1, 0, 40, false, false},
      {"above port 1", 1, 0, 10, false, false},
      {"below port 2", 2, 100, 40, false, false},
      {"above port 2", 2, 100, 10, false, false},
      {"0.01 mm right of port 1, below", 1, 0.01, 40, true, false},
      {"0.2 mm right of port 1, below", 1, 0.2, 40, true, true},
  };
  for (const Case& c : cases) {
    LayoutBuilder b;
    Net& n = b.node(c.nx, c.ny);
    b.join(n, c.port, c.ny > 25 ? kUp : kDown);
    const auto shapes = artwork_shapes(b.layout, b.board);
    ASSERT_EQ(shapes.size(), c.bends_in_mm ? 4u : 2u) << c.what;
    EXPECT_EQ(count_kind(shapes, ShapeKind::mitre), c.bends_in_mm ? 1 : 0) << c.what;
    ASSERT_EQ(shapes[1].kind, ShapeKind::feed_bar) << c.what;
    expect_box(shapes[1], {c.nx - 1, std::min(25.0, c.ny), c.nx + 1, std::max(25.0, c.ny)}, c.what);
    const auto dots = shapes_in_dots(b.layout, b.board, 0.1, 0.1);
    int mitres = 0;
    for (const DotShape& d : dots) mitres += d.is_mitre ? 1 : 0;
    EXPECT_EQ(dots.size(), c.bends_in_dots ? 4u : 2u) << c.what;
    EXPECT_EQ(mitres, c.bends_in_dots ? 1 : 0) << c.what;
  }
}

TEST(ArtworkGeometry, NodeWithConnectorAndLineBendsWithTheFeedWidth) {
  // Port 1 joined at its own height, a 4 mm line going down: the node's bend
  // counts the connector with the feed width W = 2 along the horizontal.
  LayoutBuilder b;
  PartRecord& t = b.part('t', 20, 4);
  Net& n = b.node(10, 25);
  Net& z = b.node(10, 45);
  b.join(n, 1, kLeft);
  b.line(t, n, z, kDown);
  const auto shapes = artwork_shapes(b.layout, b.board);
  // node: square, mitre, feed bar; then the line.
  ASSERT_EQ(shapes.size(), 4u);
  expect_box(shapes[0], {8, 24, 12, 26}, "corner square");
  EXPECT_EQ(shapes[1].bend, 12);
  EXPECT_DOUBLE_EQ(shapes[1].wv, 4);
  EXPECT_DOUBLE_EQ(shapes[1].wh, 2);
  expect_box(shapes[2], {0, 24, 10, 26}, "feed bar");
}

TEST(ArtworkGeometry, CornerOfALineBendJoinedToAPortIsFilled) {
  // A 4 mm line arrives from the right and leaves downwards at (30, 40); the
  // node also feeds port 1 (W = 2) from above. Three branches: no mitre, and
  // the corner square spans the widest vertical branch by the horizontal one,
  // so the bend's outer corner beyond the narrow feed is copper.
  LayoutBuilder b;
  PartRecord& t = b.part('t', 20, 4);
  Net& n = b.node(30, 40);
  Net& right = b.node(50, 40);
  Net& down = b.node(30, 60);
  b.line(t, n, right, kRight);
  b.line(t, n, down, kDown);
  b.join(n, 1, kUp);
  const auto shapes = artwork_shapes(b.layout, b.board);
  EXPECT_EQ(count_kind(shapes, ShapeKind::mitre), 1);  // the feed line's own bend
  ASSERT_EQ(shapes[0].kind, ShapeKind::corner_square);
  expect_box(shapes[0], {28, 38, 32, 42}, "junction square");
}

TEST(ArtworkGeometry, ToDotsRoundsHalfAwayFromZero) {
  struct Case {
    double value, pitch;
    int dots;
  };
  const Case cases[] = {{1.0, 0.2, 5},   {0.25, 0.1, 3}, {-0.25, 0.1, -3},
                        {0.149, 0.1, 1}, {0, 0.1, 0},    {30, 0.169333, 177}};
  for (const Case& c : cases) EXPECT_EQ(to_dots(c.value, c.pitch), c.dots) << c.value;
}

TEST(ArtworkGeometry, DotsRoundTheStartAndTheExtentSeparately) {
  // A strip from x = 0.24 of length 0.52 at a pitch of 0.1: the start rounds
  // to 2 and the extent to 5, so the far corner is dot 7, where rounding its
  // position 0.76 would give 8.
  LayoutBuilder b;
  PartRecord& t = b.part('t', 0.52, 0.2);
  Net& a = b.node(0.24, 1);
  Net& z = b.node(0.76, 1);
  b.line(t, a, z, kRight);
  const auto dots = shapes_in_dots(b.layout, b.board, 0.1, 0.1);
  ASSERT_EQ(dots.size(), 1u);
  EXPECT_EQ(dots[0].x1, 2);
  EXPECT_EQ(dots[0].x2, 7);
  EXPECT_EQ(dots[0].y1, 9);
  EXPECT_EQ(dots[0].y2, 11);
}

TEST(ArtworkGeometry, RasterOrderDrawsAllStripsBeforeTheBends) {
  // left node, line, corner node, line: in dots the two strips come first,
  // then the corner's square and mitre.
  LayoutBuilder b;
  PartRecord& t = b.part('t', 10, 2);
  Net& a = b.node(20, 20);
  Net& n = b.node(30, 20);
  Net& z = b.node(30, 30);
  b.line(t, a, n, kRight);
  b.line(t, n, z, kDown);
  const auto dots = shapes_in_dots(b.layout, b.board, 0.1, 0.1);
  ASSERT_EQ(dots.size(), 4u);
  EXPECT_FALSE(dots[0].is_mitre);
  EXPECT_FALSE(dots[1].is_mitre);
  EXPECT_EQ(dots[1].y2, 300);  // the vertical strip
  EXPECT_FALSE(dots[2].is_mitre);
  EXPECT_EQ(dots[2].x1, 290);  // corner square 290..310 by 190..210
  EXPECT_EQ(dots[2].y2, 210);
  ASSERT_TRUE(dots[3].is_mitre);
  // Bend 12: corner (x + wv/2, y - wh/2) in dots, legs 2 m w = 2.4 mm.
  EXPECT_EQ(dots[3].bend, 12);
  EXPECT_EQ(dots[3].cx, 310);
  EXPECT_EQ(dots[3].cy, 190);
  EXPECT_EQ(dots[3].lx, -24);
  EXPECT_EQ(dots[3].ly, 24);
}

}  // namespace
}  // namespace mivo
