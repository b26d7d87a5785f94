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
  bool settings_chosen_from_list = false;  // SETUP.MIV was picked in the file list
};

}  // namespace mivo
