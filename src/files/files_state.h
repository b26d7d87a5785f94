// SPDX-License-Identifier: GPL-3.0-or-later
// The files and directories of a run.
#pragma once

#include <string>

namespace mivo {

struct FilesState {
  std::string current_file;  // full path of the circuit file
  std::string current_name;  // its name and extension
  std::string previous_file;
  std::string data_path;  // folder for circuit files, no trailing '/'
  std::string program_dir;
  std::string start_dir;
  std::string settings_path;
  bool no_file_argument = false;
  bool file_read_once = false;
  std::string not_found_hint = "Searching";
  bool circuit_changed = false;
  bool path_changed = false;             // the file list must be read again from data_path
  bool settings_from_file_list = false;  // the settings file was chosen in the file list
  int return_window = 3;                 // window after a read: PARTS, or PLOT from its file list
};

}  // namespace mivo
