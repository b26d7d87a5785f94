// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/os.h"

namespace mivo {

std::string expand_home(std::string_view name) {
  if (name == "~" || name.starts_with("~/")) return os::home_dir() + std::string(name.substr(1));
  return std::string(name);
}

namespace {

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

bool is_settings_file_name(std::string_view name_and_extension) {
  return same_name_ignoring_case(name_and_extension, "SETUP.MIV");
}

std::string backup_path_for(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < name_start) return path + ".BAK";
  const std::string extension = path.substr(dot + 1);
  if (same_name_ignoring_case(extension, "BAK")) return "";
  const bool capital = std::any_of(extension.begin(), extension.end(),
                                   [](unsigned char c) { return std::isupper(c) != 0; });
  const bool letters = std::any_of(extension.begin(), extension.end(),
                                   [](unsigned char c) { return std::isalpha(c) != 0; });
  return path.substr(0, dot + 1) + (capital || !letters ? "BAK" : "bak");
}

bool backup_replaceable(const std::string& backup_path) {
  struct stat info {};
  if (::lstat(backup_path.c_str(), &info) != 0) return true;  // nothing to delete
  return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) != 0;
}

std::uint64_t bytes_needed_for_save(bool plot_valid, int last_index, int shown_lines) {
  std::uint64_t needed = 10240;
  if (plot_valid && last_index > 0) {
    const auto n = static_cast<std::uint64_t>(last_index);
    needed += 11 * n + 20 * n * static_cast<std::uint64_t>(std::max(shown_lines, 0));
  }
  return needed;
}

std::string find_settings_file(const FilesState& files, std::string_view path_variable,
                               std::string_view data_folder, std::string_view personal_folder) {
  auto found_in = [](const std::string& folder) {
    const std::string candidate = resolve_existing_path(
        folder.empty() || folder.ends_with('/') ? folder + "SETUP.MIV" : folder + "/SETUP.MIV");
    return os::is_regular_file(candidate) ? candidate : std::string();
  };
  if (!personal_folder.empty()) {
    std::string path = found_in(std::string(personal_folder));
    if (!path.empty()) return path;
  }
  if (os::is_regular_file(resolve_existing_path("SETUP.MIV"))) {
    return resolve_existing_path("SETUP.MIV");
  }
  std::vector<std::string> folders{files.program_dir};
  std::size_t start = 0;
  while (start <= path_variable.size()) {
    const std::size_t colon = std::min(path_variable.find(':', start), path_variable.size());
    const std::string folder(path_variable.substr(start, colon - start));
    if (!folder.empty()) folders.push_back(folder);
    start = colon + 1;
  }
  folders.emplace_back(data_folder);
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    std::string path = found_in(folder);
    if (!path.empty()) return path;
  }
  return "";
}

std::string installed_data_folder(const std::string& program_dir) {
  std::error_code error;
  const std::filesystem::path beside =
      std::filesystem::path(program_dir).parent_path() / "share" / "mivo";
  if (!program_dir.empty() && std::filesystem::is_directory(beside, error)) {
    return beside.lexically_normal().string();
  }
  return MIVO_DATA_DIR;
}

std::string personal_settings_folder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/mivo";
  const std::string home = os::home_dir();
  return home.empty() ? std::string() : home + "/.config/mivo";
}

bool path_writable(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    return S_ISREG(info.st_mode) && ::access(path.c_str(), W_OK) == 0;
  }
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string settings_write_path(const FilesState& files, bool make_folder) {
  if (path_writable(files.settings_path)) return files.settings_path;
  const std::string folder = personal_settings_folder();
  if (folder.empty()) return "";
  const std::string personal = folder + "/SETUP.MIV";
  if (make_folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
  }
  return personal;
}

// The folder the user started Mivo in, wherever the settings file lies: a
// run from the build tree keeps circuits and device files with the user's.
std::string default_data_path(const FilesState& files) {
  return files.start_dir.empty() ? std::string("/") : files.start_dir;
}

}  // namespace mivo
