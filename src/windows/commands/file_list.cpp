// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/commands/file_list.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "files/paths.h"
#include "platform/keys.h"
#include "screen/screen.h"
#include "screen/text_entry.h"
#include "windows/commands/circuit_file.h"
#include "windows/commands/file_dialogues.h"
#include "windows/plot/smith_chart.h"
#include "windows/program.h"

namespace mivo {

bool matches_file_pattern(std::string_view pattern, std::string_view name) {
  const std::string glob = pattern == "*.*" ? std::string("*") : std::string(pattern);
  return fnmatch(glob.c_str(), std::string(name).c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

bool collect_file_entries(const std::string& folder, std::string_view pattern,
                          std::vector<FileEntry>& entries, bool* more_files) {
  entries.clear();
  if (more_files != nullptr) *more_files = false;
  std::error_code error;
  std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error);
  if (error) return false;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) return false;
    const std::string name = it->path().filename().string();
    if (name.starts_with('.') || !matches_file_pattern(pattern, name)) continue;
    struct stat info {};
    if (stat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (entries.size() == kMaxFileEntries) {
      if (more_files != nullptr) *more_files = true;
      break;
    }
    entries.push_back(
        {name, static_cast<std::int64_t>(info.st_mtime), static_cast<std::uint64_t>(info.st_size)});
  }
  return true;
}

void sort_file_entries(std::vector<FileEntry>& entries, bool by_date) {
  if (by_date) {
    std::sort(entries.begin(), entries.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.mtime > b.mtime; });
  } else {
    std::sort(entries.begin(), entries.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; });
  }
}

int file_page_size(bool long_view) { return long_view ? 2 * kFileListRows : 5 * kFileListRows; }

int file_page_end(const FileListState& list, int count) {
  return std::min(file_page_size(list.long_view), count - list.page_start) - 1;
}

bool file_list_down(FileListState& list, int count) {
  if (count < 2) return false;
  list.cursor = list.cursor >= file_page_end(list, count) ? 0 : list.cursor + 1;
  return false;
}

bool file_list_up(FileListState& list, int count) {
  if (count < 2) return false;
  list.cursor = list.cursor <= 0 ? file_page_end(list, count) : list.cursor - 1;
  return false;
}

bool file_list_right(FileListState& list, int count) {
  if (count < 2) return false;
  const int last_column = file_page_size(list.long_view) / kFileListRows - 1;
  const int page_end = file_page_end(list, count);
  if (list.cursor / kFileListRows == last_column) {
    if (list.page_start + page_end + 1 >= count) return false;
    // Move on by a column, or only as far as the last entry needs.
    const int full_page_start = count - file_page_size(list.long_view);
    list.page_start = std::min(list.page_start + kFileListRows, full_page_start);
    return true;
  }
  list.cursor = std::min(list.cursor + kFileListRows, page_end);
  return false;
}

bool file_list_left(FileListState& list, int count) {
  if (count < 2) return false;
  if (list.cursor >= kFileListRows) {
    list.cursor -= kFileListRows;
    return false;
  }
  if (list.page_start == 0) return false;
  list.page_start = std::max(list.page_start - kFileListRows, 0);
  return true;
}

void file_list_toggle_view(FileListState& list, int count) {
  const int number = list.page_start + list.cursor + 1;
  list.long_view = !list.long_view;
  if (count == 0) {
    list.page_start = list.cursor = 0;
    return;
  }
  const int fullest = std::max(count - file_page_size(list.long_view), 0);
  list.page_start = std::min((number - 1) / kFileListRows * kFileListRows, fullest);
  list.cursor = number - 1 - list.page_start;
}

void file_list_after_delete(FileListState& list) {
  if (list.page_start > 0) {
    --list.page_start;
  } else if (list.cursor > 0) {
    --list.cursor;
  }
}

std::string normalise_file_pattern(std::string_view entered) {
  std::string pattern(entered);
  if (pattern.starts_with('.')) pattern.insert(0, "*");
  return pattern;
}

