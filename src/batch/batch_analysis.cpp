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
#include <ostream>

#include "analysis/sweep.h"
#include "board/board_params.h"
#include "windows/board_window.h"
#include "windows/plot/plot_lines.h"
#include "windows/plot/plot_window.h"
#include "files/circuit_reader.h"
#include "files/file_output.h"
#include "files/paths.h"
#include "frame/exit_handler.h"
#include "layout/layout.h"
#include "layout/layout_ops.h"
#include "parts/device_unit.h"
#include "parts/line_synthesis.h"
#include "parts/parts_list.h"
#include "parts/values.h"
#include "platform/cp437.h"
#include "platform/headless.h"

namespace mivo {

namespace {

bool fail(std::vector<std::string>& message, std::vector<std::string> lines) {
  message = std::move(lines);
  return false;
}

// The frequency unit of the board's fd prefix, with the factor that turns
// fd units into that unit (prefixes without a Touchstone unit give Hz).
struct FrequencyUnit {
  const char* name;
  double factor;
};
FrequencyUnit frequency_unit(char prefix) {
  switch (prefix) {
    case ' ': return {"Hz", 1};
    case 'k': return {"kHz", 1};
    case 'M': return {"MHz", 1};
    case 'G': return {"GHz", 1};
    case 'T': return {"THz", 1};
    default: return {"Hz", prefix_multiplier(prefix)};
  }
}

// " magnitude angle" in degrees.
void append_pair(std::string& text, const Complex& s) {
  const double magnitude = c_abs(s);
  const double angle = magnitude == 0 ? 0 : std::atan2(s.im, s.re) * 180 / std::numbers::pi;
  text += ' ';
  append_number(text, magnitude);
  text += ' ';
  append_number(text, angle);
}

}  // namespace

std::vector<std::string> take_message(Program& program) {
  MessageState& messages = program.circuit.messages;
  if (messages.message_code != 0) load_coded_message(messages, program.circuit.errors.error_type_letter);
  std::vector<std::string> lines;
  for (std::string& line : messages.message_lines) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos) {
      const std::size_t last = line.find_last_not_of(' ');
      lines.push_back(line.substr(first, last - first + 1));
    }
    line.clear();
  }
  if (lines.empty()) lines.push_back("Error in the circuit");
  return lines;
}

void append_number(std::string& text, double x) {
  char digits[40];
  const auto end = std::to_chars(digits, digits + sizeof digits, x == 0 ? 0.0 : x,
                                 std::chars_format::general, 12);
  text.append(digits, end.ptr);
}

bool load_circuit_for_analysis(Program& program, const std::string& path,
                               std::vector<std::string>& message) {
  std::error_code error;
  std::ifstream file;
  std::string found = resolve_existing_path(path);
  // A name without an extension is a .MIV file, as on the command line.
  if (!std::filesystem::exists(found, error) && std::filesystem::path(path).extension().empty()) {
    const bool lower = path.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
    found = resolve_existing_path(path + (lower ? ".miv" : ".MIV"));
  }
  // The window's words, with the system's reason for a script's log.
  const auto status = std::filesystem::status(found, error);
  if (error || !std::filesystem::exists(status)) {
    return fail(message, {"File not found", path, "cannot open: " + error.message()});
  }
  if (!std::filesystem::is_regular_file(status)) {
    return fail(message, {"File not found", path, "cannot open: not a regular file"});
  }
  file.open(found, std::ios::binary);
  if (!file.is_open()) {
    return fail(message,
                {"File not found", path, std::string("cannot open: ") + std::strerror(errno)});
  }
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) return fail(message, {"Cannot read", path});

  FilesState& files = program.circuit.files;
  files.current_file = found;
  files.current_name = file_name_part(found);
  // Device files are looked for beside the circuit.
  const std::filesystem::path folder = std::filesystem::absolute(found, error).parent_path();
  files.data_path = folder.string();
  files.program_dir = files.data_path;
  files.no_file_argument = false;

  CircuitContents contents;
  set_board_defaults(contents.board);
  contents.plot_key = program.circuit.plot_key;
  contents.keystrokes.clear();
  const ReadOutcome outcome = parse_circuit_text(text, program.circuit.max_points, contents);
  if (outcome == ReadOutcome::faulty_board) {
    return fail(message, {files.current_name, "has a faulty line", "in its board section"});
  }
  if (outcome != ReadOutcome::read || !contents.board_read) {
    return fail(message, {"Improper Mivo file", files.current_name});
  }
  for (int i = kParamO; i <= kParamM; ++i) {
    if (!contents.board.unit_ok[static_cast<std::size_t>(i)]) {
      return fail(message, {".MIV has bad unit", "in board line " + std::to_string(i)});
    }
  }

  program.circuit.comment_line = contents.comment_line;
  program.circuit.board = contents.board;
  set_resolution_texts(program.circuit.messages, program.circuit.board.r);
  recompute_board(program);
  if (!program.circuit.messages.message_lines[0].empty() || !program.circuit.messages.message_lines[1].empty() ||
      program.circuit.messages.message_code != 0) {
    message = take_message(program);
    return false;
  }
  if (!check_board_lines(program.circuit.board, program.board_window, program.circuit.messages)) {
    message = take_message(program);
    return false;
  }
  program.circuit.plot_key = contents.plot_key;
  for (int k = 0; k < kPartCount; ++k) {
    PartRecord& part = program.circuit.parts.parts[static_cast<std::size_t>(k)];
    if (contents.parts_read) part.text = contents.part_texts[static_cast<std::size_t>(k)];
    part.changed = true;
    part.valid = false;
    part.swept = false;
  }
  program.circuit.layout.keystroke_list = std::move(contents.keystrokes);

  program.circuit.parts.parse_mode = true;
  clear_sweep(program.circuit.parts);
  program.circuit.messages.message_code = 0;
  program.circuit.messages.message_lines = {};
  PartsContext parts = parts_context(program);
  if (!parse_parts_list(parts) || !take_device_unit(program)) {
    message = take_message(program);
    return false;
  }

  // The layout is rebuilt as the LAYOUT window replays it, without drawing.
  LayoutContext layout = make_layout_context(program);
  start_replay(layout);
  for (;;) {
    int key = 0;
    const ReplayStep step = next_replay_key(layout, key);
    if (step == ReplayStep::finished) break;
    if (step == ReplayStep::changed) {
      message = take_message(program);
      return false;
    }
    apply_layout_key(layout, key);
    if (program.circuit.layout.replay_stopped) {
      message = take_message(program);
      return false;
    }
  }
  program.circuit.layout.interactive = true;
  program.circuit.parts.replay_pending = false;
  return true;
}

