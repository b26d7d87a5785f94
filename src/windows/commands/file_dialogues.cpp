// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/commands/file_dialogues.h"

#include "files/paths.h"
#include "platform/os.h"
#include "screen/screen.h"
#include "screen/text_entry.h"

namespace mivo {

bool open_for_reading(Program& program, std::ifstream& file, std::string& path, bool show_box) {
  path = resolve_existing_path(path);
  if (os::is_regular_file(path)) {
    file.open(path, std::ios::binary);
    if (file) return true;
  }
  FilesState& files = program.circuit.files;
  if (path != files.settings_path) files.not_found_hint.clear();
  const bool graphics = program.screen.graphics_active;
  if (!graphics) clear_cells(program.screen, 0, 0, 0, 79, 24);
  assign_message(program.circuit.messages, "File not found", file_name_part(path),
                 files.not_found_hint);
  if (show_box) show_message(program.screen);
  if (!graphics) delay_ms(program.screen, 1000);
  return false;
}

bool disc_has_room(Program& program, const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  int shown = 0;
  for (bool active : program.circuit.plot_key.selection_active) shown += active ? 1 : 0;
  const std::uint64_t needed =
      bytes_needed_for_save(program.circuit.plot_valid, program.circuit.results.last_index, shown);
  if (needed < os::free_space_bytes(folder)) return true;
  set_message(program.screen, "Full, bad, or", "non existant disc", "");
  return false;
}

void enter_data_path(Program& program) {
  FilesState& files = program.circuit.files;
  std::string path = input_text(program.screen, "Enter new path :", "", kEntryFileName);
  if (path.empty()) return;
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  path = expand_home(path).substr(0, kMaxPathLength);
  if (!os::change_dir(path)) {
    set_message(program.screen, path.substr(0, kMessageLineLength), "Path does", "not exist!");
  } else {
    files.path_changed = true;
    files.data_path = path;
    files.current_file = path + "/" + file_name_part(files.current_file);
    program.file_list.page_start = 0;
    program.file_list.cursor = 0;
    if (is_settings_file_name(files.current_name)) files.circuit_changed = true;
  }
  os::change_dir(files.start_dir.empty() ? "/" : files.start_dir);
}

}  // namespace mivo
