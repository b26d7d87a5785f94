#include "files/paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "display/screen.h"
#include "frame/program.h"
#include "platform/os.h"

namespace mivo {

namespace {

std::string expand_home(std::string_view name) {
  if (name == "~" || name.starts_with("~/")) return os::home_dir() + std::string(name.substr(1));
  return std::string(name);
}

bool is_absolute(std::string_view name) { return name.starts_with('/') || name.starts_with('~'); }

}  // namespace

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::toupper(x) == std::toupper(y);
         });
}

bool is_settings_name(std::string_view name) {
  return same_name_ignoring_case(name, "SETUP") || same_name_ignoring_case(name, "SETUP.MIV");
}

std::string file_name_part(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string build_file_path(FilesState& files, std::string_view name,
                            std::string_view default_extension) {
  if (files.no_file_argument) return files.settings_path;
  const bool absolute = is_absolute(name);
  std::string path = expand_home(name.substr(0, kMaxPathLength));
  const std::string base = file_name_part(path);
  if (!base.empty() && base.find('.') == std::string::npos) {
    const bool all_lower = std::none_of(base.begin(), base.end(),
                                        [](unsigned char c) { return std::isupper(c) != 0; });
    std::string extension(default_extension);
    if (all_lower) {
      std::transform(extension.begin(), extension.end(), extension.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    path += extension;
  }
  if (files.data_path.empty()) {
    if (!absolute) {
      files.data_path = files.start_dir;
    } else {
      files.data_path = path.substr(0, path.rfind('/'));
    }
  }
  if (!absolute) path = files.data_path + "/" + path;
  return path;
}

std::string make_file_name(FilesState& files, std::string_view name) {
  name = name.substr(0, kMaxPathLength);
  if (is_settings_name(name)) return files.settings_path;
  return build_file_path(files, name, ".MIV");
}

std::string resolve_existing_path(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::exists(path, error)) return path;
  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string wanted = target.filename().string();
  std::string match;
  int matches = 0;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (same_name_ignoring_case(entry.path().filename().string(), wanted)) {
      match = entry.path().string();
      ++matches;
    }
  }
  return matches == 1 ? match : path;
}

bool open_for_reading(Program& program, std::ifstream& file, std::string& path, bool show_box) {
  path = resolve_existing_path(path);
  if (os::is_regular_file(path)) {
    file.open(path, std::ios::binary);
    if (file) return true;
  }
  FilesState& files = program.files;
  if (path != files.settings_path) files.not_found_hint.clear();
  const bool graphics = program.screen.graphics_active;
  if (!graphics) clear_cells(program, 0, 0, 0, 79, 24);
  assign_message(program.messages, "File not found", file_name_part(path), files.not_found_hint);
  if (show_box) show_message(program);
  if (!graphics) delay_ms(program, 1000);
  return false;
}

}  // namespace mivo
