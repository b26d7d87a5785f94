// SPDX-License-Identifier: GPL-3.0-or-later
// The artwork keys of the PLOT window and their dialogues: names asked for
// and checked, the printer's status and labels, and the files written.
#pragma once

#include <string>
#include <string_view>

#include "windows/program.h"

namespace mivo {

// A name entered for an artwork file made into a path in the data folder,
// with the default extension when it has none.
std::string artwork_file_path(Program& program, std::string_view name,
                              std::string_view default_extension);
// Whether the folder that is to take the file exists; shows the message for
// a missing one.
bool artwork_folder_exists(Program& program, const std::string& path);
// Ctrl+A with artwork format 2.
void write_hpgl_artwork(Program& program);
// Ctrl+A with artwork format 0 or 1.
void print_artwork(Program& program);
// The status check with its ten one-second retries; false: abandon.
bool printer_ready(Program& program, std::string_view title);
// Status check, printer initialisation and the two label entries.
bool enter_labels(Program& program, std::string_view title);
// The Gerber key of the PLOT window: asks for a name and writes the
// fabrication set and the preview.
void write_gerber_artwork(Program& program);
// Ctrl+K: asks for a name and writes the KiCad board.
void write_kicad_board(Program& program);
// Ctrl+A: the HP-GL file for artwork format 2, the printer otherwise.
void artwork_key(Program& program);

}  // namespace mivo
