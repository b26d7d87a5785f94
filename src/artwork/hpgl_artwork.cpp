#include "artwork/hpgl_artwork.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "screen/screen.h"
#include "screen/text_entry.h"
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
    if (second == '4') return {11040, 7721, "PS4;"};
    if (second == '3') return {16158, 11040, "PS0;"};
  }
  if (first == 'B' || first == 'b') return {16640, 10365, "PS0;"};
  return {10365, 7962, "PS4;"};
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

std::string hpgl_text(const std::vector<ArtworkShape>& shapes, const Board& board,
                      const Paper& paper) {
  const long d = hpgl_board_units(board);
  Transform t;
  t.q = 40 * board.p;
  t.x0 = (paper.width - d) / 2;
  t.y0 = (paper.height - d) / 2;
  std::string out = std::string("IN;SP1;") + paper.instruction + kLineEnd;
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

std::string artwork_file_path(Program& program, std::string_view name,
                              std::string_view default_extension) {
  // An artwork file never stands for the settings file, whatever the state
  // of the start-up.
  FilesState& files = program.circuit.files;
  const bool saved = files.no_file_argument;
  files.no_file_argument = false;
  std::string path = build_file_path(files, name, default_extension);
  files.no_file_argument = saved;
  return path;
}

bool artwork_folder_exists(Program& program, const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return true;
  set_message(program, "Full, bad, or", "non existant disc", "");
  return false;
}

void write_hpgl_artwork(Program& program) {
  if (layout_empty(program.circuit.layout)) {
    set_message(program, "No circuit", "to do HPGL file", "");
    return;
  }
  const std::string name = input_text(program, "HP-GL filename:(*.HPG)", "", kEntryFileName);
  if (name.empty() || program.entry.entry_cancelled) return;
  const std::string path = artwork_file_path(program, name, ".HPG");
  if (!artwork_folder_exists(program, path)) return;
  const std::string shown = file_name_part(path);
  // The file is made before the paper is asked for, but an old file of the
  // name keeps its content until the board is known to fit the paper.
  std::ofstream file(path, std::ios::binary | std::ios::app);
  if (!file) {
    set_message(program, "Cannot create", shown, "");
    return;
  }
  file.close();
  const Paper paper = select_paper(input_text(program, "Select Paper Size", " A,B,A4,A3: (A)", 10));
  if (!board_fits_paper(program.circuit.board, paper)) {
    set_message(program, "Reduction ratio", "too large", "Edit .miv file");
    return;
  }
  const std::string text =
      hpgl_text(artwork_shapes(program.circuit.layout, program.circuit.board), program.circuit.board, paper);
  bool written = false;
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) {
    // Whole or not at all: a full disc keeps the old plot file.
    written = replace_file(path, text, "").ok;
  } else {
    file.open(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    written = static_cast<bool>(file);
  }
  if (!written) {
    set_message(program, "Cannot write", shown, "");
    return;
  }
  show_information(program, "HP-GL data", "written to file", shown);
}

}  // namespace mivo
