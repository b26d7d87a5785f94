// SPDX-License-Identifier: GPL-3.0-or-later
// The F8 file list: the circuit files of the data path, sorted by name or by
// date, shown in a short view (names, 140 a page) or a long view (with size
// and date, 56 a page), with a highlight that the keys move.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mivo {

struct Program;

struct FileEntry {
  std::string name;        // with its extension, in the case it has on disc
  std::int64_t mtime = 0;  // seconds since the epoch
  std::uint64_t size = 0;  // bytes
};

inline constexpr std::size_t kMaxFileEntries = 512;
inline constexpr int kFileListRows = 28;

// What the file list keeps for the whole run.
struct FileListState {
  std::string file_spec = "*.MIV";
  bool by_date = false;
  bool long_view = false;
  int page_start = 0;
  int cursor = 0;  // index within the page
};

// True when name matches the pattern: * and ? as in the shell, letters
// without regard to case (so *.MIV lists foo.miv), "*.*" for every name.
bool matches_file_pattern(std::string_view pattern, std::string_view name);

// The regular files of folder that match pattern, at most 512 in the order the
// folder gives them; names beginning with "." are left out. False when the
// folder cannot be read. more_files, when given, tells whether further
// matching files were left out.
bool collect_file_entries(const std::string& folder, std::string_view pattern,
                          std::vector<FileEntry>& entries, bool* more_files = nullptr);

// Byte order of the names, or newest first.
void sort_file_entries(std::vector<FileEntry>& entries, bool by_date);

int file_page_size(bool long_view);
// Index within the page of its last entry, -1 for an empty list.
int file_page_end(const FileListState& list, int count);

// The list keys that move the highlight or the page. Each returns true when
// the page must be drawn again (the page start moved).
bool file_list_down(FileListState& list, int count);
bool file_list_up(FileListState& list, int count);
bool file_list_right(FileListState& list, int count);
bool file_list_left(FileListState& list, int count);
// V: switches the view and keeps the highlighted entry on view.
void file_list_toggle_view(FileListState& list, int count);
// After a deletion: the highlight steps back by one entry.
void file_list_after_delete(FileListState& list);

// A new file pattern: "*" goes in front of one that starts with ".".
std::string normalise_file_pattern(std::string_view entered);

// The long view's size and date: "   1536 05-03-1995" for 1536 bytes on
// 5 March 1995, in local time.
std::string file_size_and_date(const FileEntry& entry);

// F8 in the PARTS window (resume_window 3) or the PLOT window (2): offers to
// save a changed circuit, runs the list over the right-hand side, rebuilds
// that side and reads the chosen circuit. The window key of resume_window is
// left in last_key; true when the calling window is to leave for it.
bool show_file_list(Program& program, int resume_window);

}  // namespace mivo
