// SPDX-License-Identifier: GPL-3.0-or-later
#include "artwork/artwork_geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

#include "parts/part_record.h"

namespace mivo {

namespace {

// Only transmission lines are etched; the other parts sit on their terminals.
bool has_copper(const PartRecord& part) {
  // Parts with other letters count as width 0 at their nodes and get pads in mounting instead of a
  // strip.
  return part.type_letter == 't' || part.type_letter == 'q' || part.type_letter == 'c';
}

// Turns a direction code into a unit vector, with y growing downwards. For any other code dx and
// dy stay as they were and the result is false, on which the callers skip the part or pad.
bool unit_step(std::uint8_t direction, int& dx, int& dy) {
  switch (direction) {
    case kRight: dx = 1, dy = 0; return true;
    case kLeft: dx = -1, dy = 0; return true;
    case kDown: dx = 0, dy = 1; return true;
    case kUp: dx = 0, dy = -1; return true;
    default: return false;
  }
}

bool is_vertical(std::uint8_t direction) { return direction == kUp || direction == kDown; }
bool is_horizontal(std::uint8_t direction) { return direction == kLeft || direction == kRight; }

// The copper width of a node's branch: a connector's feed line counts with
// the feed width, a part only when it is etched.
double branch_width(const Con& con, const Board& board) {
  // Tested before the mate, so a feed line counts even where the connection has no mate.
  if (con.port_number > 0) return board.port_line_width;
  if (con.mate == nullptr || con.mate->owner == nullptr) return 0;
  const PartRecord* part = con.mate->owner->part;
  return part != nullptr && has_copper(*part) ? part->width : 0;
}

void add_bend(std::vector<ArtworkShape>& out, ShapeSource source, const Net* item, double x,
              double y, double wv, double wh, int bend) {
  ArtworkShape shape;
  shape.source = source;
  shape.item = item;
  shape.x = x;
  shape.y = y;
  shape.wv = wv;
  shape.wh = wh;
  shape.bend = bend;
  // Lines end at the bend point, so the corner square is filled first and the
  // mitre then cuts its outer corner.
  shape.kind = ShapeKind::corner_square;
  out.push_back(shape);
  shape.kind = ShapeKind::mitre;
  out.push_back(shape);
}

// Where etched branches meet at a right angle, lines that end at the node's
// centre leave a corner of the junction bare; the corner square (the widest
// vertical branch by the widest horizontal one) fills it. A node of exactly
// two such branches is a bend and also gets its mitre.
void add_node_bend(std::vector<ArtworkShape>& out, const Net& node, const Board& board) {
  int branches = 0;
  double wv = 0, wh = 0;
  std::uint8_t vertical = 0, horizontal = 0;
  for (const Con* con = node.first_con; con != nullptr; con = con->next) {
    // Counted before the width test, so parts without copper count too: two lines at a right angle
    // plus a chip make 3 branches, which get the square but no mitre.
    ++branches;
    const double w = branch_width(*con, board);
    if (!(w > 0)) continue;
    if (is_vertical(con->direction)) {
      wv = std::max(wv, w);
      vertical = con->direction;
    } else if (is_horizontal(con->direction)) {
      wh = std::max(wh, w);
      horizontal = con->direction;
    }
  }
  // A straight run or a line's open end has copper along one axis only and leaves no corner to
  // fill.
  if (!(wv > 0) || !(wh > 0)) return;
  ArtworkShape square;
  square.kind = ShapeKind::corner_square;
  square.source = ShapeSource::node;
  square.item = &node;
  square.x = node.x;
  square.y = node.y;
  square.wv = wv;
  square.wh = wh;
  // The sum of the two direction codes names the bend, and dot_shape and shape_mitre compare it
  // with the kBend constants. It is used only for the mitre, where exactly one vertical and one
  // horizontal branch meet.
  square.bend = vertical + horizontal;
  out.push_back(square);
  if (branches == 2) {
    square.kind = ShapeKind::mitre;
    out.push_back(square);
  }
}

// How a feed line runs from its connector to the node: along the
// connector's row only, straight up or down from the connector (the node
// right above or below it), or along the row and then up or down with a bend.
enum class FeedPath { along_row, up_or_down, bend };

using FeedTest = std::function<FeedPath(const Net& node, const BoardPort& port)>;

void add_feed_lines(std::vector<ArtworkShape>& out, const Net& node, const LayoutStore& store,
                    const Board& board, const FeedTest& path_of) {
  const double w = board.port_line_width;
  for (const Con* con = node.first_con; con != nullptr; con = con->next) {
    // The port number indexes store.ports directly, so the range is checked before the lookup.
    if (con->port_number < 1 || con->port_number > 4) continue;
    const BoardPort& port = store.ports[static_cast<std::size_t>(con->port_number)];
    ArtworkShape bar;
    bar.kind = ShapeKind::feed_bar;
    bar.source = ShapeSource::feed;
    bar.item = &node;
    bar.width = w;
    bar.x = port.x;
    bar.y = port.y;
    bar.x2 = node.x;
    bar.y2 = port.y;
    // The bar along the connector's row is added for each path; where the node is straight above
    // or below the connector its length is zero.
    out.push_back(bar);
    const FeedPath path = path_of(node, port);
    if (path == FeedPath::along_row) continue;
    // The same record is reused for the second bar, which runs in the node's column from the
    // connector's row to the node.
    bar.vertical = true;
    bar.x = node.x;
    bar.y = port.y;
    bar.x2 = node.x;
    bar.y2 = node.y;
    out.push_back(bar);
    // Bends are made only for a node right or left of its connector.
    if (path != FeedPath::bend) continue;
    // The corner lies at (node.x, port.y). For a connector at (0, 10) and a node at (20, 30) it is
    // (20, 10), with arms going left and down, hence kBendLeftDown.
    const bool below = node.y > port.y;
    const bool right = node.x > port.x;
    const int bend =
        below ? (right ? kBendLeftDown : kBendRightDown) : (right ? kBendUpLeft : kBendUpRight);
    add_bend(out, ShapeSource::feed, &node, node.x, port.y, w, w, bend);
  }
}

void add_part_lines(std::vector<ArtworkShape>& out, const Net& net) {
  const PartRecord* part = net.part;
  if (part == nullptr || !has_copper(*part) || net.first_con == nullptr) return;
  ArtworkShape line;
  // The strip starts at the part's own position and runs in the direction of its first connection;
  // without a usable direction nothing is drawn.
  if (!unit_step(net.first_con->direction, line.dx, line.dy)) return;
  line.kind = ShapeKind::line;
  line.source = ShapeSource::part;
  line.item = &net;
  line.length = part->length;
  line.width = part->width;
  line.x = net.x;
  line.y = net.y;
  out.push_back(line);
  // A part of type 'c' gets a second strip with the same direction, length and width; only the
  // starting point differs.
  if (part->type_letter == 'c' && net.second_line != nullptr) {
    line.x = net.second_line->x2;
    line.y = net.second_line->y2;
    out.push_back(line);
  }
}

std::vector<ArtworkShape> build_shapes(const LayoutState& layout, const Board& board,
                                       const FeedTest& path_of) {
  std::vector<ArtworkShape> out;
  // The shapes of one node are added in one go, its own bend before its feed lines. shapes_in_dots
  // relies on this when it gathers them by item.
  for (const Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    if (net->is_node) {
      add_node_bend(out, *net, board);
      add_feed_lines(out, *net, layout.store, board, path_of);
    } else {
      add_part_lines(out, *net);
    }
  }
  return out;
}

// The strip's extents along x and y.
void line_extents(const ArtworkShape& s, double& ext_x, double& ext_y) {
  // One of dx and dy is 0, so a strip 20 long and 3 wide measures 20 by 3 when horizontal and 3 by
  // 20 when vertical.
  ext_x = std::abs(s.dx) * s.length + std::abs(s.dy) * s.width;
  ext_y = std::abs(s.dy) * s.length + std::abs(s.dx) * s.width;
}

DotShape dot_shape(const ArtworkShape& s, double m, double px, double py) {
  DotShape d;
  switch (s.kind) {
    case ShapeKind::line: {
      double ext_x = 0, ext_y = 0;
      line_extents(s, ext_x, ext_y);
      // The two corners are rounded separately: the start, then the extent.
      d.x1 = to_dots(s.x - s.dy * ext_x / 2, px);
      d.y1 = to_dots(s.y - s.dx * ext_y / 2, py);
      d.x2 = d.x1 + to_dots((s.dx + s.dy) * ext_x, px);
      d.y2 = d.y1 + to_dots((s.dx + s.dy) * ext_y, py);
      break;
    }
    case ShapeKind::feed_bar: {
      // The half width is rounded once and laid off on both sides, which keeps the bar symmetrical
      // about its centre line: a width of 3 at a pitch of 0.4 gives 4 dots each way, 8 in all.
      const int hx = to_dots(s.width / 2, px);
      const int hy = to_dots(s.width / 2, py);
      if (s.vertical) {
        d.x1 = to_dots(s.x, px) - hx;
        d.x2 = to_dots(s.x, px) + hx;
        d.y1 = to_dots(s.y, py);
        d.y2 = to_dots(s.y2, py);
      } else {
        d.x1 = to_dots(s.x, px);
        d.x2 = to_dots(s.x2, px);
        d.y1 = to_dots(s.y, py) - hy;
        d.y2 = to_dots(s.y, py) + hy;
      }
      break;
    }
    case ShapeKind::corner_square:
    case ShapeKind::mitre: {
      const int hx = to_dots(s.wv / 2, px);
      const int hy = to_dots(s.wh / 2, py);
      const int cx = to_dots(s.x, px);
      const int cy = to_dots(s.y, py);
      if (s.kind == ShapeKind::corner_square) {
        d.x1 = cx - hx;
        d.x2 = cx + hx;
        d.y1 = cy - hy;
        d.y2 = cy + hy;
        break;
      }
      d.is_mitre = true;
      d.bend = s.bend;
      // The legs are 2 m times the widths of the arms, so at m = 0.5 the cut runs along the
      // diagonal of the corner square.
      const int mx = to_dots(2 * m * s.wv, px);
      const int my = to_dots(2 * m * s.wh, py);
      // The outer corner lies opposite the arms: a bend with arms right and down is cut at its top
      // left. The legs are signed so that they point from that corner into the square.
      const bool left = s.bend == kBendRightDown || s.bend == kBendUpRight;
      const bool top = s.bend == kBendRightDown || s.bend == kBendLeftDown;
      d.cx = left ? cx - hx : cx + hx;
      d.cy = top ? cy - hy : cy + hy;
      d.lx = left ? mx : -mx;
      d.ly = top ? my : -my;
      break;
    }
  }
  // Strips running left or up, and feeds to a node left of or above the connector, come out
  // reversed and are put in order here. A mitre keeps its signed legs instead.
  if (!d.is_mitre) {
    if (d.x1 > d.x2) std::swap(d.x1, d.x2);
    if (d.y1 > d.y2) std::swap(d.y1, d.y2);
  }
  return d;
}

}  // namespace

int to_dots(double value, double pitch) {
  const double r = std::round(value / pitch);
  // Only a NaN differs from itself, for instance from 0 / 0; it becomes 0 because converting it to
  // int is undefined.
  if (!(r == r)) return 0;
  // Far beyond any paper; keeps the integer arithmetic of the raster sound.
  constexpr double kLimit = 1e8;
  return static_cast<int>(std::clamp(r, -kLimit, kLimit));
}

bool layout_empty(const LayoutState& layout) { return layout.store.first_net == nullptr; }

std::vector<ArtworkShape> artwork_shapes(const LayoutState& layout, const Board& board) {
  const double half = board.port_line_width / 2;
  return build_shapes(layout, board, [half](const Net& node, const BoardPort& port) {
    // An offset of exactly half the feed width still counts as on the row: with a width of 3, a
    // node 1.5 off needs no second bar, one 1.6 off does.
    if (!(std::abs(node.y - port.y) > half)) return FeedPath::along_row;
    // The columns are compared exactly here, whereas shapes_in_dots compares them after rounding,
    // so a tiny offset can be a bend in millimetres and a straight feed in dots.
    return node.x == port.x ? FeedPath::up_or_down : FeedPath::bend;
  });
}

BoxMm shape_box(const ArtworkShape& s) {
  BoxMm b;
  switch (s.kind) {
    case ShapeKind::line: {
      double ext_x = 0, ext_y = 0;
      line_extents(s, ext_x, ext_y);
      // Extents are signed by the direction and sorted at the end. A strip from (10, 20) going
      // left, 5 long and 2 wide, starts at corner (10, 21), reaches (5, 19), and ends as 5..10 by
      // 19..21.
      b.x1 = s.x - s.dy * ext_x / 2;
      b.y1 = s.y - s.dx * ext_y / 2;
      b.x2 = b.x1 + (s.dx + s.dy) * ext_x;
      b.y2 = b.y1 + (s.dx + s.dy) * ext_y;
      break;
    }
    case ShapeKind::feed_bar:
      if (s.vertical) {
        b = {s.x - s.width / 2, s.y, s.x + s.width / 2, s.y2};
      } else {
        b = {s.x, s.y - s.width / 2, s.x2, s.y + s.width / 2};
      }
      break;
    // A mitre reports the box of its whole corner square, not of the triangle it cuts.
    case ShapeKind::corner_square:
    case ShapeKind::mitre:
      b = {s.x - s.wv / 2, s.y - s.wh / 2, s.x + s.wv / 2, s.y + s.wh / 2};
      break;
  }
  if (b.x1 > b.x2) std::swap(b.x1, b.x2);
  if (b.y1 > b.y2) std::swap(b.y1, b.y2);
  return b;
}

// Follows the same corner rule as dot_shape but without rounding. A right-down bend at (10, 10)
// with wv = 2, wh = 4 and m = 0.5 has its corner at (9, 8) and legs 2 and 4.
MitreMm shape_mitre(const ArtworkShape& s, double m) {
  const double mx = 2 * m * s.wv;
  const double my = 2 * m * s.wh;
  const bool left = s.bend == kBendRightDown || s.bend == kBendUpRight;
  const bool top = s.bend == kBendRightDown || s.bend == kBendLeftDown;
  MitreMm t;
  t.bend = s.bend;
  t.cx = left ? s.x - s.wv / 2 : s.x + s.wv / 2;
  t.cy = top ? s.y - s.wh / 2 : s.y + s.wh / 2;
  t.lx = left ? mx : -mx;
  t.ly = top ? my : -my;
  return t;
}

bool inside_mitre(const MitreMm& t, double x, double y) {
  // A leg of zero length means no cut, and would otherwise divide by zero below.
  if (t.lx == 0 || t.ly == 0) return false;
  const double u = (x - t.cx) / t.lx;
  const double v = (y - t.cy) / t.ly;
  // u and v are fractions of the legs, and the signs of the legs cancel out, so one test serves
  // all four bends. With corner (9, 8) and legs 2 and 4, the point (9.5, 9) gives 0.25 + 0.25 and
  // is inside; (10, 10) gives exactly 1 and is not.
  return u >= 0 && v >= 0 && u + v < 1;
}

std::vector<DotShape> shapes_in_dots(const LayoutState& layout, const Board& board, double pitch_x,
                                     double pitch_y) {
  // The feed path is decided in whole dots, so that bars which coincide on the raster do not get a
  // bend.
  const int half = to_dots(board.port_line_width / 2, pitch_y);
  const std::vector<ArtworkShape> shapes =
      build_shapes(layout, board, [half, pitch_x, pitch_y](const Net& node, const BoardPort& port) {
        if (!(to_dots(std::abs(node.y - port.y), pitch_y) > half)) return FeedPath::along_row;
        return to_dots(node.x, pitch_x) == to_dots(port.x, pitch_x) ? FeedPath::up_or_down
                                                                    : FeedPath::bend;
      });
  std::vector<DotShape> out;
  out.reserve(shapes.size());
  // Strips go first. For m above 0.25 a mitre reaches past the bend point into the line ends, so
  // in list order that copper has to be there before the cut.
  for (const ArtworkShape& s : shapes) {
    if (s.kind == ShapeKind::line) out.push_back(dot_shape(s, board.m, pitch_x, pitch_y));
  }
  // Node by node: the feed lines first, then the node's own bend.
  for (std::size_t i = 0; i < shapes.size();) {
    if (shapes[i].kind == ShapeKind::line) {
      ++i;
      continue;
    }
    // The run of shapes with the same item is one node's set. It holds at least shapes[i] itself,
    // so the outer loop moves on each time.
    std::size_t end = i;
    while (end < shapes.size() && shapes[end].item == shapes[i].item) ++end;
    for (std::size_t k = i; k < end; ++k) {
      if (shapes[k].source == ShapeSource::feed) {
        out.push_back(dot_shape(shapes[k], board.m, pitch_x, pitch_y));
      }
    }
    for (std::size_t k = i; k < end; ++k) {
      if (shapes[k].source == ShapeSource::node) {
        out.push_back(dot_shape(shapes[k], board.m, pitch_x, pitch_y));
      }
    }
    i = end;
  }
  return out;
}

FootprintSize footprint_size(Footprint footprint) {
  switch (footprint) {
    case Footprint::f0402: return {"0402", 1.0, 0.5, 0.6};
    case Footprint::f0603: return {"0603", 1.6, 0.8, 0.9};
    case Footprint::f0805: return {"0805", 2.0, 1.0, 1.3};
    case Footprint::f1206: return {"1206", 3.2, 1.6, 1.7};
  }
  // Reached only by a value that is none of the four enumerators.
  return {"0603", 1.6, 0.8, 0.9};
}

namespace {

// Parts without text share '?', so the label lists below name them together, once.
char label_of(const PartRecord& part) { return part.text.empty() ? '?' : part.text[0]; }

bool is_chip(const PartRecord& part) {
  return part.type_letter == 'l' || part.type_letter == 'x' || part.type_letter == 'a';
}

// The widest etched line or feed that meets the node.
double widest_branch(const Net& node, const Board& board) {
  double w = 0;
  for (const Con* con = node.first_con; con != nullptr; con = con->next) {
    w = std::max(w, branch_width(*con, board));
  }
  return w;
}

}  // namespace

Mounting mounting(const LayoutState& layout, const Board& board, Footprint footprint) {
  const FootprintSize size = footprint_size(footprint);
  Mounting out;
  for (const Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    if (net->is_node) {
      if (net->grounded) out.vias.push_back({net->x, net->y, board.via_pad, board.via_drill});
      continue;
    }
    const PartRecord* part = net->part;
    if (part == nullptr || net->first_con == nullptr) continue;
    int dx = 0, dy = 0;
    if (!unit_step(net->first_con->direction, dx, dy)) continue;
    // The letter sits beside the middle of the part, across from its axis.
    const double reach = std::max(part->width, size.pad_width) / 2 + 1.2;
    // Other parts have no length to halve here, so their letter stands beside the part's own
    // position.
    const double along = has_copper(*part) || is_chip(*part) ? part->length / 2 : 0;
    // The offset (dy, -dx) is the axis turned by a quarter: a part running right has its letter
    // above it, one running down has it on the right.
    out.marks.push_back(
        {label_of(*part), net->x + dx * along + dy * reach, net->y + dy * along - dx * reach, net});
    // Etched lines need no pads; from here on only parts soldered to their nodes remain.
    if (has_copper(*part)) continue;
    for (const Con* con = net->first_con; con != nullptr; con = con->next) {
      if (con->mate == nullptr || con->mate->owner == nullptr) continue;
      const Net& node = *con->mate->owner;
      int px = 0, py = 0;
      // Seen from the node, the part lies in the direction of the node's own
      // connection.
      if (!unit_step(con->mate->direction, px, py)) continue;
      // The pad is at least as wide as the widest copper meeting the node, so a wide line is not
      // narrowed at the joint.
      const double across = std::max(size.pad_width, widest_branch(node, board)) / 2;
      const double ex = node.x + px * size.pad_length;
      const double ey = node.y + py * size.pad_length;
      // Minimum and maximum keep the box ordered for parts lying left or up. A node at (10, 20)
      // with its part to the right, pad length 0.8 and across 1.5, gives 10..10.8 by 18.5..21.5.
      BoxMm box{std::min(node.x, ex) - std::abs(py) * across,
                std::min(node.y, ey) - std::abs(px) * across,
                std::max(node.x, ex) + std::abs(py) * across,
                std::max(node.y, ey) + std::abs(px) * across};
      out.pads.push_back({box, net, &node, con->terminal});
    }
    // A chip fits from one to two body lengths, both included: a body of 1.6 allows 1.6 to 3.2.
    // Each letter is listed once, however many parts carry it.
    if (is_chip(*part) &&
        (part->length < size.body_length || part->length > 2 * size.body_length) &&
        out.misfits.find(label_of(*part)) == std::string::npos) {
      out.misfits += label_of(*part);
    }
  }
  return out;
}

std::string manhattan_parts(const LayoutState& layout, const Board& board) {
  std::string labels;
  for (const Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    if (net->is_node || net->part == nullptr || !is_manhattan_part(*net->part, board)) continue;
    // Each letter is added once, in the order of the layout's list; an empty result means that no
    // part qualified.
    if (labels.find(label_of(*net->part)) == std::string::npos) labels += label_of(*net->part);
  }
  return labels;
}

}  // namespace mivo
