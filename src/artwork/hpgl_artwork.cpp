// SPDX-License-Identifier: GPL-3.0-or-later
#include "artwork/hpgl_artwork.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "files/file_output.h"
#include "files/paths.h"

namespace mivo {

namespace {

constexpr const char* kLineEnd = "\r\n";

long round_units(double value) { return std::lround(value); }

struct Transform {
  double q = 40;
  long x0 = 0;
  long y0 = 0;
  // The board's y axis is the plotter's X axis and its x axis the plotter's Y.
  long px(double board_y) const { return x0 + round_units(q * board_y); }
  long py(double board_x) const { return y0 + round_units(q * board_x); }
};

void rectangle(std::string& out, const Transform& t, double x, double y, double ex, double ey) {
  out += "PUPA" + std::to_string(t.px(y)) + "," + std::to_string(t.py(x)) + ";PD;" + kLineEnd;
  out += "ER" + std::to_string(round_units(t.q * ey)) + "," +
         std::to_string(round_units(t.q * ex)) + ";PU;" + kLineEnd;
}

void chamfer(std::string& out, const Transform& t, const MitreMm& m) {
  // From the end of the x leg to the end of the y leg, across the corner.
  out += "PUPA" + std::to_string(t.px(m.cy)) + "," + std::to_string(t.py(m.cx + m.lx)) + ";PDPA" +
         std::to_string(t.px(m.cy + m.ly)) + "," + std::to_string(t.py(m.cx)) + ";PU;" + kLineEnd;
}

}  // namespace

Paper select_paper(std::string_view answer) {
  answer = answer.substr(0, 4);
  const char first = answer.empty() ? ' ' : answer[0];
  const char second = answer.size() > 1 ? answer[1] : ' ';
  if (first == 'A' || first == 'a') {
    if (second == '4') return {11040, 7721};
    if (second == '3') return {16158, 11040};
  }
  if (first == 'B' || first == 'b') return {16640, 10365};
  return {10365, 7962};
}

long hpgl_board_units(const Board& board) {
  const double d = std::round(board.s * 40 * board.p);
  // Anything this large fits no paper; keeps the conversion defined.
  return d < 1e12 ? static_cast<long>(d) : static_cast<long>(1e12);
}

bool board_fits_paper(const Board& board, const Paper& paper) {
  const long d = hpgl_board_units(board);
  return d <= paper.width && d <= paper.height;
}

bool board_fits_any_paper(const Board& board) {
  for (const char* answer : {"A", "B", "A4", "A3"}) {
    if (board_fits_paper(board, select_paper(answer))) return true;
  }
  return false;
}

std::string hpgl_text(const std::vector<ArtworkShape>& shapes, const Board& board,
                      const Paper& paper) {
  const long d = hpgl_board_units(board);
  Transform t;
  t.q = 40 * board.p;
  t.x0 = (paper.width - d) / 2;
  t.y0 = (paper.height - d) / 2;
  std::string out = std::string("IN;SP1;") + kLineEnd;
  for (const ArtworkShape& s : shapes) {
    switch (s.kind) {
      case ShapeKind::line: {
        const double ext_x = std::abs(s.dx) * s.length + std::abs(s.dy) * s.width;
        const double ext_y = std::abs(s.dy) * s.length + std::abs(s.dx) * s.width;
        rectangle(out, t, s.x - std::abs(s.dy) * ext_x / 2, s.y - std::abs(s.dx) * ext_y / 2,
                  (s.dx != 0 ? s.dx : 1) * ext_x, (s.dy != 0 ? s.dy : 1) * ext_y);
        break;
      }
      case ShapeKind::feed_bar:
        if (s.vertical) {
          rectangle(out, t, s.x - s.width / 2, s.y, s.width, s.y2 - s.y);
        } else {
          rectangle(out, t, s.x, s.y - s.width / 2, s.x2 - s.x, s.width);
        }
        break;
      case ShapeKind::mitre: chamfer(out, t, shape_mitre(s, board.m)); break;
      // The outlines of the strips are drawn whole; the chamfer line marks
      // the cut.
      case ShapeKind::corner_square: break;
    }
  }
  out += "IP;PA0," + std::to_string(paper.height) + ";SP0;" + kLineEnd;
  return out;
}

}  // namespace mivo
