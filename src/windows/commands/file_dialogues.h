// SPDX-License-Identifier: GPL-3.0-or-later
// The file dialogues the windows share: opening a file with the not-found
// message, the room check before a save, and the entry of a new data path.
#pragma once

#include <fstream>
#include <string>

#include "windows/program.h"

namespace mivo {

// Opens path for reading; on failure shows "File not found" with the name
// (the box only when show_box), and on the text screen waits a second.
bool open_for_reading(Program& program, std::ifstream& file, std::string& path, bool show_box);
// Whether the target's folder has room for the save; otherwise shows "Full,
// bad, or" / "non existant disc". A folder that does not exist has no room.
bool disc_has_room(Program& program, const std::string& path);
// Ctrl+P: asks for a new data path and makes it the folder for circuit files.
void enter_data_path(Program& program);

}  // namespace mivo
