// How an entered name becomes a full path, and opening a file for reading
// with the not-found message.
#pragma once

#include <fstream>
#include <string>
#include <string_view>

#include "files/files_state.h"

namespace mivo {

struct Program;

inline constexpr std::size_t kMaxPathLength = 80;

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

// Opens path for reading; on failure shows "File not found" with the name
// (the box only when show_box), and on the text screen waits a second.
bool open_for_reading(Program& program, std::ifstream& file, std::string& path, bool show_box);

}  // namespace mivo
