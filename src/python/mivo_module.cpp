// SPDX-License-Identifier: GPL-3.0-or-later
// The mivo Python module: circuits read, changed, analysed and written from a
// script or a notebook, on the same Circuit the program and its batch runs
// use, with no screen and no platform.
#include <pybind11/eval.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "batch/batch_table.h"
#include "board/board_params.h"
#include "circuit/board_update.h"
#include "circuit/circuit_load.h"
#include "circuit/circuit_save.h"
#include "circuit/design_variables.h"
#include "circuit/optimise.h"
#include "circuit/port_sweep.h"
#include "circuit/time_response.h"
#include "circuit/yield_estimate.h"
#include "files/circuit_writer.h"
#include "files/file_output.h"
#include "files/touchstone_writer.h"
#include "parts/line_synthesis.h"
#include "parts/parts_list.h"
#include "parts/values.h"
#include "platform/cp437.h"
#include "platform/keys.h"

namespace py = pybind11;

namespace mivo::python {

namespace {

// Errors raised with the program's own message lines.
py::object board_error_type;
py::object part_error_type;
py::object file_error_type;

std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (!text.empty()) text += ' ';
    text += cp437_to_utf8(line);
  }
  return text;
}

// A file's text for Python: its characters above 127 in UTF-8, its line ends
// and other control characters as they are.
std::string file_text_utf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
    } else {
      out += cp437_to_utf8(std::string_view(&c, 1));
    }
  }
  return out;
}

[[noreturn]] void raise(const py::object& type, const std::vector<std::string>& lines) {
  PyErr_SetString(type.ptr(), joined_lines(lines).c_str());
  throw py::error_already_set();
}

// A value text as a script writes it, in the program's characters: UTF-8 Ω ° µ ║
// and the ASCII spellings Ohm, deg and u (micro before F, H, m or s).
std::string program_text(const std::string& utf8) {
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    const char32_t c = decode_utf8(utf8, pos);
    if (c < 0x80) {
      const char ch = static_cast<char>(c);
      auto next_is = [&](std::string_view word) {
        if (utf8.size() - start < word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
          if (std::tolower(static_cast<unsigned char>(utf8[start + i])) != word[i]) return false;
        }
        return true;
      };
      if (next_is("ohm")) {
        out += kOhm;
        pos = start + 3;
        continue;
      }
      if (next_is("deg")) {
        out += kDegree;
        pos = start + 3;
        continue;
      }
      const bool after_number =
          !out.empty() && (std::isdigit(static_cast<unsigned char>(out.back())) ||
                           out.back() == '.' || out.back() == ' ');
      const char following = pos < utf8.size() ? utf8[pos] : ' ';
      if (ch == 'u' && after_number && std::strchr("FHms", following) != nullptr) {
        out += kMicro;
        continue;
      }
      out += ch;
      continue;
    }
    const int code = unicode_to_cp437(c);
    if (code < 0)
      throw py::value_error("no such character in a part or board line: " +
                            utf8.substr(start, pos - start));
    out += static_cast<char>(code);
  }
  return out;
}

int part_index(const std::string& label) {
  if (label.size() != 1 || label[0] < 'a' || label[0] >= 'a' + kPartCount) {
    throw py::key_error("a part is named by one letter a to r, not '" + label + "'");
  }
  return label[0] - 'a';
}

// The numbered parameters, then the via's drill and pad (dm and fp have
// values of their own kind and are handled by name).
bool numeric_board_setting(int index) {
  return (index >= 1 && index <= kBoardParamCount) || index == kSettingVd || index == kSettingVp;
}

int board_index(const std::string& key) {
  for (int i = 1; i <= kLastBoardSetting; ++i) {
    if (!numeric_board_setting(i)) continue;
    std::string name = board_key(i);
    name.erase(name.find_last_not_of(' ') + 1);
    if (name == key) return i;
  }
  throw py::key_error("no board parameter '" + key + "'");
}

std::vector<std::string> board_keys() {
  std::vector<std::string> keys;
  for (int i = 1; i <= kLastBoardSetting; ++i) {
    std::string name = board_key(i);
    name.erase(name.find_last_not_of(' ') + 1);
    keys.push_back(name);
  }
  return keys;
}

// What the S-parameters of a sweep look like to Python.
struct Network {
  py::array_t<double> f;                // Hz; the swept value of a component sweep
  py::array_t<std::complex<double>> s;  // points x ports x ports
  std::vector<int> ports;               // the board connectors, 1-based
  double z0 = 50;
  bool component_sweep = false;
  std::string touchstone;  // the text mivo --analyse writes
};

class PyCircuit {
 public:
  PyCircuit() {
    set_board_defaults(circuit_.board);
    recompute_board(circuit_);
    circuit_.messages = MessageState{};
    for (PartRecord& part : circuit_.parts.parts) part.changed = true;
    circuit_.layout.interactive = true;
    circuit_.files.current_name = "CIRCUIT.MIV";
    read_parts_or_raise();
  }

