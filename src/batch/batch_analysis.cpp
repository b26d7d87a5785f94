// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_analysis.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <ostream>
#include <sstream>
#include <system_error>
#include <thread>

#include "analysis/node_models.h"
#include "analysis/plot_key.h"
#include "batch/batch_table.h"
#include "circuit/circuit_load.h"
#include "circuit/noise_sweep.h"
#include "circuit/port_sweep.h"
#include "files/output_target.h"
#include "files/touchstone_writer.h"
#include "messages/exit_codes.h"
#include "parts/values.h"
#include "platform/cp437.h"
#include "platform/os.h"

namespace mivo {

int write_batch_output(const std::optional<std::string>& target, const std::string& text,
                       std::ostream& out, std::ostream& err) {
  if (!target) {
    out << text;
    out.flush();
    if (out) return 0;
    err << "mivo: cannot write to standard output: " << stream_failure_reason(out) << "\n";
    return 1;
  }
  const OutputResult written = write_output(*target, text);
  if (written.ok) return 0;
  if (written.error_number == EISDIR) {
    err << "mivo: " << *target << " is a folder\n";
  } else {
    err << "mivo: cannot write " << *target << ": " << std::strerror(written.error_number) << "\n";
  }
  return 1;
}

void end_batch_run(int code) {
  std::cout.flush();
  std::cerr << "mivo: FATAL ERROR: " << list_fault_name(code) << "\n";
  std::exit(code);
}

std::optional<std::string> fitted_plot_key_value(int entry, const std::string& given) {
  // A batch sweep takes more points than the PLOT window's line shows.
  const std::size_t width = entry == kEntryPts
                                ? kBatchPointsLength
                                : static_cast<std::size_t>(plot_entry_value_length(entry));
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
      const int width = entry == kEntryPts ? static_cast<int>(kBatchPointsLength)
                                           : plot_entry_value_length(entry);
      return fail_with(message, {"Bad value", "\"" + value.substr(0, 12) + "\"",
                                 "(1 to " + std::to_string(width) + " characters)"});
    }
    circuit.plot_key.text[static_cast<std::size_t>(entry)] = *fitted;
  }
  if (overrides.discontinuity_models) circuit.board.dm = *overrides.discontinuity_models;
  return true;
}

SweepThreads batch_sweep_threads(const std::string& file, const PlotKeyOverrides& overrides,
                                 int jobs) {
  return {jobs, [file, overrides](Circuit& worker) {
            std::vector<std::string> ignored;
            if (!load_circuit(worker, file, ignored)) return false;
            worker.max_points = kBatchMaxPoints;  // as the circuit it works for
            return apply_plot_key_overrides(worker, overrides, ignored);
          }};
}

