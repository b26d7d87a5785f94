// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real mivo executable headless with a key script and collects what
// it leaves behind: status, standard output and error, screen dump, beeps.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mivo::test {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
  std::string dump;               // the screen dump, when one was asked for
  std::vector<std::string> rows;  // the dump split into rows
  int beeps = 0;
  std::filesystem::path screenshot;
  std::string settings_after;  // SETUP.MIV of the program folder after a run with settings

  // Row r (1-based) of the dump, or empty.
  std::string row(int r) const;
  // Row r with every cell as one character ('#' for one outside ASCII), so
  // that positions are columns.
  std::string cells(int r) const;
};

struct RunSpec {
  std::vector<std::string> args{};  // after --headless
  std::string keys{};               // passed as --keys when not empty
  bool dump = true;
  bool screenshot = false;
  std::filesystem::path work_dir{};  // the current folder of the run (a fresh one when empty)
  // When set, mivo runs from a folder of its own that holds this text as its
  // SETUP.MIV (no SETUP.MIV at all for nullopt_settings()).
  std::optional<std::string> settings{};
  std::vector<std::string> env{};  // NAME=VALUE entries that replace or add to the environment
  int file_size_blocks = 0;        // a limit on the size of written files (512-byte blocks)
  bool file_size_signal_ignored = true;  // false: mivo starts with SIGXFSZ at its default
  bool headless = true;                  // false: a window run (no --headless)
  std::string stdout_path{};             // standard output goes here (/dev/full) instead of out
};

// The settings value for a program folder without any SETUP.MIV.
inline const std::string& nullopt_settings() {
  static const std::string none = "(no settings file)";
  return none;
}

// The shipped default settings file with its parts section replaced by these
// lines (CR LF added to each).
std::string settings_with_parts(const std::vector<std::string>& part_lines);

// The whole content of a file, empty when it cannot be read.
std::string file_text(const std::filesystem::path& path);

RunResult run_mivo(const RunSpec& request);

// Whether text holds part.
bool contains(const std::string& text, const std::string& part);

// The interior (columns 2 to 23) of a row of the left-column windows, trailing
// blanks removed; empty when the row does not start with the frame's side.
std::string left_window_row(const RunResult& run, int r);

// A fresh empty folder under the system's temporary folder.
std::filesystem::path fresh_dir(const std::string& name);

#ifdef MIVO_FAULT_SHIM
// The environment of a run under the fault shim (tests/fault_shim), with the
// settings that turn its faults on.
inline std::vector<std::string> shim_env(std::vector<std::string> faults) {
  faults.push_back(std::string("LD_PRELOAD=") + MIVO_FAULT_SHIM);
  // The sanitizer runtime, where there is one, need not come first.
  const char* asan = std::getenv("ASAN_OPTIONS");
  faults.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                   ":verify_asan_link_order=0");
  return faults;
}
#endif

}  // namespace mivo::test

namespace mivo::test {

// The screenshot as 0xRRGGBB pixels, 640 x 480 (empty when unreadable).
std::vector<std::uint32_t> read_screenshot(const std::filesystem::path& path);

// How many pixels of the 1-based character cell have the colour.
int pixels_in_cell(const std::vector<std::uint32_t>& screen, int column, int row,
                   std::uint32_t rgb);

inline constexpr std::uint32_t kWhite = 0xFFFFFF;       // colour 15
inline constexpr std::uint32_t kLightGreen = 0x55FF55;  // colour 10
inline constexpr std::uint32_t kLightCyan = 0x55FFFF;   // colour 11
inline constexpr std::uint32_t kYellow = 0xFFFF55;      // colour 14
inline constexpr std::uint32_t kLightBlue = 0x5555FF;   // colour 9
inline constexpr std::uint32_t kLightRed = 0xFF5555;    // colour 12

}  // namespace mivo::test
