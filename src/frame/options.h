// SPDX-License-Identifier: GPL-3.0-or-later
// The command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/batch_optimise.h"
#include "batch/batch_options.h"
#include "platform/platform.h"
#include "windows/program.h"

namespace mivo {

struct CommandLine {
  RunOptions run;
  std::vector<KeyEvent> keys;
  bool show_help = false;
  bool show_version = false;
  std::vector<std::string> analyse_files;  // --analyse: batch analysis to Touchstone
  std::optional<std::string> points;       // --points, --from, --to: plot-key lines
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<bool> time_step;                // --time impulse (false) or step (true)
  std::optional<std::string> output_path;       // --output: where the Touchstone file goes
  BatchExport batch_export;                     // --touchstone, --format, --digits, --table
  std::optional<std::string> gerber_file;       // --gerber: Gerber files of the copper
  std::optional<std::string> output_dir;        // --output-dir: their folder
  std::optional<std::string> kicad_file;        // --kicad: the KiCad board
  std::optional<std::string> footprint;         // --footprint: the chip pads of --gerber
  std::optional<std::string> artwork_png_file;  // --artwork-png: a picture of the copper
  std::optional<int> discontinuity_models;      // --discontinuities on (1) or off (0)
  int jobs = 0;                                 // --jobs: threads of a sweep, 0 all cores
  std::optional<OptimiseRequest> optimise;      // --optimise and its options
  std::optional<YieldRequest> yield;            // --yield and its options
  std::string error;                            // what is wrong, empty when the line is good
  bool usage_error = true;                      // false for a key file that cannot be read
};

// The largest key file read: a script of keystrokes never comes near it.
inline constexpr std::size_t kMaxKeyFileBytes = 4u << 20;
inline constexpr int kMaxJobs = 1024;

// The arguments after the program's name, read as getopt_long does
// (--opt=value, unique abbreviations, "--" ending the options).
CommandLine parse_command_line(const std::vector<std::string>& arguments);

// "usage: mivo ..." and the option list.
std::string usage_text();
// The two lines of a usage error.
std::string usage_error_text(const std::string& error);
// "mivo <version>" and the options the program was built with.
std::string version_text();

}  // namespace mivo