SweepThreads batch_sweep_threads(std::shared_ptr<const ReadCircuitFile> file,
                                 const PlotKeyOverrides& overrides, int jobs) {
  return {jobs, [file = std::move(file), overrides](Circuit& worker) {
            std::vector<std::string> ignored;
            if (!take_circuit_file(worker, *file, ignored)) return false;
            worker.max_points = kBatchMaxPoints;  // as the circuit it works for
            return apply_plot_key_overrides(worker, overrides, ignored);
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

std::uint64_t batch_sweep_bytes(std::uint64_t points, int ports, int digits) {
  const auto entries = static_cast<std::uint64_t>(ports) * static_cast<std::uint64_t>(ports);
  // Per point: the S row with its vector and heap overhead, two frequencies,
  // and the written numbers (a number, a blank and room for "e-100"), twice:
  // the threads' texts of their runs and the whole text are held together.
  const std::uint64_t held = entries * 16 + 24 + 16 + 16;
  const std::uint64_t text = (2 * entries + 1) * static_cast<std::uint64_t>(digits + 8);
  return points * (held + 2 * text);
}

bool batch_sweep_fits(std::uint64_t points, int ports, int digits, std::uint64_t free_bytes,
                      std::vector<std::string>& message) {
  const std::uint64_t needed = batch_sweep_bytes(points, ports, digits);
  if (needed <= free_bytes) return true;
  auto megabytes = [](std::uint64_t bytes) { return std::to_string((bytes + 999999) / 1000000); };
  return fail_with(message, {"Not enough memory", "for " + std::to_string(points) + " points",
                             "(about " + megabytes(needed) + " MB needed, " +
                                 megabytes(free_bytes) + " MB free)"});
}

namespace {

// The point count the plot key asks for, when it reads as a number (the
// grid check gives the message otherwise).
std::uint64_t requested_points(const Circuit& circuit) {
  const std::string& text = circuit.plot_key.text[static_cast<std::size_t>(kEntryPts)];
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (!(value >= 1) || !(value <= 1e9)) return 0;
  return static_cast<std::uint64_t>(value);
}

// The Touchstone text, or the table, of a swept circuit, and the number of
// ports written; false with the message when the output cannot be made.
bool output_text(Circuit& circuit, const BatchSweep& sweep, const BatchExport& exports,
                 std::string& text, std::vector<std::string>& message,
                 std::vector<std::string>& warnings, int& written_ports) {
  written_ports = sweep.ports;
  if (!exports.table.empty()) {
    return figures_table(circuit, sweep, exports.table, text, message, warnings);
  }
  if (exports.touchstone.version == 2 && sweep.component_sweep) {
    return fail_with(message, {"Touchstone 2", "needs a frequency", "sweep"});
  }
  const std::vector<int> ports = joined_ports(circuit.layout);
  if (!ports.empty()) written_ports = std::min(written_ports, static_cast<int>(ports.size()));
  std::vector<NoiseParameters> noise;
  if (exports.noise && !touchstone_noise_rows(circuit, sweep, exports.touchstone.version, noise,
                                              message, warnings)) {
    return false;
  }
  text = joined_ports_touchstone(circuit, sweep, exports.touchstone, noise);
  return true;
}

// How one circuit of a call is analysed: the threads of its sweep, and how
// many circuits are analysed at once, which share the free memory.
struct FileRun {
  int jobs = 0;
  int alongside = 1;
  bool deferred = false;  // its share was too small, the whole is not: left for later
};

// One circuit of a batch call; output_dir decides the output's name when set.
int analyse_one(const std::string& file, const std::optional<std::string>& output,
                const std::optional<std::string>& output_dir, const PlotKeyOverrides& overrides,
                const BatchExport& exports, FileRun& run, std::ostream& out, std::ostream& err) {
  Circuit circuit;
  circuit.fatal = end_batch_run;
  std::vector<std::string> message;
  std::vector<std::string> warnings;
  BatchSweep sweep;
  int written_ports = 0;
  std::string text;
  // Read once: the worker circuits of the sweep take the same records.
  auto file_read = std::make_shared<ReadCircuitFile>();
  bool ok = read_circuit_file(circuit, file, *file_read, message) &&
            take_circuit_file(circuit, *file_read, message) &&
            apply_plot_key_overrides(circuit, overrides, message);
  if (ok) {
    // The circuit file's stored sweep was read with the window's limit.
    circuit.max_points = kBatchMaxPoints;
    const std::uint64_t points = requested_points(circuit);
    const int ports = std::max(1, static_cast<int>(joined_ports(circuit.layout).size()));
    // A system that does not say what is free is not refused.
    const std::uint64_t free_bytes = os::free_memory_bytes();
    const bool checked = points <= static_cast<std::uint64_t>(kBatchMaxPoints) && free_bytes != 0;
    ok =
        !checked || batch_sweep_fits(points, ports, exports.touchstone.digits, free_bytes, message);
    std::vector<std::string> unused;
    if (ok && checked && run.alongside > 1 &&
        !batch_sweep_fits(points, ports, exports.touchstone.digits,
                          free_bytes / static_cast<std::uint64_t>(run.alongside), unused)) {
      run.deferred = true;
      return 0;
    }
  }
  try {
    const SweepThreads threads = batch_sweep_threads(file_read, overrides, run.jobs);
    if (exports.table.empty() && exports.touchstone.version == 1 && !exports.noise) {
      // The rows are written by the threads that analysed them (the noise
      // block needs the whole sweep, so it takes the other way).
      ok = ok && sweep_all_ports_touchstone(circuit, sweep, exports.touchstone, text, message,
                                            check_plot_key, threads);
      const std::vector<int> ports = joined_ports(circuit.layout);
      written_ports =
          ports.empty() ? sweep.ports : std::min(sweep.ports, static_cast<int>(ports.size()));
    } else {
      ok = ok && sweep_all_ports(circuit, sweep, message, check_plot_key, threads) &&
           output_text(circuit, sweep, exports, text, message, warnings, written_ports);
    }
  } catch (const std::bad_alloc&) {
    ok = fail_with(message,
                   {"Not enough memory", "for " + std::to_string(sweep.s.size()) + " points"});
  }
  if (!ok) {
    err << "mivo: " << file << ":\n";
    for (const std::string& line : message) err << "  " << cp437_to_utf8(line) << "\n";
    return 1;
  }
  // A node whose discontinuity model left its range is said once per sweep.
  if (const std::vector<std::string> note = model_range_message(circuit.analysis); !note.empty()) {
    warnings.push_back(note[0] + " " + note[1] + " " + note[2]);
  }
  for (const std::string& line : warnings) err << "mivo: " << file << ": " << line << "\n";
  std::optional<std::string> target = output;
  if (output_dir) {
    BatchSweep shape;
    shape.ports = written_ports;
    shape.component_sweep = sweep.component_sweep;
    std::string name = batch_output_name(circuit.files.current_name, shape);
    if (!exports.table.empty()) name = table_output_name(circuit.files.current_name);
    target = (std::filesystem::path(*output_dir) / name).string();
  }
  return write_batch_output(target, text, out, err);
}

// The circuits of a call on threads of their own, each taking the next
// circuit not yet begun; what each prints comes out in the order of the call,
// as soon as the circuits before it are done. A circuit whose share of the
// free memory is too small for its sweep is analysed alone afterwards.
int analyse_alongside(const BatchRequest& request, int threads, std::ostream& out,
                      std::ostream& err) {
  struct Done {
    std::string out, err;
    int status = 0;
    bool finished = false;
  };
  const std::size_t count = request.files.size();
  std::vector<Done> done(count);
  std::vector<std::size_t> deferred;
  std::mutex printing;
  std::size_t printed = 0;
  int status = 0;
  // Under printing: every finished circuit whose turn has come.
  const auto print_ready = [&] {
    for (; printed < count && done[printed].finished; ++printed) {
      out << done[printed].out;
      err << done[printed].err;
      if (done[printed].status != 0) status = 1;
    }
  };
  const auto analyse = [&](std::size_t k, FileRun run) {
    std::ostringstream file_out;
    std::ostringstream file_err;
    const int file_status =
        analyse_one(request.files[k], request.output, request.output_dir, request.overrides,
                    request.exports, run, file_out, file_err);
    const std::lock_guard lock(printing);
    if (run.deferred) {
      deferred.push_back(k);
      return;
    }
    done[k] = {file_out.str(), file_err.str(), file_status, true};
    print_ready();
  };
  // The cores left over go to the circuits' sweeps.
  const int cores = sweep_thread_count(request.jobs, std::numeric_limits<int>::max(), 1);
  const FileRun shared{std::max(1, cores / threads), threads};
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t k = next++; k < count; k = next++) analyse(k, shared);
  };
  {
    std::vector<std::jthread> workers;
    for (int t = 1; t < threads; ++t) {
      try {
        workers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // no more threads: the others take their circuits
      }
    }
    work();
  }
  std::sort(deferred.begin(), deferred.end());
  for (const std::size_t k : deferred) analyse(k, FileRun{request.jobs, 1});
  out.flush();
  return status;
}

}  // namespace

int run_batch_analysis(const std::string& file, const std::optional<std::string>& output,
                       std::ostream& out, std::ostream& err) {
  os::retain_freed_memory();
  FileRun run;
  return analyse_one(file, output, std::nullopt, {}, {}, run, out, err);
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
  // Several circuits take a thread each, by the rule a sweep's points do.
  const int threads = sweep_thread_count(request.jobs, static_cast<int>(request.files.size()), 1);
  if (threads > 1) return analyse_alongside(request, threads, out, err);
  int status = 0;
  for (const std::string& file : request.files) {
    FileRun run{request.jobs};
    if (analyse_one(file, request.output, request.output_dir, request.overrides, request.exports,
                    run, out, err) != 0) {
      status = 1;
    }
  }
  return status;
}

}  // namespace mivo
