// SPDX-License-Identifier: GPL-3.0-or-later
// The S-parameter results of a sweep: for each of the four selection lines
// of the plot window one cell per point, in sweep order.
#pragma once

#include <array>
#include <vector>

namespace mivo {

struct ResultCell {
  bool valid = false;
  double re = 0;
  double im = 0;
};

struct PointResults {
  // Cells for points 0 .. max_points, allocated once for the run.
  std::array<std::vector<ResultCell>, 4> lines;
  std::array<int, 4> write_position{};              // next cell to fill
  std::array<int, 4> design_point{-1, -1, -1, -1};  // cell at f = fd, or -1
  double start = 0;                                 // x value of point 0 (frequency or swept value)
  double step = 0;                                  // x step between points
  int last_index = 0;                               // N: points 0 .. N are held
};

}  // namespace mivo