std::string file_size_and_date(const FileEntry& entry) {
  const std::time_t when = static_cast<std::time_t>(entry.mtime);
  std::tm local{};
  localtime_r(&when, &local);
  char text[40];
  std::snprintf(text, sizeof text, "%7llu %02d-%02d-%04d",
                static_cast<unsigned long long>(std::min<std::uint64_t>(entry.size, 9999999)),
                local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
  return text;
}

namespace {

constexpr int kBlue = 1;
constexpr int kCyan = 3;

// The listing is drawn by exclusive-or onto its blue ground, as the
// highlight is onto cyan; 0-based cells.
void xor_text(Program& program, int column, int row, int colour, std::string_view text) {
  program.screen.display.xor_cells(column - 1, row - 1, colour, text);
}

std::string shown_name(const FileEntry& entry) {
  std::string name = entry.name;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  if (name.size() > 8) name.resize(8);
  return name;
}

int entry_column(const FileListState& list, int index) {
  return 26 + index / kFileListRows * (list.long_view ? 28 : 11);
}

void draw_entry(Program& program, const FileListState& list, const FileEntry& entry, int index,
                bool highlighted) {
  const int column = entry_column(list, index);
  const int row = 2 + index % kFileListRows;
  clear_cells(program.screen, highlighted ? kCyan : kBlue, column - 1, row - 1, column + 6,
              row - 1);
  xor_text(program, column, row, highlighted ? 12 : 15, shown_name(entry));
}

void draw_page(Program& program, const FileListState& list, const std::vector<FileEntry>& entries) {
  const int count = static_cast<int>(entries.size());
  const int columns = file_page_size(list.long_view) / kFileListRows;
  const int width = list.long_view ? 25 : 9;
  for (int c = 0; c < columns; ++c) {
    const int column = 26 + c * (list.long_view ? 28 : 11);
    const int left = c == 0 ? column : column - 2;
    clear_cells(program.screen, kBlue, left - 1, 1, std::min(column + width - 1, 78),
                kFileListRows);
  }
  for (int i = 0; i <= file_page_end(list, count); ++i) {
    const FileEntry& entry = entries[static_cast<std::size_t>(list.page_start + i)];
    draw_entry(program, list, entry, i, false);
    if (list.long_view) {
      xor_text(program, entry_column(list, i) + 8, 2 + i % kFileListRows, 15,
               file_size_and_date(entry));
    }
  }
}

void draw_header(Program& program, const std::vector<FileEntry>& entries, bool with_pattern) {
  const FileListState& list = program.file_list;
  char count[8];
  std::snprintf(count, sizeof count, "%3d", static_cast<int>(entries.size()));
  clear_cells(program.screen, kBlue, 25, 0, 28, 0);
  xor_text(program, 26, 1, 14, count);
  if (with_pattern) {
    std::string text = list.file_spec + "  " + program.circuit.files.data_path;
    // A long path keeps its end, where the folder's own name is.
    if (text.size() > 50) text = "..." + text.substr(text.size() - 47);
    clear_cells(program.screen, kBlue, 29, 0, 78, 0);
    xor_text(program, 30, 1, 14, text);
  }
  program.screen.display.set_colour(15);
  program.screen.display.line(192, 0, 639, 0);
  program.screen.display.rectangle(192, 0, 639, 479);
}

void draw_status(Program& program, const std::vector<FileEntry>& entries) {
  const FileListState& list = program.file_list;
  clear_cells(program.screen, kBlue, 25, 29, 48, 29);
  if (!entries.empty()) {
    const int number = list.page_start + list.cursor + 1;
    xor_text(program, 26, 30, 14, "#" + std::to_string(number));
    std::string name = entries[static_cast<std::size_t>(number - 1)].name;
    if (name.size() > 13) name.resize(13);
    xor_text(program, 31, 30, 14, name);
  }
  xor_text(program, 45, 30, 4, list.by_date ? "DATE" : "NAME");
}

enum class ListOutcome { kLeave, kChosen, kReadAgain };

ListOutcome delete_highlighted(Program& program, const std::vector<FileEntry>& entries) {
  program.circuit.messages.quiet_message = true;
  set_message(program.screen, "", "Delete file Y/N", "");
  const int answer = read_key(program.screen);
  restore_message_area(program.screen);
  if (answer != 'Y' && answer != 'y') return ListOutcome::kReadAgain;
  FileListState& list = program.file_list;
  const FileEntry& entry = entries[static_cast<std::size_t>(list.page_start + list.cursor)];
  // The entry's name comes from the listing of the data path and holds no
  // separator, so only that folder's own file (or link) is ever removed.
  const std::filesystem::path path = std::filesystem::path(program.circuit.files.data_path.empty()
                                                               ? "."
                                                               : program.circuit.files.data_path) /
                                     entry.name;
  std::error_code error;
  if (!std::filesystem::remove(path, error) || error) {
    beep(program.screen);
    return ListOutcome::kReadAgain;
  }
  file_list_after_delete(list);
  return ListOutcome::kReadAgain;
}

ListOutcome run_list(Program& program, std::vector<FileEntry>& entries, bool& with_pattern) {
  FileListState& list = program.file_list;
  const int count = static_cast<int>(entries.size());
  if (list.page_start + list.cursor >= count) {
    list.page_start = std::max(std::min(list.page_start, count - 1), 0);
    list.cursor = std::max(count - 1 - list.page_start, 0);
  }
  draw_header(program, entries, with_pattern);
  with_pattern = false;
  draw_page(program, list, entries);
  for (;;) {
    if (count > 0) {
      draw_entry(program, list, entries[static_cast<std::size_t>(list.page_start + list.cursor)],
                 list.cursor, true);
    }
    draw_status(program, entries);
    const int previous = list.cursor;
    int key = read_key(program.screen);
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    bool redraw = false;
    switch (key) {
      case key::kEnter:
        if (count == 0) return ListOutcome::kLeave;
        program.circuit.files.settings_from_file_list =
            is_settings_name(entries[static_cast<std::size_t>(list.page_start + list.cursor)].name);
        program.circuit.files.current_file =
            (program.circuit.files.data_path.empty() ? std::string(".")
                                                     : program.circuit.files.data_path) +
            "/" + entries[static_cast<std::size_t>(list.page_start + list.cursor)].name;
        return ListOutcome::kChosen;
      case key::kEsc: return ListOutcome::kLeave;
      case key::kDown: redraw = file_list_down(list, count); break;
      case key::kUp: redraw = file_list_up(list, count); break;
      case key::kRight: redraw = file_list_right(list, count); break;
      case key::kLeft: redraw = file_list_left(list, count); break;
      case 'S':
        list.by_date = !list.by_date;
        sort_file_entries(entries, list.by_date);
        redraw = true;
        break;
      case 'V':
        file_list_toggle_view(list, count);
        redraw = true;
        break;
      case 'D':
        if (count == 0) break;
        return delete_highlighted(program, entries);
      case 'F': {
        program.screen.entry.wildcards_allowed = true;
        const std::string pattern =
            input_text(program.screen, "Enter filespec", "", kEntryFileSpec);
        program.screen.entry.wildcards_allowed = false;
        if (pattern.empty()) break;
        list.file_spec = normalise_file_pattern(pattern);
        list.page_start = list.cursor = 0;
        with_pattern = true;
        return ListOutcome::kReadAgain;
      }
      case 'P': {
        const std::string before = program.circuit.files.data_path;
        enter_data_path(program);
        if (program.circuit.files.data_path == before) break;
        list.page_start = list.cursor = 0;
        with_pattern = true;
        return ListOutcome::kReadAgain;
      }
      default: break;
    }
    if (redraw) {
      draw_page(program, list, entries);
    } else if (previous != list.cursor && count > 0) {
      draw_entry(program, list, entries[static_cast<std::size_t>(list.page_start + previous)],
                 previous, false);
    }
  }
}

}  // namespace

bool show_file_list(Program& program, int resume_window) {
  restore_message_area(program.screen);
  if (!offer_save(program)) return false;
  program.screen.large_smith = true;
  clear_cells(program.screen, kBlue, 24, 0, 79, 29);
  xor_text(program, 50, 30, 14, "Sort");
  xor_text(program, 56, 30, 11, "S,V,P,D,F \x1B\x18\x19\x1A Enter Esc");
  std::vector<FileEntry> entries;
  bool with_pattern = true;
  ListOutcome outcome = ListOutcome::kReadAgain;
  while (outcome == ListOutcome::kReadAgain) {
    bool more_files = false;
    if (!collect_file_entries(program.circuit.files.data_path, program.file_list.file_spec, entries,
                              &more_files)) {
      entries.clear();
      set_message(program.screen, "Cannot read", "the data path", "");
    } else if (more_files) {
      // The list holds 512 names; say so rather than hide the rest.
      show_information(program.screen, "More than 512", "files: 512 of", "them are listed");
    }
    sort_file_entries(entries, program.file_list.by_date);
    outcome = run_list(program, entries, with_pattern);
  }
  restore_message_area(program.screen);
  // The chosen circuit is read before the right-hand side is rebuilt, so
  // that the one replay there draws the circuit now held.
  program.circuit.files.return_window = resume_window;
  program.screen.large_smith = false;
  if (outcome == ListOutcome::kChosen) {
    std::string path = program.circuit.files.current_file;
    read_circuit_file(program, path, false);
  }
  rebuild_right_side(program, key::kF1 + resume_window - 1);
  return true;
}

}  // namespace mivo