bool analyse_batch_points(Program& program, std::vector<std::string>& message,
                          const std::function<void(int)>& take_point) {
  AnalysisState& analysis = program.circuit.analysis;
  LayoutState& layout = program.circuit.layout;
  const bool component_sweep = program.circuit.parts.sweep_active;
  analysis.fatal = [](void* context, int code) {
    stop_program(*static_cast<Program*>(context), code);
  };
  analysis.fatal_context = &program;
  bool ok = begin_sweep(analysis, layout);
  PartsContext parts = parts_context(program);
  for (int i = 0; ok && i <= analysis.intervals; ++i) {
    // A swept part value is analysed at fd.
    double f = program.circuit.board.fd;
    if (component_sweep) {
      apply_swept_value(program.circuit.parts, program.circuit.board, analysis.x0 + i * analysis.dx);
    } else {
      f = analysis.point_frequencies[static_cast<std::size_t>(i)];
    }
    const PointOutcome outcome = analyse_point(analysis, layout, parts, i, f);
    if (outcome == PointOutcome::part_failed) {
      message = take_message(program);
      ok = false;
    } else if (outcome == PointOutcome::memory_short) {
      ok = false;
    } else {
      take_point(i);
    }
    release_point(analysis);
  }
  if (!ok && message.empty()) message = {"Not enough memory", "for Mivo to", "analyse circuit"};
  end_sweep(analysis, layout, program.circuit.parts);
  analysis.fatal = nullptr;
  analysis.fatal_context = nullptr;
  return ok;
}

