// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/commands/artwork_keys.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "artwork/gerber_artwork.h"
#include "artwork/hpgl_artwork.h"
#include "artwork/kicad_board.h"
#include "artwork/printer_artwork.h"
#include "files/file_output.h"
#include "files/paths.h"
#include "platform/printer.h"
#include "screen/screen.h"
#include "screen/text_entry.h"

namespace mivo {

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
  set_message(program.screen, "Full, bad, or", "non existant disc", "");
  return false;
}

namespace {

// The prologue of a file artwork: a layout to draw, and the name asked for
// and made a path; empty when there is nothing to do.
std::string ask_artwork_path(Program& program, std::string_view nothing_to_do,
                             std::string_view prompt, std::string_view extension) {
  if (layout_empty(program.circuit.layout)) {
    set_message(program.screen, "No circuit", nothing_to_do, "");
    return "";
  }
  const std::string name = input_text(program.screen, prompt, "", kEntryFileName);
  if (name.empty() || program.screen.entry.entry_cancelled) return "";
  return artwork_file_path(program, name, extension);
}

}  // namespace

namespace {

// Whether the plot file can be made without making it yet: a refused board
// must leave no empty file behind.
bool plot_file_can_be_made(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (std::filesystem::is_directory(status)) return false;
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    return ::access(path.c_str(), W_OK) == 0;
  }
  // A new or replaced regular file is written beside its name first.
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  return ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace

void write_hpgl_artwork(Program& program) {
  const Board& board = program.circuit.board;
  // A board that no paper takes is refused before a name is asked for.
  if (!layout_empty(program.circuit.layout) && !board_fits_any_paper(board)) {
    set_message(program.screen, "Reduction ratio", "too large for", "any paper");
    return;
  }
  const std::string path =
      ask_artwork_path(program, "to do HPGL file", "HP-GL filename:(*.HPG)", ".HPG");
  if (path.empty() || !artwork_folder_exists(program, path)) return;
  const std::string shown = file_name_part(path);
  if (!plot_file_can_be_made(path)) {
    set_message(program.screen, "Cannot create", shown, "");
    return;
  }
  const Paper paper =
      select_paper(input_text(program.screen, "Select Paper Size", " A,B,A4,A3: (A)", 10));
  if (!board_fits_paper(board, paper)) {
    set_message(program.screen, "Reduction ratio", "too large", "Edit .miv file");
    return;
  }
  const std::string text = hpgl_text(artwork_shapes(program.circuit.layout, board), board, paper);
  bool written = false;
  std::error_code error;
  if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error)) {
    // A device or a pipe takes the bytes as they are.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    written = static_cast<bool>(file);
  } else {
    // Whole or not at all: a full disc keeps the old plot file.
    written = replace_file(path, text, "").ok;
  }
  if (!written) {
    set_message(program.screen, "Cannot write", shown, "");
    return;
  }
  show_information(program.screen, "HP-GL data", "written to file", shown);
}

bool printer_ready(Program& program, std::string_view title) {
  if (!program.screen.platform.printer) program.screen.platform.printer = make_stream_printer();
  Printer& printer = *program.screen.platform.printer;
  printer.set_fallback_file(default_printer_file(program.circuit.files));
  int status = printer.status();
  for (int tries = 0; status != kPrinterReady && tries < 10; ++tries) {
    set_message(program.screen, title, "Printer Offline", "");
    delay_ms(program.screen, 1000);
    status = printer.status();
  }
  const bool ready = status == kPrinterReady;
  if (ready) {
    show_information(program.screen, title, "Printer OK", "");
    delay_ms(program.screen, 500);
  } else {
    set_message(program.screen, title, "Abandoning Print", "");
    delay_ms(program.screen, 1000);
  }
  force_restore(program.screen);
  return ready;
}

bool enter_labels(Program& program, std::string_view title) {
  if (!printer_ready(program, title)) return false;
  if (!program.screen.platform.printer->initialise()) {
    // Ready a moment ago, and now it does not open.
    set_message(program.screen, title, "Printer Offline", "Abandoning Print");
    return false;
  }
  std::string hint = " Enter label #1";
  for (int n = 0; n < 2; ++n) {
    hint.back() = static_cast<char>('1' + n);
    program.artwork.labels[static_cast<std::size_t>(n)] =
        input_text(program.screen, title, hint, kLabelLength).substr(0, kLabelLength);
  }
  return true;
}

void print_artwork(Program& program) {
  const Board& board = program.circuit.board;
  if (layout_empty(program.circuit.layout)) {
    set_message(program.screen, "No circuit", "to do artwork", "");
    return;
  }
  // p s = 203 itself is accepted, also when the product rounds a hair above.
  if (!(board.p * board.s <= kMaxArtworkMm + 1e-9)) {
    set_message(program.screen, "Reduction ratio", "too large", "Edit .miv file");
    return;
  }
  const PrinterKind kind = printer_kind(board);
  double pitch_x = 0, pitch_y = 0;
  printer_pitches(kind, board.p, pitch_x, pitch_y);
  const std::vector<DotShape> shapes =
      shapes_in_dots(program.circuit.layout, board, pitch_x, pitch_y);
  BandState band;
  band.kind = kind;
  band.art_width = art_width(kind, board.p, board.s);
  const std::string title = kind == PrinterKind::laserjet ? "  LaserJet Art" : " Dot-Matrix Art";

  if (!enter_labels(program, title)) return;
  show_information(program.screen, title, "Press h to halt", "");
  Printer& printer = *program.screen.platform.printer;
  const auto halt = [&program] {
    const int key = poll_work_key(program.screen);
    if (key == 'h' || key == 'H') return true;
    if (key != 0) beep(program.screen);
    return false;
  };
  const auto sink = [&printer](std::string_view bytes) { return printer.send(bytes); };
  const PrintEnd end = run_print(band, shapes, program.artwork.labels, halt, sink);
  const bool closed = printer.finish();
  if (end == PrintEnd::halted) {
    show_information(program.screen, title, "HALT", "");
  } else if (end == PrintEnd::failed || !closed) {
    set_message(program.screen, title, "Printer error", "Abandoning Print");
  } else {
    show_information(program.screen, title, "Artwork completed", "");
  }
}

