// SPDX-License-Identifier: GPL-3.0-or-later
// How an entered name becomes a full path, and opening a file for reading
// with the not-found message.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "files/files_state.h"

namespace mivo {

inline constexpr std::size_t kMaxPathLength = 80;

// A leading "~" of a name stands for the home folder.
std::string expand_home(std::string_view name);

// Case-insensitive comparison of names and extensions.
bool same_name_ignoring_case(std::string_view a, std::string_view b);
// True for "SETUP" and "SETUP.MIV" in any case.
bool is_settings_name(std::string_view name);
// The last path component.
std::string file_name_part(std::string_view path);

// Resolves a name against data_path with a default extension (".MIV"),
// which is appended in lower case when the name's letters are all lower case.
std::string build_file_path(FilesState& files, std::string_view name,
                            std::string_view default_extension);
// As build_file_path, but "SETUP" and "SETUP.MIV" give the settings file.
std::string make_file_name(FilesState& files, std::string_view name);

// A path that names no file exactly is looked up without regard to case in
// its folder; when exactly one file matches, that file's path is returned.
std::string resolve_existing_path(const std::string& path);

// The name and extension compare equal to "SETUP.MIV" (the settings file).
bool is_settings_file_name(std::string_view name_and_extension);

// The backup of path: everything after the last "." of its name replaced by
// "BAK" ("bak" when the replaced extension has no capital), or ".BAK"
// appended to a name without a dot. Empty when path already names a backup.
std::string backup_path_for(const std::string& path);

// Whether an old backup may be deleted to make room for a new one: a regular
// file (not a link) that its owner may write.
bool backup_replaceable(const std::string& backup_path);

// The bytes a save is estimated to need: 10240, and with results held 11
// per point step and 20 per point step for each shown selection line.
std::uint64_t bytes_needed_for_save(bool plot_valid, int last_index, int shown_lines);

// Where the settings file "SETUP.MIV" is looked for when it is missing from
// the program's folder: the current folder (then named relatively), the
// program's folder, each folder of the PATH list and the installed data
// folder. Returns the first found, or empty.
// A personal copy (personal_folder, when given) is looked for before all of
// these.
std::string find_settings_file(const FilesState& files, std::string_view path_variable,
                               std::string_view data_folder, std::string_view personal_folder = "");

// The installed data folder of a program in program_dir: <prefix>/share/mivo
// beside its bin folder when that exists (an install under any prefix), else
// the folder fixed at build time.
std::string installed_data_folder(const std::string& program_dir);

// The folder of the user's own settings copy: $XDG_CONFIG_HOME/mivo, or
// ~/.config/mivo when that variable is unset or not absolute; empty without
// a home folder.
std::string personal_settings_folder();

// Whether a file could be written at path: an existing file its user may
// write, or a new name in a folder the user may write.
bool path_writable(const std::string& path);

// Where the settings file is written: its own path when that can be written,
// else the personal copy in personal_settings_folder() (the folder is made
// when make_folder is true). Empty when neither can be written.
std::string settings_write_path(const FilesState& files, bool make_folder);

// The data path a settings file without a usable one gives: the program's
// folder for a program run from its own folder (its settings file beside
// it), else the folder Mivo was started in.
std::string default_data_path(const FilesState& files);

}  // namespace mivo
