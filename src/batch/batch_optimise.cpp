// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_optimise.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "batch/batch_analysis.h"
#include "circuit/circuit_load.h"
#include "circuit/optimise.h"
#include "files/circuit_writer.h"
#include "files/file_output.h"
#include "files/paths.h"
#include "platform/cp437.h"

namespace mivo {

namespace {

// The message lines are held in code page 437, so each is converted to UTF-8 before printing; the
// file name goes out as given.
void report(std::ostream& err, const std::string& file, const std::vector<std::string>& message) {
  err << "mivo: " << file << ":\n";
  for (const std::string& line : message) err << "  " << cp437_to_utf8(line) << "\n";
}

// Four significant digits: 0.0123456 prints as 0.01235, and very large or small errors switch to
// exponent form, which still fits the 32 bytes.
std::string error_text(double error) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4g", error);
  return buffer;
}

// load_design, its refusal told on err.
bool load_design_told(const std::string& file, Circuit& circuit, std::vector<Goal>& goals,
                      std::vector<DesignVariable>& variables, std::ostream& err) {
  std::vector<std::string> message;
  if (load_design(circuit, file, goals, variables, message)) return true;
  report(err, file, message);
  return false;
}

}  // namespace

// Both modes start here. The checks stop at the first refusal, so a file with neither variables
// nor goals is told only about the variables. On false the circuit, goals and variables may
// already be partly filled and must not be used.
bool load_design(Circuit& circuit, const std::string& file, std::vector<Goal>& goals,
                 std::vector<DesignVariable>& variables, std::vector<std::string>& message) {
  // Set before the load, so that a broken list met while reading already ends the process through
  // end_batch_run.
  circuit.fatal = end_batch_run;
  if (!load_circuit(circuit, file, message)) return false;
  std::vector<std::string> faults;
  goals = read_goal_lines(circuit.goal_lines, faults);
  // Only the first faulty goal line is reported, and one is enough to refuse the whole design.
  if (!faults.empty()) return fail_with(message, {"Goal line", faults.front()});
  if (!list_design_variables(circuit, variables, message)) return false;
  if (variables.empty()) return fail_with(message, {"No design variables", "(a value with ~)"});
  if (goals.empty()) return fail_with(message, {"No goals", "(a \\g section)"});
  return true;
}

std::string design_file_text(const Circuit& circuit) {
  // Stored results belong to the old values, so none are written.
  return circuit_file_text({comment_first_line(circuit.comment_line), circuit.board,
                            circuit.plot_key, circuit.parts, circuit.results, false,
                            circuit.layout.keystroke_list, &circuit.goal_lines});
}

int run_batch_optimise(const OptimiseRequest& request, std::ostream& out, std::ostream& err) {
  Circuit circuit;
  std::vector<Goal> goals;
  std::vector<DesignVariable> variables;
  if (!load_design_told(request.file, circuit, goals, variables, err)) return kNoDesign;
  OptimiseSettings settings;
  settings.global = request.global;
  settings.max_evaluations = request.max_evaluations;
  const OptimiseOutcome outcome = optimise_design(circuit, variables, goals, settings);
  // A message counts as a refusal even when the optimiser ran, and it returns before anything is
  // written.
  if (!outcome.ran || !outcome.message.empty()) {
    report(err, request.file, outcome.message);
    return kNoDesign;
  }

  const std::string target = request.output ? *request.output : circuit.files.current_file;
  // The error_code overload does not throw; a target that does not exist yet gives false and goes
  // on to be written.
  std::error_code error;
  if (std::filesystem::is_directory(target, error)) {
    err << "mivo: " << target << " is a folder\n";
    return kNoDesign;
  }
  // A backup path is worked out only when the circuit's own file is replaced; a file named by the
  // request is written without one.
  const OutputResult written = replace_file(
      target, design_file_text(circuit), request.output ? std::string() : backup_path_for(target));
  if (!written.ok) {
    err << "mivo: cannot write " << target << ": " << std::strerror(written.error_number) << "\n";
    return kNoDesign;
  }

  // Printed only after the file is written, so the listed values are the saved ones. The part's
  // line is taken from the circuit after optimising, and v.part is its index in the parts list.
  for (const DesignVariable& v : variables) {
    const std::string& text = circuit.parts.parts[static_cast<std::size_t>(v.part)].text;
    out << cp437_to_utf8(text) << "  was " << cp437_to_utf8(design_value_text(v)) << "\n";
  }
  out << "goal error " << error_text(outcome.start_error) << " before, "
      << error_text(outcome.best_error) << " after " << outcome.evaluations << " evaluations\n";
  out << (outcome.met ? "every goal met\n" : "a goal is not met\n");
  // The circuit has been written in both cases; the status alone tells a script whether the goals
  // were reached.
  return outcome.met ? kGoalsMet : kGoalsNotMet;
}

int run_batch_yield(const YieldRequest& request, std::ostream& out, std::ostream& err) {
  Circuit circuit;
  std::vector<Goal> goals;
  std::vector<DesignVariable> variables;
  if (!load_design_told(request.file, circuit, goals, variables, err)) return kNoDesign;
  const std::string path = circuit.files.current_file;
  // The estimate fills its circuits through this loader, so each needs its own fatal handler
  // before loading. It holds path by reference, so path must outlive the call below.
  auto load = [&path](Circuit& c, std::vector<std::string>& m) {
    c.fatal = end_batch_run;
    return load_circuit(c, path, m);
  };
  const YieldOutcome outcome = estimate_yield(load, variables, goals, request.settings);
  if (!outcome.ok) {
    report(err, request.file, outcome.message);
    return kNoDesign;
  }
  // Takes a fraction, not a percentage: 0.875 gives "87.5 %".
  auto percent = [](double x) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f %%", 100.0 * x);
    return std::string(buffer);
  };
  // At least 1, so that no samples gives 0 / 1 and not 0 / 0. Being a double, it also keeps the
  // divisions below from truncating: 45 passed of 60 is 0.75.
  const double n = std::max(outcome.samples, 1);
  out << "yield " << percent(outcome.passed / n) << " (95 % interval " << percent(outcome.low)
      << " to " << percent(outcome.high) << ") of " << outcome.samples << " samples\n";
  // goal_passed is read by the goal's index, so it must follow the order of goals and have an
  // entry for each.
  for (std::size_t g = 0; g < goals.size(); ++g) {
    out << "  " << goals[g].text << ": " << percent(outcome.goal_passed[g] / n) << "\n";
  }
  // A low yield is still a successful run; only a failed load or estimate changes the status.
  return 0;
}

}  // namespace mivo
