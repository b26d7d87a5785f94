// SPDX-License-Identifier: GPL-3.0-or-later
// The canonical form of a circuit file: each section writer appends its
// lines, with CR LF line ends, to the text being built. The reader accepts
// more than this; what these write is what a save produces.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/goals.h"
#include "analysis/plot_key.h"
#include "analysis/point_results.h"
#include "board/board.h"
#include "layout/layout_model.h"
#include "parts/part_record.h"

namespace mivo {

// The first line of the settings file: "{" and the data path padded (or
// cut) to 68 characters, " Colour ", the colour in 2 columns and "}".
std::string settings_header_line(std::string_view data_path, int background_colour);

// The comment line as the first line of a circuit file. A note typed with a
// backslash or "{" first would read back as a section (an improper file) or
// as a header (the note lost), so such a note is written after one blank.
std::string comment_first_line(const std::string& comment_line);

// Appends line and CR LF; an empty first line is not written at all by the
// callers, so this always writes.
void write_line(std::string& out, std::string_view line);

void write_board_section(std::string& out, const Board& board);
void write_key_section(std::string& out, const PlotKey& key);
void write_parts_section(std::string& out, const PartsList& parts);
// Only called when results are held (plot_valid): the active selection lines.
void write_s_section(std::string& out, const PlotKey& key, const PointResults& results);
void write_circuit_section(std::string& out, const std::vector<Keystroke>& keystrokes);
// The goal lines as typed; nothing at all when there are none.
void write_goal_section(std::string& out, const std::vector<std::string>& goal_lines);

// Name of a layout key in the circuit section: "right", "shift-1", "Ctrl-n"
// or the character itself.
std::string key_name(std::uint8_t key);

// Everything a save writes, in the order B, K, G (when there are goals), P,
// S (when plot_valid), C.
struct CircuitImage {
  std::string first_line;  // header line, comment line, or empty for none
  const Board& board;
  const PlotKey& plot_key;
  const PartsList& parts;
  const PointResults& results;
  bool plot_valid;
  const std::vector<Keystroke>& keystrokes;
  const std::vector<std::string>* goal_lines = nullptr;  // as typed, faulty ones too
};
std::string circuit_file_text(const CircuitImage& image);

// The SETUP.MIV made when no settings file is found anywhere: the header
// with an empty data path and colour 0, the default board and a short plot
// key and parts list.
std::string new_settings_file_text();

}  // namespace mivo
