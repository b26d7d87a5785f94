// SPDX-License-Identifier: GPL-3.0-or-later
// State of the PLOT window: its ten editable lines, the current line, the
// Smith chart geometry, the markers and the read-out toggles.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/port_sweep.h"
#include "circuit/noise_sweep.h"

namespace mivo {

// One editable line of the window (du, dl, fl, fu, Points, Smith radius, S1..S4).
struct PlotLine {
  std::string text;
  int column = 1;     // 1-based column of the first character
  int right_end = 0;  // right-aligned lines end before this column
  int max_length = 0;
  int first_editable = 0;
  int row = 1;
  bool right_aligned = false;
};

// Pixels saved under one marker symbol.
struct MarkerSlot {
  int x = 0;
  int y = 0;
  bool saved = false;
  int shape = 1;
  std::array<std::uint8_t, 24> pixels{};
};

// Second derivatives of the curve spline at one point, and the chord to the next.
struct SplineNode {
  double h = 0;
  double m_re = 0;
  double m_im = 0;
};

struct SmithGeometry {
  int centre_x = 527;
  int centre_y = 110;
  int radius = 108;
};

struct PlotWindowState {
  std::array<PlotLine, 10> lines;
  // The plot key texts the lines were last built from: a key changed by a
  // file read or by the sweep is picked up when the window next draws.
  std::array<std::string, 10> loaded_text;
  bool lines_built = false;

  int current = 4;       // the Points line
  int cursor_index = 7;  // characters before the insertion point
  int entry_line = 4;    // the line that was current when the window was entered
  bool fast_plot = false;
  bool time_mode = false;
  bool admittance_grid = false;
  SmithGeometry smith;

  int marker_index = 0;
  std::array<MarkerSlot, 8> slots{};
  bool readout_shown = false;
  int readout_kind = 0;  // what the read-out box holds: Readout in figure_readouts.h
  bool parallel_form = false;
  bool timing_shown = false;

  // Horizontal limits of a time-domain plot, in units of the time prefix.
  double time_start = 0;
  double time_stop = 0;

  std::vector<SplineNode> spline;  // one node a point, sized on first use

  // The tuner's redraw: a key typed meanwhile makes it stale, so the sweep
  // and the curve drawing stop at once and leave the key unread; abandoned
  // tells that they did.
  bool stale_on_key = false;
  bool abandoned = false;

  // g: the rectangular plot shows the group delay in ns in place of |S| in
  // dB. The du and dl lines then hold the delay limits; the limits of the
  // other mode wait here (delay limits in ns while dB is shown).
  bool delay_mode = false;
  std::array<std::string, 2> other_limits{"2", "0"};
  // Ctrl+N: the rectangular plot shows the noise figure of the two-port 1-2
  // in dB; the du and dl lines then hold its limits, and the |S| limits wait
  // here (NF limits in dB while |S| is shown).
  bool noise_mode = false;
  std::array<std::string, 2> noise_limits{"10", "0"};
  // The two-port 1-2 of the last sweep (stability and noise read-outs),
  // analysed when first asked for.
  bool two_port_valid = false;
  std::vector<TwoPortPoint> two_port;
  // The goals' pairs along the last frequency sweep (goal_bars.h).
  BatchSweep goal_sweep;
  bool goal_sweep_valid = false;
};

}  // namespace mivo
