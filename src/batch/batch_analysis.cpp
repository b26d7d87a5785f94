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

#include "analysis/plot_key.h"
#include "circuit/circuit_load.h"
#include "circuit/port_sweep.h"
#include "files/output_target.h"
#include "files/touchstone_writer.h"
#include "messages/exit_codes.h"
#include "parts/values.h"
#include "platform/cp437.h"
#include "platform/os.h"

namespace mivo {

void end_batch_run(int code) {
  std::cout.flush();
  std::cerr << "mivo: FATAL ERROR: " << list_fault_name(code) << "\n";
  std::exit(code);
}

std::optional<std::string> fitted_plot_key_value(int entry, const std::string& given) {
  const std::size_t width = static_cast<std::size_t>(plot_entry_value_length(entry));
  if (given.size() <= width) return given;
  // Only a plain decimal can be shortened; the shorter text is the same
  // decimal, so it reads back as the same number.
  double value = 0;
  int fail_position = 0;
  if (!convert_decimal(given, false, value, fail_position)) return std::nullopt;
  std::string sign;
  std::string digits = given;
  if (digits[0] == '+' || digits[0] == '-') {
    if (digits[0] == '-') sign = "-";
    digits.erase(0, 1);
  }
  if (digits.find('.') != std::string::npos) {
    digits.erase(digits.find_last_not_of('0') + 1);
    if (digits.back() == '.') digits.pop_back();
  }
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.empty()) digits = "0";
  if (digits == "0") sign.clear();
  const std::string shorter = sign + digits;
  if (shorter.size() > width) return std::nullopt;
  return shorter;
}

bool apply_plot_key_overrides(Circuit& circuit, const PlotKeyOverrides& overrides,
                              std::vector<std::string>& message) {
  const std::pair<const std::optional<std::string>*, int> lines[] = {
      {&overrides.points, kEntryPts}, {&overrides.from, kEntryFl}, {&overrides.to, kEntryFu}};
  for (const auto& [given, entry] : lines) {
    if (!*given) continue;
    const std::string& value = **given;
    const std::optional<std::string> fitted = fitted_plot_key_value(entry, value);
    if (value.empty() || !fitted) {
      const int width = plot_entry_value_length(entry);
      return fail_with(message, {"Bad value", "\"" + value.substr(0, 12) + "\"",
                                 "(1 to " + std::to_string(width) + " characters)"});
    }
    circuit.plot_key.text[static_cast<std::size_t>(entry)] = *fitted;
  }
  return true;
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
                std::ostream& out, std::ostream& err) {
  Circuit circuit;
  circuit.fatal = end_batch_run;
  std::vector<std::string> message;
  BatchSweep sweep;
  if (!load_circuit(circuit, file, message) ||
      !apply_plot_key_overrides(circuit, overrides, message) ||
      !sweep_all_ports(circuit, sweep, message)) {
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
    if (out) return 0;
    err << "mivo: cannot write to standard output: " << stream_failure_reason(out) << "\n";
    return 1;
  }
  const OutputResult written = write_output(*target, text);
  if (!written.ok) {
    if (written.error_number == EISDIR) {
      err << "mivo: " << *target << " is a folder\n";
    } else {
      err << "mivo: cannot write " << *target << ": " << std::strerror(written.error_number)
          << "\n";
    }
    return 1;
  }
  return 0;
}

}  // namespace

int run_batch_analysis(const std::string& file, const std::optional<std::string>& output,
                       std::ostream& out, std::ostream& err) {
  os::retain_freed_memory();
  return analyse_one(file, output, std::nullopt, {}, out, err);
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
    if (analyse_one(file, request.output, request.output_dir, request.overrides, out, err) != 0) {
      status = 1;
    }
  }
  return status;
}

}  // namespace mivo