namespace {

// After a fab output is written all the same, the user hears which parts a
// fab cannot build as drawn: Manhattan parts, gaps that do not fit the chip
// and a via drill too small for the board. False when there is none.
bool tell_fab_warnings(Program& program, const std::string& written) {
  const Circuit& circuit = program.circuit;
  const std::string schematic = manhattan_parts(circuit.layout, circuit.board);
  const Mounting mount = mounting(circuit.layout, circuit.board, circuit.board.footprint);
  const bool thin_via = via_drill_too_small(circuit.board, mount);
  if (schematic.empty() && mount.misfits.empty() && !thin_via) return false;
  const auto line = [](const std::string& head, const std::string& labels) {
    return labels.empty() ? std::string() : (head + labels).substr(0, kMessageLineLength);
  };
  // Two lines for three warnings: a drill too small takes the first free one.
  std::string second = line("Schematic size: ", schematic);
  std::string third = line(
      std::string("Gap not ") + footprint_size(circuit.board.footprint).name + ": ", mount.misfits);
  std::string& free = second.empty() ? second : third;
  if (thin_via && free.empty()) free = "Via drill < h/8";
  set_message(program.screen, written, second, third);
  return true;
}

}  // namespace

void write_gerber_artwork(Program& program) {
  // The entered name without its extension names all three files.
  const std::string path =
      ask_artwork_path(program, "to do Gerber file", "Gerber name:(*.GTL)", ".GTL");
  if (path.empty()) return;
  const std::string last = file_name_part(path);
  const std::size_t dot = last.rfind('.');
  std::string stem = dot == std::string::npos || dot == 0 ? last : last.substr(0, dot);
  if (stem.empty()) return;  // a folder alone names no files
  const std::string base = path.substr(0, path.size() - last.size()) + stem;
  const bool lower =
      std::none_of(stem.begin(), stem.end(), [](unsigned char c) { return std::isupper(c) != 0; });
  if (!artwork_folder_exists(program, path)) return;
  const FabricationFiles files = fabrication_files(base, lower);
  std::error_code error;
  const std::vector<std::string> paths = files.paths();
  if (std::any_of(paths.begin(), paths.end(),
                  [&error](const std::string& p) { return std::filesystem::exists(p, error); })) {
    // Files of the name are replaced only when the user says so.
    set_message(program.screen, "Files exist!",
                (file_name_part(base) + ".*").substr(0, kMessageLineLength), "Over write? Y/N");
    const int key = wait_key(program.screen);
    restore_message_area(program.screen);
    if (key != 'Y' && key != 'y') return;
  }
  const Circuit& circuit = program.circuit;
  std::string failed;
  if (!write_fabrication_files(circuit.board, circuit.layout, files, true,
                               circuit.files.current_name, failed, circuit.board.footprint)) {
    set_message(program.screen, "Cannot write", file_name_part(failed), "");
    return;
  }
  if (tell_fab_warnings(program, "Gerber set written")) return;
  show_information(program.screen, "Gerber and preview", "written to files",
                   file_name_part(base) + ".*");
}

void write_kicad_board(Program& program) {
  const std::string path =
      ask_artwork_path(program, "to do KiCad board", "KiCad name:(*.kicad_pcb)", ".kicad_pcb");
  if (path.empty() || !artwork_folder_exists(program, path)) return;
  const std::string shown = file_name_part(path);
  // The project beside the board holds the rules KiCad's check applies.
  const std::string project = std::filesystem::path(path).replace_extension(".kicad_pro").string();
  std::error_code error;
  if (std::filesystem::exists(path, error) || std::filesystem::exists(project, error)) {
    set_message(program.screen, "File exists!", shown.substr(0, kMessageLineLength),
                "Over write? Y/N");
    const int key = wait_key(program.screen);
    restore_message_area(program.screen);
    if (key != 'Y' && key != 'y') return;
  }
  const Circuit& circuit = program.circuit;
  const Footprint footprint = circuit.board.footprint;
  const std::string text =
      kicad_board_text(circuit.layout, circuit.board, footprint, circuit.files.current_name);
  if (!replace_file(path, text, "").ok) {
    set_message(program.screen, "Cannot write", shown, "");
    return;
  }
  const std::string rules =
      kicad_project_text(kicad_rules(circuit.layout, circuit.board, footprint), circuit.board,
                         file_name_part(project));
  if (!replace_file(project, rules, "").ok) {
    set_message(program.screen, "Cannot write", file_name_part(project), "");
    return;
  }
  if (tell_fab_warnings(program, "KiCad board written")) return;
  show_information(program.screen, "KiCad board", "written to file", shown);
}

void artwork_key(Program& program) {
  if (program.circuit.board.artwork_output == 2) {
    write_hpgl_artwork(program);
  } else {
    print_artwork(program);
  }
}

}  // namespace mivo
