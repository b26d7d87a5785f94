// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/circuit_writer.h"

#include <cmath>
#include <cstdio>

#include "board/board_params.h"
#include "parts/device_files.h"
#include "parts/values.h"
#include "platform/cp437.h"

namespace mivo {

namespace {

// The comment written behind each board line, by parameter number.
constexpr const char* kBoardComments[kBoardParamCount + 1] = {
    "",
    "",
    "{artwork output format: 0 dot-matrix, 1 LaserJet, 2 HPGL file}",
    "{type: 0 for microstrip, 1 for stripline, 2 for Manhattan}",
    "{normalising impedance. zd>0}",
    "{design frequency. fd>0}",
    "{dielectric constant. er>1}",
    "{dielectric thickness. h>0}",
    "{circuit-board side length. s>0}",
    "{connector separation. c>=0}",
    "{circuit resolution, r>=25\xE6m, use Um for micrometres.}",
    "{artwork width correction.}",
    "{metal thickness, mt>=1.0\xE6m, use Um for micrometres.}",
    "{metal surface roughness, use Um for micrometres.}",
    "{dielectric loss tangent.}",
    "{conductivity of metal in mhos/metre.}",
    "{photographic reduction ratio. p<=203.2mm/s}",
    "{mitring fraction. 0<=m<1}",
};

constexpr const char* kKeyComments[6] = {
    "   {upper dB-axis limit}",           "   {lower dB-axis limit}",
    "   {lower frequency limit. fl>=0}",  "   {upper frequency limit. fu>fl}",
    "   {plot points, positive integer}", "   {Smith-chart radius. sr>0}",
};
constexpr const char* kKeyLabels[6] = {"du  ", "dl  ", "fl  ", "fu  ", "pts ", "sr  "};

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// File form of the symbols in part lines.
char file_symbol(char c) {
  switch (c) {
    case kOhm: return 'O';
    case kDegree: return 'D';
    case kMicro: return 'U';
    case kParallel: return '|';
    default: return c;
  }
}

}  // namespace

std::string comment_first_line(const std::string& comment_line) {
  if (!comment_line.empty() && (comment_line[0] == '\\' || comment_line[0] == '{')) {
    return " " + comment_line;
  }
  return comment_line;
}

std::string settings_header_line(std::string_view data_path, int background_colour) {
  std::string line = "{" + std::string(data_path);
  line.resize(68, ' ');
  char colour[8];
  std::snprintf(colour, sizeof colour, "%2d", background_colour);
  return line + " Colour " + colour + "}";
}

void write_line(std::string& out, std::string_view line) {
  out += line;
  out += "\r\n";
}

void write_board_section(std::string& out, const Board& board) {
  write_line(out, "\\b{oard} {.miv file for MIVO, version 2.3}");
  write_line(out, "d      0     {display: 0 VGA}");
  for (int i = kParamO; i <= kParamM; ++i) {
    std::string line = board.board_line[static_cast<std::size_t>(i)];
    for (char& c : line) {
      if (c == kMicro) c = 'U';
    }
    if (i == kParamZd) {
      if (!line.empty()) line.pop_back();  // the Ω, written as "Ohms "
      line += "Ohms ";
    } else if (i >= kParamFd) {
      line = padded(line, 18);
    }
    write_line(out, line + kBoardComments[i]);
  }
  for (int i = kSettingDm; i <= kLastBoardSetting; ++i) {
    if (const std::string line = setting_file_line(board, i); !line.empty()) {
      write_line(out, line);
    }
  }
}

void write_key_section(std::string& out, const PlotKey& key) {
  write_line(out, "\\k{ey for plot window}");
  for (int k = kEntryDu; k <= kEntrySr; ++k) {
    // An empty value is left out: the reader empties every value before the
    // section, and the comment behind an empty value would read as one.
    const std::string& value = key.text[static_cast<std::size_t>(k)];
    if (!value.empty()) write_line(out, kKeyLabels[k] + value + kKeyComments[k]);
  }
  // Selections are read back in order, so an empty one before a later one
  // keeps its place as "S" and three blanks; empty ones at the end say nothing.
  int last = kEntryS1 - 1;
  for (int k = kEntryS1; k <= kEntryS4; ++k) {
    if (key.text[static_cast<std::size_t>(k)].size() > 1) last = k;
  }
  for (int k = kEntryS1; k <= last; ++k) {
    const std::string& label = key.text[static_cast<std::size_t>(k)];
    std::string line = (label.empty() ? std::string("S") : label.substr(0, 1)) + "   " +
                       (label.size() > 1 ? label.substr(1) : std::string());
    if (k == kEntryS1) line = padded(line, 6) + "    {subscripts must be 1, 2, 3, or 4}";
    write_line(out, line);
  }
}

void write_parts_section(std::string& out, const PartsList& parts) {
  write_line(out, "\\p{arts window} {O = Ohms, D = degrees, U = micro, |=parallel}");
  for (int k = 0; k < kPartCount; ++k) {
    const PartRecord& part = parts.parts[static_cast<std::size_t>(k)];
    if (type_letter(part) == ' ') {
      write_line(out, std::string("{Blank at Part ") + part_label(k) + " }");
      continue;
    }
    std::string line = part.text.size() > 2 ? part.text.substr(2) : std::string();
    // A line whose first printable character is a backslash would start a
    // section and make the whole file improper. No part type begins so (the
    // part is refused as unknown), so it is kept out of the file as a blank.
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos && line[first] == '\\') {
      write_line(out, std::string("{Blank at Part ") + part_label(k) + " }");
      continue;
    }
    // The reader turns the letters back into symbols after the first
    // character only, so the first is written as it stands; so is a device
    // file's name, which the reader keeps as written.
    const auto [name_first, name_end] = device_name_span(line);
    for (std::size_t i = 1; i < line.size(); ++i) {
      if (i < name_first || i >= name_end) line[i] = file_symbol(line[i]);
    }
    write_line(out, line);
  }
}