  static std::unique_ptr<PyCircuit> read(const std::string& path) {
    auto c = std::make_unique<PyCircuit>(Empty{});
    std::vector<std::string> message;
    bool ok = false;
    {
      py::gil_scoped_release release;
      ok = load_circuit(c->circuit_, path, message);
    }
    if (!ok) raise(file_error_type, message);
    return c;
  }

  void write(const std::string& path) const {
    const std::lock_guard lock(in_use_);
    OutputResult written;
    {
      py::gil_scoped_release release;
      written = write_circuit_file(circuit_, path);
    }
    if (!written.ok) {
      PyErr_SetString(
          PyExc_OSError,
          ("cannot write " + path + ": " + std::strerror(written.error_number)).c_str());
      throw py::error_already_set();
    }
  }

  std::string text() const {
    const std::lock_guard lock(in_use_);
    return file_text_utf8(circuit_text(circuit_, comment_first_line(circuit_.comment_line)));
  }

  // Board parameters.
  py::object board_value(const std::string& key) const {
    const std::lock_guard lock(in_use_);
    if (key == "dm") return py::int_(circuit_.board.dm);
    if (key == "fp") return py::str(std::string(footprint_name(circuit_.board.footprint)));
    return py::float_(circuit_.board.value(board_index(key)));
  }
  std::string board_line(const std::string& key) const {
    const std::lock_guard lock(in_use_);
    return cp437_to_utf8(circuit_.board.board_line[static_cast<std::size_t>(board_index(key))]);
  }
  void set_board(const std::string& key, const py::object& value) {
    const std::lock_guard lock(in_use_);
    if (key == "dm") {
      // The discontinuity models: 0 off, 1 on (they act on microstrip boards).
      const int dm =
          py::isinstance<py::str>(value) ? std::stoi(value.cast<std::string>()) : value.cast<int>();
      if (dm != 0 && dm != 1) raise(board_error_type, {"dm is 0 or 1"});
      circuit_.board.dm = dm;
      board_changed();
      return;
    }
    if (key == "fp") {
      // The chip parts' footprint by its inch code, "0805" (or 805).
      std::string code = py::str(value).cast<std::string>();
      if (code.size() == 3) code.insert(0, "0");
      if (!parse_footprint(code, circuit_.board.footprint)) {
        raise(board_error_type, {"fp is 0402, 0603, 0805 or 1206"});
      }
      circuit_.files.circuit_changed = true;  // the mounting only: the sweep stands
      return;
    }
    const int index = board_index(key);
    if (index <= kParamT) throw py::key_error("'" + key + "' is set through its own property");
    std::string line;
    if (py::isinstance<py::str>(value)) {
      line = board_key(index) + " " + program_text(value.cast<std::string>());
    } else {
      // A bare number keeps the unit the line has.
      const std::string current = circuit_.board.board_line[static_cast<std::size_t>(index)];
      std::size_t value_start = current.find_first_not_of(' ', 3);
      std::size_t value_end = value_start == std::string::npos
                                  ? std::string::npos
                                  : current.find_first_of(' ', value_start);
      const std::string unit = value_end == std::string::npos ? "" : current.substr(value_end);
      line = board_key(index) + " " + py::str(value).cast<std::string>() + unit;
    }
    if (line.size() < 18) line.append(18 - line.size(), ' ');
    Board before = circuit_.board;
    circuit_.messages.message_lines = {};
    if (!parse_board_line(circuit_.board, circuit_.board_edit, circuit_.messages, index,
                          BoardParseMode::edit, line)) {
      circuit_.board = before;
      raise(board_error_type, {"Bad value or unit", "in " + board_key(index)});
    }
    if (!via_pad_rings_drill(circuit_.board)) {
      circuit_.board = before;
      raise(board_error_type, {"Via pad must be", "wider than vd"});
    }
    if (index == kSettingVd || index == kSettingVp) {
      circuit_.files.circuit_changed = true;  // the mounting only: the sweep stands
      return;
    }
    board_changed();
  }
  std::string board_type() const {
    const std::lock_guard lock(in_use_);
    static const char* kTypes[] = {"microstrip", "stripline", "manhattan"};
    return kTypes[std::clamp(circuit_.board.board_type, 0, 2)];
  }
  void set_board_type(const std::string& type) {
    const std::lock_guard lock(in_use_);
    const int wanted = type == "microstrip"  ? 0
                       : type == "stripline" ? 1
                       : type == "manhattan" ? 2
                                             : -1;
    if (wanted < 0) throw py::value_error("a board is microstrip, stripline or manhattan");
    for (int step = 0; step < 3 && circuit_.board.board_type != wanted; ++step) {
      toggle_board_type(circuit_.board, circuit_.board_edit);
    }
    board_changed();
  }

