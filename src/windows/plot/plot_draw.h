// SPDX-License-Identifier: GPL-3.0-or-later
// The rectangular plot and the curves: mapping values to pixels, the curve
// spline, the plot frame with its grid and labels, and the curve drawing
// shared by the rectangular plot and the Smith chart.
#pragma once

#include <vector>

#include "analysis/plot_key.h"
#include "analysis/point_results.h"
#include "windows/plot/plot_state.h"
#include "windows/program.h"

namespace mivo {

// Edges of the rectangular plot in pixels.
inline constexpr int kPlotLeft = 248;
inline constexpr int kPlotRight = 618;
inline constexpr int kPlotTop = 245;
inline constexpr int kPlotBottom = 460;

// Curve colours of selection lines 1..4, and those of the previous plot.
inline constexpr int kCurveColour[4] = {12, 11, 13, 14};
inline constexpr int kPreviousColour[4] = {4, 3, 2, 5};

// Where one value lands: the Smith chart pixel and the rectangular plot's y.
struct MappedPoint {
  int smith_x = 0;
  int smith_y = 0;
  bool smith_inside = false;
  int y = 0;
  bool rect_inside = false;
};

// Maps re + j im at plot column x. Outside the Smith chart the previous Smith
// pixel is kept; outside the dB range y is 240 above it and 465 below.
void map_point(const PlotKey& key, const SmithGeometry& smith, bool large_smith, double re,
               double im, int x, bool clip_x, MappedPoint& point);
void map_point(const Program& program, double re, double im, int x, bool clip_x,
               MappedPoint& point);

// The group-delay plot: the rectangular y of a delay in ns against the du and
// dl lines (which then hold ns), as map_point places a dB value.
// Outside the limits y is 240 above and 465 below; clip_x as map_point.
void map_delay(const PlotKey& key, bool large_smith, double delay_ns, int x, bool clip_x,
               MappedPoint& point);

// dB of a value given by its squared magnitude; -1e37 for |S| = 0.
double decibels(double magnitude_squared);

// Natural cubic splines of the real and the imaginary part over the
// accumulated chord length, for points 0..last (all of them, valid or not).
void setup_spline(const std::vector<ResultCell>& cells, int last, std::vector<SplineNode>& nodes);
// The spline between points n and n+1 at chord distance t from point n.
ResultCell spline_value(const std::vector<ResultCell>& cells, const std::vector<SplineNode>& nodes,
                        int n, double t);
// Steps of an interval whose chord is chord_pixels long on the Smith chart.
int spline_steps(double chord_pixels);

// The plot column of point n of the stored results.
int point_column(const Program& program, int n);

// A 2 x 2 dot of selection line k (0..3) at (x, y).
void draw_dot(Program& program, int x, int y, int k);

void draw_plot_frame(Program& program, bool time_mode);
// first_line: 1 draws every plot line, 3 leaves out du and dl (large chart).
void draw_plot_labels(Program& program, int first_line, bool time_mode);
// Draws the stored curves; returns false when h halted the drawing.
bool draw_curves(Program& program, bool previous, bool clip_x, bool mark_points);

// The prefix letter of time that mirrors a frequency prefix (G gives n).
char time_prefix(char frequency_prefix);

}  // namespace mivo