void write_s_section(std::string& out, const PlotKey& key, const PointResults& results) {
  write_line(out, "\\s{parameters}");
  std::string heading = "   f";
  for (int k = 0; k < 4; ++k) {
    if (!key.selection_active[static_cast<std::size_t>(k)]) continue;
    heading += std::string(15, ' ') + key.text[static_cast<std::size_t>(kEntryS1 + k)];
  }
  write_line(out, heading);
  for (int n = 0; n <= results.last_index; ++n) {
    std::string line = format_value(results.start + n * results.step, 1);
    for (int k = 0; k < 4; ++k) {
      if (!key.selection_active[static_cast<std::size_t>(k)]) continue;
      const auto& cells = results.lines[static_cast<std::size_t>(k)];
      ResultCell cell;
      if (static_cast<std::size_t>(n) < cells.size()) cell = cells[static_cast<std::size_t>(n)];
      double magnitude = std::hypot(cell.re, cell.im);
      const double angle = std::atan2(cell.im, cell.re) * 180.0 / 3.141592653589793;
      if (!(magnitude >= 1e-25)) magnitude = 1e-25;
      const int code = magnitude > 0.0001 && magnitude < 999999.9 ? 2 : 12;
      char angle_text[32];
      std::snprintf(angle_text, sizeof angle_text, "%7.1f", angle);
      line += " " + format_value(magnitude, code) + angle_text;
    }
    write_line(out, line);
  }
}

std::string key_name(std::uint8_t key) {
  switch (key) {
    case 205: return "right";
    case 203: return "left";
    case 208: return "down";
    case 200: return "up";
    case 182: return "shift-right";
    case 180: return "shift-left";
    case 178: return "shift-down";
    case 184: return "shift-up";
    case 33: return "shift-1";
    case 64: return "shift-2";
    case 35: return "shift-3";
    case 36: return "shift-4";
    case 43: return "shift-=";
    case 14: return "Ctrl-n";
    default: return std::string(1, static_cast<char>(key));
  }
}

void write_circuit_section(std::string& out, const std::vector<Keystroke>& keystrokes) {
  write_line(out, "\\c{ircuit}");
  for (const Keystroke& keystroke : keystrokes) {
    // A blank always separates the numbers, so that a node number too long
    // for its 4 columns still reads back as one.
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "%4d%4d  ", keystroke.key, keystroke.node_number);
    if (keystroke.node_number >= 1000 || keystroke.node_number <= -100) {
      std::snprintf(numbers, sizeof numbers, "%4d %d  ", keystroke.key, keystroke.node_number);
    }
    write_line(out, numbers + key_name(keystroke.key));
  }
}

void write_goal_section(std::string& out, const std::vector<std::string>& goal_lines) {
  if (goal_lines.empty()) return;
  write_line(out, "\\g{oals}");
  for (const std::string& line : goal_lines) write_line(out, line);
}

std::string circuit_file_text(const CircuitImage& image) {
  std::string out;
  if (!image.first_line.empty()) write_line(out, image.first_line);
  write_board_section(out, image.board);
  write_key_section(out, image.plot_key);
  if (image.goal_lines != nullptr) write_goal_section(out, *image.goal_lines);
  write_parts_section(out, image.parts);
  if (image.plot_valid) write_s_section(out, image.plot_key, image.results);
  write_circuit_section(out, image.keystrokes);
  return out;
}

std::string new_settings_file_text() {
  Board board;
  set_board_defaults(board);
  std::string out;
  write_line(out, settings_header_line("", 0));
  write_board_section(out, board);
  // The layout (6 dB pad b and line d from port 1 to port 2) plots at once.
  for (const char* line :
       {"\\k{ey  ",        "du   0 ",        "dl -50 ",     "fl   0 ",          "fu   2 ",
        "pts 51 ",         "sr   1 ",        "S   11 ",     "S   21 ",          "\\p{arts",
        "l 50 O ",         "at 6dB ",        "xf 2:1 ",     "t75O90D",          "\\c{ircuit}",
        "  98   0  b",     " 203   2  left", "  49   2  1", "  14   1  Ctrl-n", " 100   1  d",
        " 205   3  right", "  50   3  2"}) {
    write_line(out, line);
  }
  return out;
}

}  // namespace mivo