  // Parts.
  std::string part(const std::string& label) const {
    const std::lock_guard lock(in_use_);
    return description_of(circuit_.parts.parts[static_cast<std::size_t>(part_index(label))]);
  }
  void set_part(const std::string& label, const std::string& description) {
    const std::lock_guard lock(in_use_);
    const int index = part_index(label);
    PartRecord& part = circuit_.parts.parts[static_cast<std::size_t>(index)];
    const std::string before = part.text;
    const std::string text = program_text(description);
    part.text = std::string{part_label(index), ' '} + text;
    part.changed = true;
    circuit_.plot_valid = false;
    circuit_.files.circuit_changed = true;
    try {
      read_parts_or_raise();
      if (!circuit_.layout.keystroke_list.empty()) replay_or_raise(part_error_type);
    } catch (...) {
      part.text = before;
      part.changed = true;
      circuit_.messages = MessageState{};
      (void)read_parts();
      throw;
    }
  }
  py::dict part_info(const std::string& label) const {
    const std::lock_guard lock(in_use_);
    const PartRecord& p = circuit_.parts.parts[static_cast<std::size_t>(part_index(label))];
    py::dict info;
    info["text"] = description_of(p);
    info["type"] = std::string(1, p.type_letter);
    info["valid"] = p.valid;
    info["length_mm"] = p.length;
    info["width_mm"] = p.width;
    info["value"] = p.z_value;
    info["value_2"] = p.z_value_2;
    info["wavelengths"] = p.wavelengths;
    info["electrical_degrees"] = 360 * p.wavelengths;
    info["uses"] = static_cast<int>(p.use_count);
    if (p.type_letter == 't' || p.type_letter == 'q' || p.type_letter == 'c') {
      info["impedance_ohm"] = p.z_value;
      info["conductor_loss_np_per_mm"] = p.loss_c;
      info["dielectric_loss_np_per_mm"] = p.loss_d;
    }
    if (p.type_letter == 'c') info["odd_impedance_ohm"] = p.z_value_2;
    return info;
  }

  // The layout.
  std::vector<std::pair<int, int>> layout_keys() const {
    const std::lock_guard lock(in_use_);
    std::vector<std::pair<int, int>> keys;
    for (const Keystroke& k : circuit_.layout.keystroke_list)
      keys.emplace_back(k.key, k.node_number);
    return keys;
  }
  void set_layout_keys(const std::vector<std::pair<int, int>>& keys) {
    const std::lock_guard lock(in_use_);
    if (keys.size() > static_cast<std::size_t>(kMaxKeystrokes)) {
      throw py::value_error("a layout holds at most " + std::to_string(kMaxKeystrokes) + " keys");
    }
    std::vector<Keystroke> list;
    for (const auto& [key, node] : keys) {
      if (key < 0 || key > 255) throw py::value_error("a layout key is a code from 0 to 255");
      list.push_back({static_cast<std::uint8_t>(key), static_cast<std::int16_t>(node)});
    }
    const std::vector<Keystroke> before = circuit_.layout.keystroke_list;
    circuit_.layout.keystroke_list = std::move(list);
    try {
      replay_or_raise(part_error_type);
    } catch (...) {
      circuit_.layout.keystroke_list = before;
      LayoutContext context = make_layout_context(circuit_, long_parts_list());
      (void)replay_silently(context);
      circuit_.layout.interactive = true;
      throw;
    }
  }
  void replay() {
    const std::lock_guard lock(in_use_);
    replay_or_raise(part_error_type);
  }
  // Draws the layout anew from LAYOUT window keys written as a key script
  // ("!a{Right}b{Down}={Up}c{Right}2"); a refused key puts the old layout back.
  void draw(const std::string& keys) {
    const std::lock_guard lock(in_use_);
    std::string error;
    const auto events = key::parse_key_script(keys, error);
    if (!events) throw py::value_error("layout keys: " + error);
    const std::vector<Keystroke> before = circuit_.layout.keystroke_list;
    circuit_.layout.interactive = true;
    LayoutContext context = make_layout_context(circuit_, long_parts_list());
    erase_circuit(context);
    int index = 0;
    for (const KeyEvent& event : *events) {
      if (event.kind != KeyEvent::Kind::key) continue;
      ++index;
      circuit_.messages = MessageState{};
      circuit_.layout.beep_requested = false;
      context.shift_held = event.raw.shift;
      apply_layout_key(context, key::translate_key(event.raw, false));
      const bool refused = circuit_.layout.beep_requested || circuit_.messages.message_code != 0 ||
                           !circuit_.messages.message_lines[0].empty() ||
                           !circuit_.messages.message_lines[1].empty();
      if (refused) {
        const bool said = circuit_.messages.message_code != 0 ||
                          !circuit_.messages.message_lines[0].empty() ||
                          !circuit_.messages.message_lines[1].empty();
        std::vector<std::string> lines =
            said ? take_message(circuit_) : std::vector<std::string>{"refused (the window beeps)"};
        lines.insert(lines.begin(), "layout key " + std::to_string(index) + ":");
        circuit_.layout.keystroke_list = before;
        LayoutContext again = make_layout_context(circuit_, long_parts_list());
        (void)replay_silently(again);
        circuit_.layout.interactive = true;
        raise(part_error_type, lines);
      }
    }
    circuit_.plot_valid = false;
    circuit_.files.circuit_changed = true;
  }
  Network sweep_component() {
    {
      const std::lock_guard lock(in_use_);
      if (!circuit_.parts.sweep_active) {
        raise(part_error_type, {"No value is swept", "(a ? in a part line)"});
      }
    }
    return analyse(std::nullopt, std::nullopt, std::nullopt);
  }

