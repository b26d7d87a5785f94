// SPDX-License-Identifier: GPL-3.0-or-later
// The copper of the laid-out circuit: one rectangle per strip of every line
// part, the feed lines from the board's connectors, the square at the corner
// of every right-angle bend and the mitre that cuts that corner. Shapes are in
// board millimetres with y pointing down, as in the layout; the renderers
// (printers, HP-GL, Gerber, preview) turn them into their own units.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "layout/layout_model.h"

namespace mivo {

// Bend codes: the sum of the direction bits of the two branches.
inline constexpr int kBendRightDown = 10;
inline constexpr int kBendLeftDown = 12;
inline constexpr int kBendUpLeft = 5;
inline constexpr int kBendUpRight = 3;

enum class ShapeKind : std::uint8_t {
  line,           // one strip of a tline, qline or cline
  feed_bar,       // a straight piece of a connector feed line
  corner_square,  // the square where two branches of a bend overlap
  mitre,          // the triangle cut from the outer corner of a bend
};

// Where a shape came from, so that renderers can keep the layout's order.
enum class ShapeSource : std::uint8_t { part, node, feed };

struct ArtworkShape {
  ShapeKind kind = ShapeKind::line;
  ShapeSource source = ShapeSource::part;
  const Net* item = nullptr;  // the layout item that gave the shape

  // line: start (x, y), unit step (dx, dy), length and width.
  // feed_bar: from (x, y) on the connector's side to (x2, y2) on the node's,
  //   width wide; vertical or horizontal.
  // corner_square, mitre: the bend point (x, y), the width wv of the vertical
  //   branch, wh of the horizontal branch and the bend code.
  double x = 0, y = 0;
  int dx = 0, dy = 0;
  double length = 0, width = 0;
  double x2 = 0, y2 = 0;
  bool vertical = false;
  double wv = 0, wh = 0;
  int bend = 0;
};

struct BoxMm {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // x1 <= x2, y1 <= y2
};

// A mitre as the right triangle between the corner and the two leg ends.
struct MitreMm {
  double cx = 0, cy = 0;  // outer corner of the bend
  double lx = 0, ly = 0;  // signed legs along x and y
  int bend = 0;
};

// The shapes of the layout in layout order: a node gives its corner square
// and mitre, then its connector feed lines (each with the square and mitre of
// its own bend, when the node lies right or left of the connector); a part
// gives its strip(s). Parts without copper (lumped,
// transformer, attenuator, device, indef) give nothing.
std::vector<ArtworkShape> artwork_shapes(const LayoutState& layout, const Board& board);

// The rectangle of a line, feed bar or corner square, ordered corners.
BoxMm shape_box(const ArtworkShape& shape);
// The triangle of a mitre with the mitre fraction m.
MitreMm shape_mitre(const ArtworkShape& shape, double m);

// Whether a point lies strictly on the corner's side of the mitre's cut.
bool inside_mitre(const MitreMm& mitre, double x, double y);

// True when the layout holds nothing to make artwork from.
bool layout_empty(const LayoutState& layout);

// round(value / pitch), to the nearest integer, half away from zero.
int to_dots(double value, double pitch);

// A shape in printer dots: rectangles with inclusive corners, mitres as
// corner, signed legs and bend code.
struct DotShape {
  bool is_mitre = false;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // rectangle
  int cx = 0, cy = 0, lx = 0, ly = 0;  // mitre
  int bend = 0;
};

// The shapes in dots, in the order the raster printers draw them: every line
// strip in layout order, then node by node the node's feed bars with their
// bends, then the node's own corner square and mitre.
// Whether a connector's feed line bends is decided in dots here.
std::vector<DotShape> shapes_in_dots(const LayoutState& layout, const Board& board, double pitch_x,
                                     double pitch_y);

// ---------------------------------------------------------------------------
// Mounting: the pads the parts without copper are soldered to and the vias
// that take grounded nodes through to the ground plane.

// Chip sizes by their inch code (Footprint, with the board); the pads are
// half the body long (a chip on a gap of one to two body lengths then touches
// both), centred across.
struct FootprintSize {
  const char* name;
  double body_length;  // mm
  double pad_length;   // along the part
  double pad_width;    // across it
};
FootprintSize footprint_size(Footprint footprint);

struct PadMm {
  BoxMm box;
  const Net* part = nullptr;  // the part net the pad belongs to
  const Net* node = nullptr;  // the node of its terminal
  int terminal = 0;
};
struct ViaMm {
  double x = 0, y = 0;  // the grounded node
  double pad = kDefaultViaPadMm, drill = kDefaultViaDrillMm;
};
// Where a part letter goes on the silkscreen: beside the part, clear of its
// pads and strip.
struct PartMark {
  char label = '?';
  double x = 0, y = 0;  // centre of the letter
  const Net* part = nullptr;
};
struct Mounting {
  std::vector<PadMm> pads;
  std::vector<ViaMm> vias;
  std::vector<PartMark> marks;
  std::string misfits;  // labels of the chip parts whose gap does not fit the footprint
};

// Every lumped part, transformer, attenuator and device gets a pad at each
// terminal, running from the terminal's node into the part: the footprint's
// pad, at least as wide as the line that meets the node. Every grounded node
// gets a via of the board's vd and vp. Parts with copper get their letter only.
Mounting mounting(const LayoutState& layout, const Board& board, Footprint footprint);

// The labels of the laid-out parts drawn at schematic (Manhattan) size,
// which no board can be made from.
std::string manhattan_parts(const LayoutState& layout, const Board& board);

}  // namespace mivo