bool sweep_all_ports(Program& program, BatchSweep& sweep, std::vector<std::string>& message) {
  AnalysisState& analysis = program.circuit.analysis;
  LayoutState& layout = program.circuit.layout;
  if (layout.too_many_parts)
    return fail(message, {"Too many parts in", "circuit for Mivo", "to analyse"});
  if (layout.store.first_net == nullptr) return fail(message, {"No circuit", "to analyse"});

  sync_plot_lines(program);
  if (!check_plot_parameters(program)) {
    message = take_message(program);
    return false;
  }
  program.circuit.errors.parse_error = false;
  if (!frequency_grid(analysis, program.circuit.plot_key, program.circuit.max_points, program.circuit.messages,
                      program.circuit.errors)) {
    message = take_message(program);
    return false;
  }

  // Every joined port is driven and measured.
  analysis.needs = PortNeeds{};
  int ports = 0;
  for (int p = 1; p <= layout.port_count; ++p) {
    if (!layout.store.ports[static_cast<std::size_t>(p)].joined) continue;
    analysis.needs.measured[static_cast<std::size_t>(p)] = true;
    analysis.needs.driven[static_cast<std::size_t>(p)] = true;
    ports = p;
  }
  if (ports == 0) {
    program.circuit.messages.message_code = 16;
    message = take_message(program);
    return false;
  }

  const int n = analysis.intervals;
  const bool component_sweep = program.circuit.parts.sweep_active;
  set_point_frequencies(analysis, program.circuit.plot_key.fu, program.circuit.board.fd, component_sweep, false);
  sweep.ports = ports;
  sweep.component_sweep = component_sweep;
  if (component_sweep) {
    // The swept value's points, each analysed at fd.
    sweep.frequencies.clear();
    for (int i = 0; i <= n; ++i) sweep.frequencies.push_back(analysis.x0 + i * analysis.dx);
  } else {
    sweep.frequencies = analysis.point_frequencies;
  }
  sweep.s.assign(static_cast<std::size_t>(n) + 1,
                 std::vector<Complex>(static_cast<std::size_t>(ports * ports)));
  return analyse_batch_points(program, message, [&](int i) {
    std::vector<Complex>& row = sweep.s[static_cast<std::size_t>(i)];
    for (int r = 1; r <= ports; ++r) {
      for (int c = 1; c <= ports; ++c) {
        const Complex* s =
            analysis.result_table[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        row[static_cast<std::size_t>((r - 1) * ports + c - 1)] = s != nullptr ? *s : Complex{};
      }
    }
  });
}

std::string touchstone_text(const Program& program, const BatchSweep& sweep,
                            const std::string& circuit_name) {
  const FrequencyUnit unit = frequency_unit(program.circuit.board.frequency_prefix);
  const int n = sweep.ports;
  std::string text = "! " + cp437_to_utf8(circuit_name) + ": S-parameters of " + std::to_string(n) +
                     (n == 1 ? " port" : " ports") + " from Mivo " + MIVO_VERSION + "\n";
  if (!program.circuit.comment_line.empty()) text += "! " + cp437_to_utf8(program.circuit.comment_line) + "\n";
  if (sweep.component_sweep) {
    // The same rows with the swept value in the first column; no option
    // line, so that no reader takes the values for frequencies.
    const SweepDescriptor& swept = program.circuit.parts.sweep;
    std::string unit_label = swept.unit_label;
    while (!unit_label.empty() && unit_label.back() == ' ') unit_label.pop_back();
    while (!unit_label.empty() && unit_label.front() == ' ') unit_label.erase(0, 1);
    text += "! " + cp437_to_utf8(swept.part_label) + " swept at fd = ";
    append_number(text, program.circuit.board.fd);
    text += std::string(" ") + unit.name + "; column 1: its value" +
            (unit_label.empty() ? "" : " in " + cp437_to_utf8(unit_label)) + "\n";
    text += "! S MA R ";
    append_number(text, program.circuit.board.zd);
    text += ": magnitude and angle (degrees) in the rows below\n";
  } else {
    text += std::string("# ") + unit.name + " S MA R ";
    append_number(text, program.circuit.board.zd);
    text += '\n';
  }
  text.reserve(text.size() + sweep.s.size() * static_cast<std::size_t>(n * n + n) * 40);
  auto at = [n](const std::vector<Complex>& s, int i, int j) -> const Complex& {
    return s[static_cast<std::size_t>((i - 1) * n + j - 1)];
  };
  std::string f;
  for (std::size_t q = 0; q < sweep.s.size(); ++q) {
    const std::vector<Complex>& s = sweep.s[q];
    f.clear();
    append_number(f, sweep.frequencies[q] * (sweep.component_sweep ? 1.0 : unit.factor));
    text += f;
    if (n <= 2) {
      // One line a frequency; a two-port in the order S11 S21 S12 S22.
      append_pair(text, at(s, 1, 1));
      if (n == 2) {
        append_pair(text, at(s, 2, 1));
        append_pair(text, at(s, 1, 2));
        append_pair(text, at(s, 2, 2));
      }
      text += '\n';
      continue;
    }
    // One matrix row a line, the frequency on the first.
    for (int i = 1; i <= n; ++i) {
      if (i > 1) text.append(f.size(), ' ');
      for (int j = 1; j <= n; ++j) append_pair(text, at(s, i, j));
      text += '\n';
    }
  }
  return text;
}

bool apply_plot_key_overrides(Program& program, const PlotKeyOverrides& overrides,
                              std::vector<std::string>& message) {
  const std::pair<const std::optional<std::string>*, int> lines[] = {
      {&overrides.points, kEntryPts}, {&overrides.from, kEntryFl}, {&overrides.to, kEntryFu}};
  for (const auto& [given, entry] : lines) {
    if (!*given) continue;
    const std::string& value = **given;
    // The PLOT window's lines hold 8 characters.
    if (value.empty() || value.size() > 8) {
      return fail(message, {"Bad value", "\"" + value.substr(0, 12) + "\"", "(1 to 8 characters)"});
    }
    program.circuit.plot_key.text[static_cast<std::size_t>(entry)] = value;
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
  Platform platform = make_headless_platform({});
  Program program(platform);
  program.options.headless = true;
  std::vector<std::string> message;
  BatchSweep sweep;
  if (!load_circuit_for_analysis(program, file, message) ||
      !apply_plot_key_overrides(program, overrides, message) ||
      !sweep_all_ports(program, sweep, message)) {
    err << "mivo: " << file << ":\n";
    for (const std::string& line : message) err << "  " << cp437_to_utf8(line) << "\n";
    return 1;
  }
  const std::string text = touchstone_text(program, sweep, program.circuit.files.current_name);
  std::optional<std::string> target = output;
  if (output_dir) {
    target =
        (std::filesystem::path(*output_dir) / batch_output_name(program.circuit.files.current_name, sweep))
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
  return analyse_one(file, output, std::nullopt, {}, out, err);
}

int run_batch_analyses(const BatchRequest& request, std::ostream& out, std::ostream& err) {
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
