// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/plot/export_keys.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "circuit/noise_sweep.h"
#include "circuit/port_sweep.h"
#include "files/file_output.h"
#include "files/paths.h"
#include "files/touchstone_writer.h"
#include "platform/os.h"
#include "platform/png_writer.h"
#include "screen/screen.h"
#include "screen/text_entry.h"
#include "windows/plot/plot_lines.h"
#include "windows/plot/plot_sweep.h"
#include "windows/plot/plot_window.h"

namespace mivo {

namespace {

namespace fs = std::filesystem;

// The reason of a failed write, cut to the message box's width.
std::string reason_text(int error_number) {
  return std::string(std::strerror(error_number)).substr(0, kMessageLineLength);
}

// The grid and port needs of the plotted sweep, kept across an export's own
// sweep so that the markers and read-outs stay those of the plot.
struct PlotGrid {
  explicit PlotGrid(const AnalysisState& analysis)
      : needs(analysis.needs),
        curves(analysis.curves),
        point_frequencies(analysis.point_frequencies),
        component_sweep(analysis.component_sweep),
        time_domain(analysis.time_domain),
        x0(analysis.x0),
        dx(analysis.dx),
        intervals(analysis.intervals),
        point(analysis.point),
        frequency(analysis.frequency) {}
  void restore(AnalysisState& analysis) const {
    analysis.needs = needs;
    analysis.curves = curves;
    analysis.point_frequencies = point_frequencies;
    analysis.component_sweep = component_sweep;
    analysis.time_domain = time_domain;
    analysis.x0 = x0;
    analysis.dx = dx;
    analysis.intervals = intervals;
    analysis.point = point;
    analysis.frequency = frequency;
  }
  PortNeeds needs;
  std::array<CurveSelection, 4> curves;
  std::vector<double> point_frequencies;
  bool component_sweep;
  bool time_domain;
  double x0, dx;
  int intervals, point;
  double frequency;
};

// Writes the PNG to a temporary file beside the target and renames it over
// the target, so that a full disc never leaves a cut picture or loses the
// file it was to replace. 0, or the errno of the step that failed.
int write_png_whole(const std::string& target, const std::vector<std::uint8_t>& pixels,
                    const std::array<std::uint32_t, 16>& palette) {
  const fs::path path(target);
  const fs::path temporary =
      path.parent_path() / ("." + path.filename().string() + "." + std::to_string(::getpid()));
  std::string error;
  errno = 0;
  if (!write_indexed_png(temporary.string(), pixels, kScreenWidth, kScreenHeight, palette, error)) {
    const int failed = errno != 0 ? errno : EIO;
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return failed;
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    const int failed = errno;
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return failed;
  }
  return 0;
}

// A name with the extension appended when it has none: in lower case when
// the name's letters are all lower case, else as given (upper case).
std::string with_extension(const std::string& name, std::string_view extension) {
  const std::string base = file_name_part(name);
  if (base.empty() || base.find('.') != std::string::npos) return name;
  const bool capitals = base.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos;
  std::string ext(extension);
  if (!capitals) {
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name + ext;
}

// The entered name as a path: ~ is the home folder, a relative name lies in
// the data path.
std::string output_path_of(const FilesState& files, const std::string& name) {
  std::string path = name.substr(0, kMaxPathLength);
  if (path == "~" || path.starts_with("~/")) path = os::home_dir() + path.substr(1);
  if (!path.starts_with('/')) {
    const std::string folder = files.data_path.empty() ? files.start_dir : files.data_path;
    path = (folder.empty() ? std::string(".") : folder) + "/" + path;
  }
  return path;
}

}  // namespace

std::string circuit_stem(const FilesState& files) {
  std::string stem = files.current_name.empty() ? std::string("MIVO") : files.current_name;
  const std::size_t dot = stem.rfind('.');
  if (dot != std::string::npos && dot > 0) stem.erase(dot);
  return stem;
}

std::string ask_output_path(Program& program, std::string_view what, const std::string& stem,
                            std::string_view extension) {
  const std::string default_name = with_extension(stem, extension);
  const std::string entry =
      input_text(program.screen, std::string(what) + " <" + default_name + ">", "", kEntryFileName);
  if (program.screen.entry.entry_cancelled) return "";
  const std::string path = output_path_of(
      program.circuit.files, entry.empty() ? default_name : with_extension(entry, extension));
  const std::string shown = file_name_part(path);
  std::error_code error;
  if (fs::is_directory(path, error)) {
    set_message(program.screen, shown.substr(0, kMessageLineLength),
                "is a folder:", "nothing written");
    return "";
  }
  if (fs::exists(path, error)) {
    set_message(program.screen, "File exists!", shown.substr(0, kMessageLineLength),
                "Over write? Y/N");
    const int key = wait_key(program.screen);
    restore_message_area(program.screen);
    if (key != 'Y' && key != 'y') return "";
  }
  return path;
}

void export_touchstone(Program& program) {
  restore_message_area(program.screen);
  if (analysis_refused(program)) return;
  // A connector that is not joined is not written, as in the batch.
  const std::vector<int> joined = joined_ports(program.circuit.layout);
  const int ports = static_cast<int>(joined.size());
  if (program.circuit.layout.store.first_net == nullptr || ports == 0) {
    set_message(program.screen, "No connected port", "to write a", "Touchstone file");
    return;
  }
  // A component sweep gives a table of the swept value, named as the batch
  // analysis names it.
  const bool table = program.circuit.parts.sweep_active;
  const std::string extension = table ? ".TXT" : ".S" + std::to_string(ports) + "P";
  const std::string path =
      table
          ? ask_output_path(program, "Sweep table", circuit_stem(program.circuit.files) + "-sweep",
                            extension)
          : ask_output_path(program, "Touchstone", circuit_stem(program.circuit.files), extension);
  if (path.empty()) return;

  const PlotGrid plotted(program.circuit.analysis);
  BatchSweep sweep;
  std::vector<std::string> message;
  bool swept = sweep_all_ports(program.circuit, sweep, message, [&program](Circuit&) {
    sync_plot_lines(program);
    return check_plot_parameters(program);
  });
  // The NF plot on screen asks for the noise parameters in the file too.
  std::vector<NoiseParameters> noise;
  std::vector<std::string> warnings;
  if (swept && program.plot_window.noise_mode && !table) {
    swept = touchstone_noise_rows(program.circuit, sweep, 1, noise, message, warnings);
  }
  plotted.restore(program.circuit.analysis);
  if (!swept) {
    message.resize(3);
    set_message(program.screen, message[0], message[1], message[2]);
    return;
  }
  const std::string shown = file_name_part(path).substr(0, kMessageLineLength);
  const OutputResult written =
      replace_file(path, joined_ports_touchstone(program.circuit, sweep, {}, noise), "");
  if (!written.ok) {
    set_message(program.screen, "Cannot write", shown, reason_text(written.error_number));
    return;
  }
  show_information(program.screen, table ? "Sweep table written:" : "Touchstone written:", shown,
                   "");
}

void export_screen_png(Program& program) {
  // The picture is the screen as it was when the key came, without the
  // entry box and messages that follow.
  const std::vector<std::uint8_t> pixels = program.screen.display.pixels();
  const std::array<std::uint32_t, 16> palette = program.screen.display.palette_rgb();
  restore_message_area(program.screen);
  const std::string path =
      ask_output_path(program, "PNG file", circuit_stem(program.circuit.files), ".PNG");
  if (path.empty()) return;
  const std::string shown = file_name_part(path).substr(0, kMessageLineLength);
  const int failed = write_png_whole(path, pixels, palette);
  if (failed != 0) {
    set_message(program.screen, "Cannot write", shown, reason_text(failed));
    return;
  }
  show_information(program.screen, "Screen written:", shown, "");
}

}  // namespace mivo