  // The analysis.
  Network analyse(std::optional<double> fl, std::optional<double> fu, std::optional<int> points) {
    std::array<std::optional<std::string>, 3> entries;
    if (fl) entries[0] = number_text(*fl);
    if (fu) entries[1] = number_text(*fu);
    if (points) entries[2] = std::to_string(*points);
    for (const auto& value : entries) {
      if (value && (value->empty() || value->size() > 8)) {
        throw py::value_error("'" + *value + "' does not fit the plot key's 8 characters");
      }
    }
    BatchSweep sweep;
    std::vector<std::string> message;
    bool ok = false;
    std::string touchstone;
    double frequency_scale = 1;
    double z0 = 50;
    {
      // Other threads analyse their own circuits meanwhile; this one waits
      // for any other use of the same circuit.
      py::gil_scoped_release release;
      const std::lock_guard lock(in_use_);
      const PlotKey saved_key = circuit_.plot_key;
      const int entry_of[3] = {kEntryFl, kEntryFu, kEntryPts};
      for (int k = 0; k < 3; ++k) {
        if (entries[static_cast<std::size_t>(k)]) {
          circuit_.plot_key.text[static_cast<std::size_t>(entry_of[k])] =
              *entries[static_cast<std::size_t>(k)];
        }
      }
      ok = sweep_all_ports(circuit_, sweep, message);
      if (ok) {
        touchstone = joined_ports_touchstone(circuit_, sweep);
      }
      circuit_.plot_key = saved_key;
      frequency_scale = prefix_multiplier(circuit_.board.frequency_prefix);
      z0 = circuit_.board.zd;
    }
    if (!ok) raise(part_error_type, message);
    return network_of(sweep, std::move(touchstone), frequency_scale, z0);
  }

  py::dict time_response_of(const std::string& kind) {
    if (kind != "step" && kind != "impulse")
      throw py::value_error("a time response is 'step' or 'impulse'");
    TimeSweep sweep;
    TimeResponse response;
    std::vector<std::string> message;
    std::vector<std::string> curves;
    bool ok = false;
    {
      py::gil_scoped_release release;
      const std::lock_guard lock(in_use_);
      // As many harmonics as the batch table takes, not only the window's 256.
      ok = sweep_harmonics(circuit_, 1, {}, sweep, message, kBatchMaxPoints);
      if (ok) {
        response = time_response(circuit_, sweep, kind == "step");
        for (int k : sweep.curves) {
          curves.push_back(circuit_.plot_key.text[static_cast<std::size_t>(kEntryS1 + k)]);
        }
      }
    }
    if (!ok) raise(part_error_type, message);
    py::dict result;
    result["t"] =
        py::array_t<double>(static_cast<py::ssize_t>(response.t.size()), response.t.data());
    py::dict values;
    for (std::size_t c = 0; c < curves.size(); ++c) {
      values[py::str(curves[c])] = py::array_t<double>(
          static_cast<py::ssize_t>(response.values[c].size()), response.values[c].data());
    }
    result["values"] = values;
    result["period"] = response.period;
    return result;
  }

