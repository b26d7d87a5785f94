// SPDX-License-Identifier: GPL-3.0-or-later
// Writing what the screen shows to files from inside the program: the sweep
// of the current circuit as a Touchstone file and the screen as a PNG
// picture. Each asks for the file name, asks before replacing a file, and
// names the file it wrote in the message box.
#pragma once

#include <string>
#include <string_view>

#include "windows/program.h"

namespace mivo {

// Asks for the name of an output file with the file-name entry; an empty
// entry takes stem with the extension. The extension (upper case) is
// appended to a name without one, in lower case when the name's letters are
// all lower case. A relative name lies in the data path. Empty when the
// entry was cancelled (Esc), the name is a folder, or the user declined to
// replace an existing file.
std::string ask_output_path(Program& program, std::string_view what, const std::string& stem,
                            std::string_view extension);

// The circuit's name without its extension ("MIVO" before a file is read).
std::string circuit_stem(const FilesState& files);

// PLOT window: sweeps the plot key with every joined port driven and
// measured and writes the full S-matrix as NAME.sNp.
void export_touchstone(Program& program);

// Any window: the screen as it is when the key is pressed, written as PNG.
void export_screen_png(Program& program);

}  // namespace mivo
