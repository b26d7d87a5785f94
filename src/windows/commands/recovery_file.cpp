// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/commands/recovery_file.h"

#include <filesystem>

#include "files/circuit_writer.h"
#include "files/file_output.h"
#include "files/paths.h"
#include "screen/screen.h"
#include "windows/commands/circuit_file.h"

namespace mivo {

std::string recovery_path(const std::string& circuit_path) { return circuit_path + ".recover"; }

std::string current_circuit_path(const FilesState& files) {
  if (!is_settings_file_name(files.current_name)) return files.current_file;
  // An installed settings file that cannot be written keeps its recovery
  // file beside the personal copy.
  const std::string writable = settings_write_path(files, false);
  return writable.empty() ? files.settings_path : writable;
}

bool save_recovery_file(Program& program) {
  const FilesState& files = program.circuit.files;
  if (!files.circuit_changed) return true;
  const std::string circuit = current_circuit_path(files);
  if (circuit.empty()) return false;
  // The first line as a save writes it: the settings header for the
  // settings file, the comment line for any other circuit.
  const bool header =
      is_settings_file_name(file_name_part(circuit)) || !program.screen.graphics_active;
  const std::string first_line =
      header ? settings_header_line(files.data_path, program.screen.background_colour)
             : comment_first_line(program.circuit.comment_line);
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(circuit).parent_path(), error);
  // Written whole or not at all; no backup of an older recovery file.
  return replace_file(recovery_path(circuit), circuit_text_of(program, first_line), "").ok;
}

void mention_recovery_file(Program& program) {
  const std::string circuit = current_circuit_path(program.circuit.files);
  std::error_code error;
  if (circuit.empty() || !std::filesystem::is_regular_file(recovery_path(circuit), error)) return;
  set_message(program.screen, "Recovery file exists:", file_name_part(recovery_path(circuit)), "");
}

}  // namespace mivo