  // The figures of an amplifier or filter over a sweep: the columns of
  // mivo --analyse --table, each a numpy array.
  py::dict figures(const std::string& names, std::optional<double> fl, std::optional<double> fu,
                   std::optional<int> points) {
    std::vector<TableColumn> columns;
    std::string error;
    if (!parse_table_columns(names, columns, error)) throw py::value_error(error);
    std::array<std::optional<std::string>, 3> entries;
    if (fl) entries[0] = number_text(*fl);
    if (fu) entries[1] = number_text(*fu);
    if (points) entries[2] = std::to_string(*points);
    std::string text;
    std::vector<std::string> message;
    std::vector<std::string> warnings;
    bool ok = false;
    {
      py::gil_scoped_release release;
      const std::lock_guard lock(in_use_);
      const PlotKey saved_key = circuit_.plot_key;
      const int entry_of[3] = {kEntryFl, kEntryFu, kEntryPts};
      for (int k = 0; k < 3; ++k) {
        if (entries[static_cast<std::size_t>(k)]) {
          circuit_.plot_key.text[static_cast<std::size_t>(entry_of[k])] =
              *entries[static_cast<std::size_t>(k)];
        }
      }
      BatchSweep sweep;
      ok = sweep_all_ports(circuit_, sweep, message) &&
           figures_table(circuit_, sweep, columns, text, message, warnings);
      circuit_.plot_key = saved_key;
    }
    if (!ok) raise(part_error_type, message);
    // The CSV back into columns.
    std::vector<std::string> header;
    std::vector<std::vector<double>> values;
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string row = text.substr(start, end - start);
      start = end + 1;
      std::size_t at = 0;
      std::size_t column = 0;
      while (at <= row.size()) {
        std::size_t comma = row.find(',', at);
        if (comma == std::string::npos) comma = row.size();
        const std::string cell = row.substr(at, comma - at);
        if (first) {
          header.push_back(cell);
          values.emplace_back();
        } else if (column < values.size()) {
          values[column].push_back(std::strtod(cell.c_str(), nullptr));
        }
        ++column;
        at = comma + 1;
      }
      first = false;
    }
    py::dict result;
    for (std::size_t c = 0; c < header.size(); ++c) {
      result[py::str(header[c])] =
          py::array_t<double>(static_cast<py::ssize_t>(values[c].size()), values[c].data());
    }
    if (!warnings.empty()) {
      PyErr_WarnEx(PyExc_RuntimeWarning, joined_lines(warnings).c_str(), 1);
    }
    return result;
  }

  // Design variables and goals.
  py::list variables() const {
    const std::lock_guard lock(in_use_);
    std::vector<DesignVariable> list;
    std::vector<std::string> message;
    if (!list_design_variables(circuit_, list, message)) raise(part_error_type, message);
    py::list out;
    for (const DesignVariable& v : list) {
      py::dict d;
      d["part"] = std::string(1, part_label(v.part));
      d["value"] = v.mark.number;
      d["low"] = v.mark.low;
      d["high"] = v.mark.high;
      d["unit"] = cp437_to_utf8(v.mark.unit_text);
      d["text"] = cp437_to_utf8(design_value_text(v));
      out.append(d);
    }
    return out;
  }
  std::vector<std::string> goals() const {
    const std::lock_guard lock(in_use_);
    return circuit_.goal_lines;
  }
  void set_goals(const std::vector<std::string>& lines) {
    const std::lock_guard lock(in_use_);
    if (lines.size() > kMaxGoals) {
      throw py::value_error("a circuit has at most " + std::to_string(kMaxGoals) + " goals");
    }
    std::vector<Goal> goals;
    for (const std::string& line : lines) {
      Goal goal;
      std::string why;
      if (!parse_goal_line(line, goal, why)) raise(part_error_type, {"Goal line", line, why});
      goals.push_back(goal);
    }
    circuit_.goals = std::move(goals);
    circuit_.goal_lines = lines;
  }
  py::dict optimise(bool global, int max_evaluations) {
    OptimiseOutcome outcome;
    std::vector<std::string> message;
    bool ready = false;
    {
      py::gil_scoped_release release;
      const std::lock_guard lock(in_use_);
      std::vector<DesignVariable> list;
      ready = design_ready(circuit_, list, true, message);
      if (ready) {
        OptimiseSettings settings;
        settings.global = global;
        settings.max_evaluations = max_evaluations;
        outcome = optimise_design(circuit_, list, circuit_.goals, settings);
        circuit_.plot_valid = false;
        circuit_.files.circuit_changed = true;
      }
    }
    if (!ready) raise(part_error_type, message);
    if (!outcome.ran) raise(part_error_type, outcome.message);
    py::dict d;
    d["start_error"] = outcome.start_error;
    d["error"] = outcome.best_error;
    d["met"] = outcome.met;
    d["evaluations"] = outcome.evaluations;
    d["values"] = outcome.best;
    return d;
  }
  py::dict yield_of(double tolerance, int samples, std::uint64_t seed, bool normal) {
    if (!(tolerance > 0 && tolerance < 1))
      throw py::value_error("the tolerance is a fraction such as 0.05");
    if (samples < 1) throw py::value_error("at least one sample");
    YieldOutcome outcome;
    std::vector<std::string> message;
    bool ready = false;
    {
      py::gil_scoped_release release;
      const std::lock_guard lock(in_use_);
      std::vector<DesignVariable> list;
      ready = design_ready(circuit_, list, true, message);
      if (ready) {
        // Each thread's circuit is read from this circuit's text.
        char name[] = "/tmp/mivo-yield-XXXXXX";
        const int fd = ::mkstemp(name);
        const std::string text = circuit_text(circuit_, comment_first_line(circuit_.comment_line));
        ready =
            fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) ::close(fd);
        if (!ready) {
          message = {"Cannot write", "a temporary circuit"};
        } else {
          YieldSettings settings;
          settings.tolerance = tolerance;
          settings.samples = samples;
          settings.seed = seed;
          settings.normal = normal;
          const std::string path = name;
          outcome = estimate_yield(
              [&path](Circuit& worker, std::vector<std::string>& why) {
                return load_circuit(worker, path, why);
              },
              list, circuit_.goals, settings);
        }
        ::unlink(name);
      }
    }
    if (!ready) raise(part_error_type, message);
    if (!outcome.ok) raise(part_error_type, outcome.message);
    py::dict d;
    d["fraction"] = static_cast<double>(outcome.passed) / outcome.samples;
    d["low"] = outcome.low;
    d["high"] = outcome.high;
    d["samples"] = outcome.samples;
    std::vector<double> per_goal;
    for (int passed : outcome.goal_passed)
      per_goal.push_back(static_cast<double>(passed) / outcome.samples);
    d["per_goal"] = per_goal;
    return d;
  }

  std::string comment() const {
    const std::lock_guard lock(in_use_);
    return cp437_to_utf8(circuit_.comment_line);
  }
  void set_comment(const std::string& text) {
    const std::lock_guard lock(in_use_);
    const std::string converted = program_text(text);
    if (converted.size() > 86) throw py::value_error("a comment holds at most 86 characters");
    circuit_.comment_line = converted;
  }

 private:
  struct Empty {};

 public:
  explicit PyCircuit(Empty) { circuit_.layout.interactive = true; }

 private:
  static std::string description_of(const PartRecord& part) {
    return cp437_to_utf8(part.text.size() > 2 ? part.text.substr(2) : "");
  }

  static std::string number_text(double x) {
    std::string text;
    append_number(text, x);
    return text;
  }

  bool long_parts_list() const {
    for (int k = 9; k < kPartCount; ++k) {
      if (circuit_.parts.parts[static_cast<std::size_t>(k)].text.size() > 2) return true;
    }
    return false;
  }

  bool read_parts() {
    circuit_.parts.parse_mode = true;
    clear_sweep(circuit_.parts);
    circuit_.messages.message_code = 0;
    circuit_.messages.message_lines = {};
    PartsContext context = parts_context(circuit_, false);
    return parse_parts_list(context) && take_device_unit(circuit_, false);
  }

  void read_parts_or_raise() {
    if (read_parts()) return;
    const int failing = circuit_.parts.message_part;
    std::vector<std::string> lines = take_message(circuit_);
    if (failing >= 0) lines.insert(lines.begin(), std::string("part ") + part_label(failing) + ":");
    if (circuit_.errors.error_column_valid) {
      lines.push_back("(column " + std::to_string(circuit_.errors.error_column) + ")");
    }
    raise(part_error_type, lines);
  }

  void replay_or_raise(const py::object& type) {
    LayoutContext context = make_layout_context(circuit_, long_parts_list());
    const ReplayStep step = replay_silently(context);
    circuit_.layout.interactive = true;
    circuit_.parts.replay_pending = false;
    if (step != ReplayStep::finished) raise(type, take_message(circuit_));
  }

  void board_changed() {
    set_resolution_texts(circuit_.messages, circuit_.board.r);
    recompute_board(circuit_);
    circuit_.plot_valid = false;
    circuit_.files.circuit_changed = true;
    read_parts_or_raise();
    if (!circuit_.layout.keystroke_list.empty()) replay_or_raise(board_error_type);
  }

  static Network network_of(const BatchSweep& sweep, std::string touchstone, double frequency_scale,
                            double z0) {
    Network network;
    const int n = sweep.ports;
    const std::size_t points = sweep.s.size();
    const double scale = sweep.component_sweep ? 1.0 : frequency_scale;
    network.f = py::array_t<double>(static_cast<py::ssize_t>(points));
    auto f = network.f.mutable_unchecked<1>();
    for (std::size_t q = 0; q < points; ++q)
      f(static_cast<py::ssize_t>(q)) = sweep.frequencies[q] * scale;
    network.s = py::array_t<std::complex<double>>({static_cast<py::ssize_t>(points),
                                                   static_cast<py::ssize_t>(n),
                                                   static_cast<py::ssize_t>(n)});
    auto s = network.s.mutable_unchecked<3>();
    for (std::size_t q = 0; q < points; ++q) {
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
          const Complex& v = sweep.s[q][static_cast<std::size_t>(i * n + j)];
          s(static_cast<py::ssize_t>(q), i, j) = {v.re, v.im};
        }
      }
    }
    for (int p = 1; p <= n; ++p) network.ports.push_back(p);
    network.z0 = z0;
    network.component_sweep = sweep.component_sweep;
    network.touchstone = std::move(touchstone);
    return network;
  }

  Circuit circuit_;
  mutable std::mutex in_use_;  // one thread at a time on this circuit
};

