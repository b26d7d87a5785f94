// SPDX-License-Identifier: GPL-3.0-or-later
// The Touchstone text of a sweep of every joined port: version 1 (the
// default: magnitude and angle with 12 significant digits, in the board's
// frequency unit) or version 2.0, in MA, DB or RI pairs.
#pragma once

#include <string>
#include <vector>

#include "analysis/port_sweep.h"
#include "analysis/two_port_figures.h"
#include "board/board.h"
#include "parts/part_record.h"

namespace mivo {

// How a Touchstone file is written; the defaults give the version 1 file
// the batch has always written.
struct TouchstoneOptions {
  int version = 1;    // 1 or 2 (2.0)
  char format = 'M';  // M: magnitude and angle, D: dB and angle, R: real and imaginary
  int digits = 12;    // significant digits, 6 to 17
  // Further "!" lines after the circuit's comment (without the "! ").
  std::vector<std::string> comments;
};

inline constexpr int kMinTouchstoneDigits = 6;
inline constexpr int kMaxTouchstoneDigits = 17;

// Appends x with 12 significant digits in the shortest form ("%.12g"); no "-0".
void append_number(std::string& text, double x);
// The same with the given significant digits (12 goes through append_number).
void append_number(std::string& text, double x, int digits);

// The noise block of a two-port: rows of f, Fmin in dB, |Gopt|, the angle of
// Gopt in degrees and Rn, whatever the pair format. Version 1 gives Rn
// normalised to zd and a "! Noise parameters" line first (a reader finds the
// block by its first frequency falling below the last network frequency);
// version 2 gives Rn in ohms after "[Noise Data]". factor turns the board's
// unit into the file's.
void append_noise_data(std::string& text, const std::vector<NoiseParameters>& rows, double zd,
                       double factor, bool version2, int digits);

// Some of a sweep's points, first to first + count - 1.
struct SweepPoints {
  std::size_t first = 0;
  std::size_t count = 0;
};
// The sweep with only the given ports (1-based, ascending), renumbered 1..n:
// a connector that is not joined is not written.
BatchSweep keep_ports(const BatchSweep& sweep, const std::vector<int>& ports);
// The same of the given points only.
BatchSweep keep_ports(const BatchSweep& sweep, const std::vector<int>& ports, SweepPoints points);
// "ports 1 to 3 are the board's connectors 1 3 4 of 4": the comment of a file
// whose ports are not the connectors one for one.
std::string connector_comment(const std::vector<int>& ports, int connectors);

// The Touchstone text of a sweep; a component sweep gives the same rows with
// the swept value in the first column and no option line (version 1 only).
// A two-port's noise parameters (frequencies ascending, in the board's unit)
// follow its network data; none when noise is empty.
std::string touchstone_text(const Board& board, const std::string& comment_line,
                            const SweepDescriptor& swept, const BatchSweep& sweep,
                            const std::string& circuit_name, const TouchstoneOptions& options = {},
                            const std::vector<NoiseParameters>& noise = {});

// touchstone_text with the rows of the given points only (the header and the
// noise block as for a sweep of those points).
std::string touchstone_text(const Board& board, const std::string& comment_line,
                            const SweepDescriptor& swept, const BatchSweep& sweep,
                            SweepPoints points, const std::string& circuit_name,
                            const TouchstoneOptions& options,
                            const std::vector<NoiseParameters>& noise = {});

}  // namespace mivo
