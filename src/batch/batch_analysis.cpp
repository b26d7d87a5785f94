#include "batch/batch_analysis.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <iostream>
#include <ostream>

#include "circuit/circuit_load.h"
#include "circuit/port_sweep.h"
#include "files/file_output.h"
#include "files/touchstone_writer.h"
#include "messages/exit_codes.h"
#include "platform/cp437.h"
#include "platform/os.h"

namespace mivo {

void end_batch_run(int code) {
  std::cout.flush();
  std::cerr << "mivo: FATAL ERROR: " << list_fault_name(code) << "\n";
  std::exit(code);
}

bool apply_plot_key_overrides(Circuit& circuit, const PlotKeyOverrides& overrides,
                              std::vector<std::string>& message) {
  const std::pair<const std::optional<std::string>*, int> lines[] = {
      {&overrides.points, kEntryPts}, {&overrides.from, kEntryFl}, {&overrides.to, kEntryFu}};
  for (const auto& [given, entry] : lines) {
    if (!*given) continue;
    const std::string& value = **given;
    // The PLOT window's lines hold 8 characters.
    if (value.empty() || value.size() > 8) {
      return fail_with(message, {"Bad value", "\"" + value.substr(0, 12) + "\"", "(1 to 8 characters)"});
    }
    circuit.plot_key.text[static_cast<std::size_t>(entry)] = value;
  }
  return true;
}

SweepThreads batch_sweep_threads(const std::string& file, const PlotKeyOverrides& overrides,
                                 int jobs) {
  return {jobs, [file, overrides](Circuit& worker) {
            std::vector<std::string> ignored;
            return load_circuit(worker, file, ignored) &&
                   apply_plot_key_overrides(worker, overrides, ignored);
          }};
}

std::string batch_output_name(const std::string& circuit_name, const BatchSweep& sweep) {
  std::string stem = circuit_name;
  const std::size_t dot = stem.rfind('.');
  if (dot != std::string::npos && dot > 0) stem.erase(dot);
  const bool capitals = stem.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos;
  if (sweep.component_sweep) return stem + (capitals ? "-sweep.TXT" : "-sweep.txt");
  const std::string n = std::to_string(sweep.ports);
  return stem + (capitals ? ".S" + n + "P" : ".s" + n + "p");
}

namespace {

// One circuit of a batch call; output_dir decides the output's name when set.
int analyse_one(const std::string& file, const std::optional<std::string>& output,
                const std::optional<std::string>& output_dir, const PlotKeyOverrides& overrides,
                int jobs, std::ostream& out, std::ostream& err) {
  Circuit circuit;
  circuit.fatal = end_batch_run;
  std::vector<std::string> message;
  BatchSweep sweep;
  if (!load_circuit(circuit, file, message) ||
      !apply_plot_key_overrides(circuit, overrides, message) ||
      !sweep_all_ports(circuit, sweep, message, check_plot_key,
                       batch_sweep_threads(file, overrides, jobs))) {
    err << "mivo: " << file << ":\n";
    for (const std::string& line : message) err << "  " << cp437_to_utf8(line) << "\n";
    return 1;
  }
  const std::string text = touchstone_text(circuit.board, circuit.comment_line, circuit.parts.sweep,
                                           sweep, circuit.files.current_name);
  std::optional<std::string> target = output;
  if (output_dir) {
    target =
        (std::filesystem::path(*output_dir) / batch_output_name(circuit.files.current_name, sweep))
            .string();
  }
  if (!target) {
    out << text;
    out.flush();
    return out ? 0 : 1;
  }
  std::error_code error;
  if (std::filesystem::is_directory(*target, error)) {
    err << "mivo: " << *target << " is a folder\n";
    return 1;
  }
  const OutputResult written = replace_file(*target, text, "");
  if (!written.ok) {
    err << "mivo: cannot write " << *target << ": " << std::strerror(written.error_number) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int run_batch_analysis(const std::string& file, const std::optional<std::string>& output,
                       std::ostream& out, std::ostream& err) {
  os::retain_freed_memory();
  return analyse_one(file, output, std::nullopt, {}, 0, out, err);
}

int run_batch_analyses(const BatchRequest& request, std::ostream& out, std::ostream& err) {
  os::retain_freed_memory();
  if (request.output_dir) {
    std::error_code error;
    std::filesystem::create_directories(*request.output_dir, error);
    if (!std::filesystem::is_directory(*request.output_dir, error)) {
      err << "mivo: cannot make the folder " << *request.output_dir << "\n";
      return 1;
    }
  }
  int status = 0;
  for (const std::string& file : request.files) {
    if (analyse_one(file, request.output, request.output_dir, request.overrides, request.jobs, out,
                    err) != 0) {
      status = 1;
    }
  }
  return status;
}

}  // namespace mivo