void write_touchstone(const Network& network, const std::string& path) {
  const OutputResult written = replace_file(path, network.touchstone, "");
  if (!written.ok) {
    PyErr_SetString(PyExc_OSError,
                    ("cannot write " + path + ": " + std::strerror(written.error_number)).c_str());
    throw py::error_already_set();
  }
}

py::object to_skrf(const Network& network) {
  py::module_ skrf;
  try {
    skrf = py::module_::import("skrf");
  } catch (py::error_already_set&) {
    throw py::import_error(
        "Network.to_skrf() needs scikit-rf (Debian: apt install python3-scikit-rf)");
  }
  if (network.component_sweep) {
    throw py::value_error("a component sweep has no frequency axis for scikit-rf");
  }
  py::object frequency = skrf.attr("Frequency").attr("from_f")(network.f, py::arg("unit") = "hz");
  return skrf.attr("Network")(py::arg("frequency") = frequency, py::arg("s") = network.s,
                              py::arg("z0") = network.z0);
}

}  // namespace

PYBIND11_MODULE(mivo, m) {
  m.doc() =
      "Mivo's board-aware analysis of microwave and RF circuits as a library: read a .MIV "
      "circuit, change its board and parts, analyse it and write Touchstone files.\n\n"
      "    import mivo\n"
      "    c = mivo.Circuit.read('examples/BRANCH.MIV')\n"
      "    c.board['er'] = 3.66\n"
      "    n = c.analyse(points=201)\n"
      "    abs(n.s[:, 1, 0])  # |S21|";

  board_error_type = py::exception<std::runtime_error>(m, "BoardError", PyExc_ValueError);
  part_error_type = py::exception<std::logic_error>(m, "PartError", PyExc_ValueError);
  file_error_type = py::exception<std::range_error>(m, "FileError", PyExc_OSError);
  m.attr("BoardError").attr("__doc__") =
      "A board value the BOARD window would refuse; the message is the window's.";
  m.attr("PartError").attr("__doc__") =
      "A part line, layout or analysis the program would refuse; the message is its own.";
  m.attr("FileError").attr("__doc__") = "A circuit file that cannot be read as a circuit.";

  py::class_<Network>(m, "Network",
                      "The S-parameters of a sweep with every joined port driven and measured.")
      .def_readonly("f", &Network::f,
                    "Frequencies in Hz (numpy float64); for a component sweep the swept values.")
      .def_readonly("s", &Network::s, "S-parameters, numpy complex128 of points x ports x ports.")
      .def_readonly("ports", &Network::ports,
                    "The board connectors of the rows and columns, 1-based.")
      .def_readonly("z0", &Network::z0, "The reference impedance zd in ohms.")
      .def_readonly("component_sweep", &Network::component_sweep,
                    "True when a part value was swept at fd in place of frequency.")
      .def("touchstone", &write_touchstone, py::arg("path"),
           "Writes the Touchstone file that mivo --analyse writes, whole or not at all.")
      .def(
          "touchstone_text", [](const Network& n) { return n.touchstone; },
          "The Touchstone text as a string.")
      .def("to_skrf", &to_skrf, "The sweep as a skrf.Network (needs scikit-rf).");

  py::class_<PyCircuit>(m, "Circuit",
                        "A circuit: board, parts list, layout and plot key, as in a .MIV file.")
      .def(py::init<>(), "The default board with an empty parts list and no layout.")
      .def_static("read", &PyCircuit::read, py::arg("path"),
                  "Reads a circuit file, its parts and its layout (raises FileError or PartError).")
      .def("write", &PyCircuit::write, py::arg("path"),
           "Writes the circuit file through a safe replace; an old file of the name becomes "
           "NAME.BAK.")
      .def("text", &PyCircuit::text, "The circuit file's text, as write() would write it.")
      .def_property("comment", &PyCircuit::comment, &PyCircuit::set_comment,
                    "The circuit's comment, the file's first line.")
      .def("board_value", &PyCircuit::board_value, py::arg("key"),
           "The value of board parameter key (zd, fd, er, h, s, c, r, a, mt, sr, lt, cd, p, m).")
      .def("board_line", &PyCircuit::board_line, py::arg("key"),
           "The BOARD window's line of parameter key, such as 'er   4.800'.")
      .def("set_board", &PyCircuit::set_board, py::arg("key"), py::arg("value"),
           "Sets a board parameter from a number (in the line's unit) or a text such as '2.4 GHz'; "
           "raises BoardError for what the BOARD window refuses.")
      .def_property_readonly_static(
          "board_keys", [](const py::object&) { return board_keys(); },
          "The names of the board parameters.")
      .def_property("board_type", &PyCircuit::board_type, &PyCircuit::set_board_type,
                    "'microstrip', 'stripline' or 'manhattan'.")
      .def("part", &PyCircuit::part, py::arg("label"), "The description of part a to r.")
      .def("set_part", &PyCircuit::set_part, py::arg("label"), py::arg("description"),
           "Sets part a to r from a description such as 't 50Ohm 90deg' and reads it (and the "
           "layout again); raises PartError with the program's message.")
      .def("part_info", &PyCircuit::part_info, py::arg("label"),
           "What the = read-out tells of a part, as a dict (lengths in mm, impedances in ohms).")
      .def_property("layout_keys", &PyCircuit::layout_keys, &PyCircuit::set_layout_keys,
                    "The layout's keystroke list as (key code, node number) pairs; setting it "
                    "rebuilds the layout.")
      .def("replay", &PyCircuit::replay, "Rebuilds the layout from its keystroke list.")
      .def("draw", &PyCircuit::draw, py::arg("keys"),
           "Draws the layout anew from LAYOUT window keys as a key script, such as "
           "'!a{Right}b{Down}={Up}c{Right}2'; raises PartError for a key the window refuses "
           "(the old layout stays).")
      .def("sweep_component", &PyCircuit::sweep_component,
           "The sweep of the part value marked ? at fd, as a Network over the swept values.")
      .def("analyse", &PyCircuit::analyse, py::arg("fl") = py::none(), py::arg("fu") = py::none(),
           py::arg("points") = py::none(),
           "Sweeps every joined port from fl to fu (the board's frequency unit) in points points, "
           "the plot key's values where not given; a circuit with a swept value ('?') sweeps that "
           "value at fd. Returns a Network. The analysis runs without the GIL.")
      .def("figures", &PyCircuit::figures, py::arg("names") = "gd,k,mu,nf",
           py::arg("fl") = py::none(), py::arg("fu") = py::none(), py::arg("points") = py::none(),
           "The columns of mivo --analyse --table as numpy arrays, keyed by their headers: f_Hz, "
           "gd_Sij_s (group delay of each plotted pair), K and abs_Delta (Rollett), mu and "
           "mu_prime (Edwards-Sinsky), NF_dB (ports 1 to 2 at 290 K).")
      .def_property_readonly("variables", &PyCircuit::variables,
                             "The design variables (values marked ~) as dicts of part, value, "
                             "low, high (the range) and unit.")
      .def_property("goals", &PyCircuit::goals, &PyCircuit::set_goals,
                    "The goal lines, such as 'S11 < -20 dB 0.9 1.1' (at most 8); written with "
                    "the circuit.")
      .def("optimise", &PyCircuit::optimise, py::arg("global_search") = false,
           py::arg("max_evaluations") = 500,
           "Optimises the design variables against the goals (NLopt, as mivo --optimise) and "
           "leaves the best values in the part lines; a dict of start_error, error, met, "
           "evaluations and values.")
      .def("yield_", &PyCircuit::yield_of, py::arg("tolerance") = 0.05, py::arg("samples") = 1000,
           py::arg("seed") = 1, py::arg("normal") = false,
           "The fraction of samples, every design variable varied within +-tolerance (uniform, or "
           "normal with it as 3 sigma), that meets every goal, with its 95 % interval (low, high) "
           "and per goal; the same seed gives the same figure on any number of cores.")
      .def("time_response", &PyCircuit::time_response_of, py::arg("kind") = "step",
           "The 'step' or 'impulse' response of the plotted S-parameters over one period 1/df "
           "(df = fd/10), as mivo --analyse --time writes it: a dict of t (seconds, numpy), "
           "values (one numpy array per plotted pair, such as 'S21') and period.");

  // The board and parts as mappings: c.board['er'] = 3.66, c.parts['a'] = 't 50Ohm 90deg'.
  py::exec(R"(
class _Board:
    """The board parameters of a circuit as a mapping: c.board['er'] = 3.66."""
    def __init__(self, circuit): self._c = circuit
    def __getitem__(self, key): return self._c.board_value(key)
    def __setitem__(self, key, value): self._c.set_board(key, value)
    def line(self, key): return self._c.board_line(key)
    def keys(self): return list(Circuit.board_keys)
    @property
    def type(self): return self._c.board_type
    @type.setter
    def type(self, value): self._c.board_type = value
    def __repr__(self): return '{' + ', '.join(f'{k!r}: {self[k]!r}' for k in self.keys()) + '}'

class _Parts:
    """The parts list a to r of a circuit as a mapping: c.parts['a'] = 't 50Ohm 90deg'."""
    def __init__(self, circuit): self._c = circuit
    def __getitem__(self, label): return self._c.part(label)
    def __setitem__(self, label, text): self._c.set_part(label, text)
    def keys(self): return [chr(ord('a') + i) for i in range(18)]
    def items(self): return [(k, self[k]) for k in self.keys() if self[k]]
    def __repr__(self): return repr(dict(self.items()))

Circuit.board = property(lambda self: _Board(self), doc=_Board.__doc__)

def layout_from_keys(circuit, keys):
    """Draws circuit's layout from LAYOUT window keys (a key script) and returns the circuit."""
    circuit.draw(keys)
    return circuit
Circuit.parts = property(lambda self: _Parts(self), doc=_Parts.__doc__)
)",
           m.attr("__dict__"));
}

}  // namespace mivo::python
