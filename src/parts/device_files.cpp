// SPDX-License-Identifier: GPL-3.0-or-later
#include "parts/device_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "files/paths.h"
#include "parts/device_read.h"
#include "parts/touchstone.h"
#include "parts/values.h"

namespace mivo {

// ---------------------------------------------------------------- store

DeviceFrequencies* DeviceStore::new_frequencies() {
  frequencies_.push_back(std::make_unique<DeviceFrequencies>());
  return frequencies_.back().get();
}

DeviceMatrices* DeviceStore::new_matrices(int terminals) {
  matrices_.push_back(std::make_unique<DeviceMatrices>());
  matrices_.back()->terminals = terminals;
  return matrices_.back().get();
}

PointMatrices* DeviceStore::new_point_matrices() {
  points_.push_back(std::make_unique<PointMatrices>());
  return points_.back().get();
}

std::size_t DeviceStore::value_count() const {
  std::size_t count = 0;
  for (const auto& f : frequencies_) count += f->values.size();
  for (const auto& m : matrices_) count += m->values.size();
  return count;
}

void DeviceStore::clear() {
  frequencies_.clear();
  matrices_.clear();
  points_.clear();
}

void empty_device_store(PartsList& list, DeviceState& devices) {
  devices.store.clear();
  devices.named_unit_seen = false;
  for (PartRecord& p : list.parts) {
    p.device_frequencies = nullptr;
    p.device_matrices = nullptr;
    p.point_matrices = nullptr;
  }
}

// ---------------------------------------------------------------- helpers

namespace {

constexpr std::size_t kTemplateLength = 80;
constexpr std::size_t kCommentLength = 86;
constexpr std::size_t kMaxLineLength = 65536;
constexpr std::size_t kBlockSize = 65536;
constexpr const char* kFileLimitText = "(over 64 MB)";

bool recognised_unit_letter(char c) { return c == 'G' || c == 'M' || c == 'T' || c == 'k'; }

}  // namespace

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

bool DeviceRead::next_block() {
  block.resize(kBlockSize);
  block_position = 0;
  in.read(block.data(), static_cast<std::streamsize>(block.size()));
  block.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return fail_in_file("Disc read error", "");
  bytes_read += block.size();
  if (bytes_read > kMaxDeviceFileBytes) return fail_in_file("File too large", kFileLimitText);
  return !block.empty();
}

bool DeviceRead::next_line() {
  line.clear();
  position = 0;
  if (in.rdbuf() == nullptr) at_end = true;
  if (at_end) return false;
  bool any = false;
  for (;;) {
    if (block_position == block.size() && !next_block()) {
      at_end = true;
      if (context.errors.parse_error) {
        line.clear();
        return false;
      }
      break;
    }
    const char c = block[block_position++];
    any = true;
    if (c == '\n') break;
    if (line.size() >= kMaxLineLength) {
      line.clear();
      at_end = true;
      return fail_in_file("Line too long", "");
    }
    line.push_back(c == '\t' || c == '\r' ? ' ' : c);
  }
  return any;
}

bool DeviceRead::fail(std::string_view line1, std::string_view line2, std::string_view line3) {
  context.errors.parse_error = true;
  assign_message(context.messages, line1, line2, line3);
  return false;
}

void DeviceRead::start_lists() {
  frequencies = devices.state.store.new_frequencies();
  matrices = devices.state.store.new_matrices(terminals);
  part.device_frequencies = frequencies;
  part.device_matrices = matrices;
  previous_frequency = -1e-12;
}

bool DeviceRead::append_frequency(double f) {
  frequencies->values.push_back(f);
  if (frequencies->values.size() == 1) {
    reader.device_low_frequency = f;
  }
  if (!(f > previous_frequency)) return fail_item("Invalid number ");
  previous_frequency = f;
  reader.device_high_frequency = f;
  return true;
}

bool DeviceRead::append_matrix() {
  WorkMatrix& work = devices.state.work;
  if (indef) reader.singular_rows += indef_convert(work, ports);
  for (int i = 0; i < terminals; ++i) {
    for (int j = 0; j < terminals; ++j) {
      if (!std::isfinite(work[i][j].real()) || !std::isfinite(work[i][j].imag())) {
        return fail_item("Invalid number ");
      }
    }
  }
  const std::size_t size =
      static_cast<std::size_t>(terminals) * static_cast<std::size_t>(terminals);
  if (devices.state.store.value_count() + size > kMaxDeviceStoreValues) {
    return fail_in_file("Device data", "too large");
  }
  for (int j = 0; j < terminals; ++j) {
    for (int i = 0; i < terminals; ++i) matrices->values.push_back(work[i][j]);
  }
  return true;
}

// ---------------------------------------------------------------- part line

std::pair<std::size_t, std::size_t> device_name_span(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  const char type = i < line.size() ? line[i] : ' ';
  if (type != 'd' && type != 'D' && type != 'i' && type != 'I') return {0, 0};
  while (i < line.size() && line[i] != ' ') ++i;
  while (i < line.size() && line[i] == ' ') ++i;
  std::size_t end = i;
  while (end < line.size() && line[end] != ' ') ++end;
  return {i, end};
}

std::string read_device_line(PartsContext& context, int part_index) {
  PartRecord& part = context.list.parts[static_cast<std::size_t>(part_index)];
  const std::string& text = part.text;
  part.length = 0;
  auto fail = [&](std::string_view line1, std::string_view line2) {
    context.errors.parse_error = true;
    context.errors.error_part = part_index;
    assign_message(context.messages, line1, line2, "");
    return std::string();
  };
  // 0-based: position 2 of the text is index 1.
  const std::size_t last = text.empty() ? 0 : text.size() - 1;
  std::size_t i = 1;
  while (i < last && text[i] == ' ') ++i;
  while (i < last && text[i] != ' ') ++i;
  while (i < last && text[i] == ' ') ++i;
  if (text.size() < 2 || i >= last) return fail("", "No filename!");

  std::size_t end = i;
  while (end < text.size() && text[end] != ' ') ++end;
  std::string name = text.substr(i, std::min<std::size_t>(end - i, kMaxPathLength));
  if (is_manhattan_part(part, context.board) || end >= text.size()) return name;

  std::size_t k = end;
  while (k < text.size() && !is_value_char(text[k])) ++k;
  if (k >= text.size()) return name;  // no number: no length
  std::string number;
  while (k < text.size() && is_value_char(text[k]) && number.size() < 10) {
    number.push_back(text[k] == ',' ? '.' : text[k]);
    ++k;
  }
  while (k < text.size() && is_value_char(text[k])) ++k;
  double value = 0;
  int fail_position = 0;
  const bool converted = convert_decimal(number, false, value, fail_position);

  while (k < text.size() && text[k] == ' ') ++k;
  std::string unit = text.substr(k, 10);
  while (!unit.empty() && unit.back() == ' ') unit.pop_back();
  bool unit_ok = unit == "m";
  if (unit.size() == 2 && unit[1] == 'm' && is_prefix_letter(unit[0])) {
    unit_ok = true;
    value *= prefix_multiplier(unit[0]);
  }
  if (!converted || !unit_ok) return fail("Invalid number ", "or length unit ");
  const double length = value * 1000;
  if (!(length >= current_resolution(context.models))) {
    return fail(" Length must be  ", context.messages.coded_messages[10][2]);
  }
  part.length = length;
  return name;
}

// ---------------------------------------------------------------- header

void read_frequency_unit(DeviceReaderState& reader, const std::string& line) {
  const std::size_t z = line.find('z');
  std::string unit;
  if (z == std::string::npos) {
    unit = line.substr(0, 3);
  } else {
    unit = line.substr(z >= 2 ? z - 2 : 0, z >= 2 ? 3 : z + 1);
  }
  reader.device_unit = unit;
  reader.device_unit_found = !unit.empty() && recognised_unit_letter(unit[0]);
}

namespace {

// Reads the header of a device or circuit file up to its first data line,
// which is left in read.line. Returns whether a data line was found.
bool scan_device_header(DeviceRead& read) {
  DeviceReaderState& reader = read.reader;
  reader.circuit_file = false;
  reader.template_text.clear();
  std::string& line = read.line;
  bool first = true;
  while (read.next_line()) {
    if (line.size() >= 2 && line[0] == '\\' && (line[1] == 'b' || line[1] == 'B')) {
      // A circuit file: its sections up to the stored S-parameters are
      // skipped; its fd line names the unit.
      reader.circuit_file = true;
      bool section = false;
      while (read.next_line()) {
        if (line.size() >= 2 && line[0] == '\\' && (line[1] == 's' || line[1] == 'S')) {
          section = true;
          break;
        }
        if (line.starts_with("fd")) read_frequency_unit(reader, line);
      }
      if (!section) return false;
      first = false;
      continue;  // the \s line itself never qualifies
    }
    const char c = char_at(line, first_non_blank(line));
    const bool data = is_value_char(c);
    if ((c == 'F' || c == 'f' || c == 'S' || c == 's') && !reader.template_found) {
      reader.template_text = line.substr(0, kTemplateLength);
      reader.template_found = true;
      if (c == 'F' || c == 'f') {
        reader.frequency_column = true;
        if (!reader.circuit_file) read_frequency_unit(reader, line);
      }
    }
    if (!reader.template_found && !data && !reader.circuit_file && first) {
      reader.device_comment = line.substr(0, kCommentLength);
    }
    first = false;
    if (data) return true;
  }
  return false;
}

// The next number of the data line from the read position.
bool read_data_number(DeviceRead& read, double& value) {
  std::string& line = read.line;
  std::size_t& i = read.position;
  i = first_non_blank(line, i);
  if (i >= line.size()) return read.fail_line("Missing number(s)");
  std::string text;
  while (i < line.size() && !is_blank(line[i])) {
    text.push_back(line[i] == ',' ? '.' : line[i]);
    ++i;
  }
  i = first_non_blank(line, i);
  int fail_position = 0;
  if (!convert_decimal(text, true, value, fail_position)) return read.fail_item("Invalid number ");
  return true;
}

// The data lines of a device or circuit file.
bool read_template_data(DeviceRead& read) {
  DeviceReaderState& reader = read.reader;
  WorkMatrix& work = read.devices.state.work;
  for (;;) {
    const std::size_t start = first_non_blank(read.line);
    const char c = char_at(read.line, start);
    if (c == '\\') break;
    if (is_value_char(c)) {
      ++reader.data_line_count;
      reader.item_count = 0;
      read.position = start;
      // Every line starts from zeros: an indef conversion leaves the
      // elements no pair names filled in.
      work = WorkMatrix{};
      if (reader.frequency_column) {
        ++reader.item_count;
        double f = 0;
        if (!read_data_number(read, f)) return false;
        if (!read.append_frequency(f * read.frequency_scale)) return false;
      }
      for (int k = 0; k < reader.pair_count; ++k) {
        double magnitude = 0;
        double angle = 0;
        ++reader.item_count;
        if (!read_data_number(read, magnitude)) return false;
        if (magnitude < 0) return read.fail_item("Invalid number ");
        ++reader.item_count;
        if (!read_data_number(read, angle)) return false;
        const auto [i, j] = reader.port_pairs[static_cast<std::size_t>(k)];
        work[i - 1][j - 1] = DeviceValue(kUnitFactor * magnitude * std::cos(angle * kDegree),
                                         kUnitFactor * magnitude * std::sin(angle * kDegree));
      }
      if (!read.append_matrix()) return false;
      if (is_value_char(char_at(read.line, read.position)))
        return read.fail_line("Extra number(s)");
    }
    if (!read.next_line()) {
      if (read.context.errors.parse_error) return false;
      break;
    }
  }
  read.context.messages.message_lines[2].clear();
  return true;
}

}  // namespace

bool analyse_template(DeviceReaderState& reader, MessageState& messages, ErrorState& errors,
                      bool indef) {
  auto fail = [&](std::string_view text) {
    errors.parse_error = true;
    assign_message(messages, text, "in device", "file template");
    return false;
  };
  const std::string& t = reader.template_text;
  std::array<std::string, kMaxTemplatePairs> texts{};
  reader.pair_count = 0;
  for (std::size_t k = 0; k < t.size(); ++k) {
    if (t[k] != 'S' && t[k] != 's') continue;
    if (reader.pair_count == kMaxTemplatePairs) return fail("Too many sij");
    const char a = char_at(t, k + 1);
    const char b = char_at(t, k + 2);
    const int index = reader.pair_count++;
    if (!std::isdigit(static_cast<unsigned char>(a)) ||
        !std::isdigit(static_cast<unsigned char>(b))) {
      return fail("Bad port number");
    }
    if (a == '0' || b == '0') return fail("0 port number");
    texts[static_cast<std::size_t>(index)] = {a, b};
    reader.port_pairs[static_cast<std::size_t>(index)] = {a - '0', b - '0'};
  }
  reader.port_count = 1;
  for (int k = 0; k < reader.pair_count; ++k) {
    const auto [i, j] = reader.port_pairs[static_cast<std::size_t>(k)];
    reader.port_count = std::max({reader.port_count, i, j});
  }
  for (int k = 1; k < reader.pair_count; ++k) {
    for (int e = 0; e < k; ++e) {
      if (texts[static_cast<std::size_t>(k)] == texts[static_cast<std::size_t>(e)]) {
        return fail("Repeated sij");
      }
    }
  }
  if (reader.pair_count == 0) return fail("No port numbers");
  if (indef && reader.port_count > kMaxIndefPorts) return fail("Too many ports");
  return true;
}

void adopt_device_unit(DeviceReaderState& reader, Board& board) {
  if (!reader.device_unit_found || reader.device_unit.empty()) return;
  const char unit = reader.device_unit[0];
  if (board.frequency_prefix == unit) return;
  // Until the rewritten line is parsed, board.fd is a number in the unit the
  // board had before the first rewrite.
  if (adopted_unit_scale(reader, board) == 0) {
    reader.prefix_before_adoption = board.frequency_prefix;
    reader.fd_before_adoption = board.fd;
  }
  double fd =
      board.fd * (prefix_multiplier(reader.prefix_before_adoption) / prefix_multiplier(unit));
  const double low = reader.device_low_frequency;
  const double high = reader.device_high_frequency;
  if (!(low <= fd && fd <= high)) {
    fd = (low + high) / 2;
    if (fd > 1.0) fd = std::trunc(fd);
  }
  const std::string line = "fd   " + format_value(fd, 1) + " " + reader.device_unit;
  board.board_line[kParamFd] = line.substr(0, 17);
  board.frequency_prefix = unit;
  reader.adopted_fd_line = board.board_line[kParamFd];
  reader.board_redraw_pending = true;
  reader.fd_line_adopted = true;
}

double adopted_unit_scale(const DeviceReaderState& reader, const Board& board) {
  // Only this reader writes the line without parsing it, so a line and an
  // fd that are still as it left them mean the rewrite is still pending.
  if (!reader.fd_line_adopted || board.board_line[kParamFd] != reader.adopted_fd_line ||
      board.fd != reader.fd_before_adoption) {
    return 0;
  }
  return prefix_multiplier(reader.prefix_before_adoption) /
         prefix_multiplier(board.frequency_prefix);
}

// ---------------------------------------------------------------- the read

namespace {

std::string extension_of(const std::string& path) {
  const std::string name = file_name_part(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1, 3);
}

// Port count of a Touchstone extension S1P .. S4P (any case), else 0; a
// Touchstone 2 file named .ts gives -1 (its ports come from the file).
int touchstone_ports(const std::string& extension) {
  const std::string e = upper(extension);
  if (e.size() == 3 && e[0] == 'S' && e[1] >= '1' && e[1] <= '4' && e[2] == 'P') return e[1] - '0';
  if (e == "TS") return -1;
  return 0;
}

bool read_device_file(DeviceRead& read, int touchstone) {
  DeviceReaderState& reader = read.reader;
  PartRecord& part = read.part;
  MessageState& messages = read.context.messages;
  assign_message(messages, "", "", "in device file");

  if (touchstone != 0) {
    reader.touchstone = true;
    reader.frequency_column = true;
    return read_touchstone(read, touchstone);
  }

  reader.touchstone = false;
  const bool data = scan_device_header(read);
  if (read.context.errors.parse_error) return false;
  if (!data) return read.fail_in_file("s-parameters", "not found");
  if (!reader.template_found) return read.fail_in_file("template", "not found");
  if (!analyse_template(reader, messages, read.context.errors, read.indef)) return false;
  read.ports = reader.port_count;
  read.terminals = read.indef ? read.ports + 1 : read.ports;
  part.terminal_count = static_cast<std::int16_t>(read.terminals);
  set_device_drawing_size(read);
  read.start_lists();
  read.frequency_scale = settle_frequency_unit(read);
  return read_template_data(read);
}

// Step 14 of every read from the opening of the file on.
void finish_device_read(PartsContext& context, DeviceReaderState& reader) {
  reader.frequency_spec = reader.frequency_column;
  if (reader.device_unit_found) {
    adopt_device_unit(reader, context.devices->board);
  } else if (!reader.frequencies_scaled) {
    reader.device_unit = "???";
  }
}

void begin_device_read(PartsContext& context) {
  DeviceReaderState& reader = context.devices->state.reader;
  reader.data_line_count = 0;
  reader.item_count = 0;
  reader.device_unit_found = false;
  reader.template_found = false;
  reader.frequency_column = false;
  reader.frequencies_scaled = false;
  reader.reference_note.clear();
  reader.singular_rows = 0;
  context.messages.message_lines = {};
}

bool missing_devices(PartsContext& context) {
  context.errors.parse_error = true;
  assign_message(context.messages, "Device files", "cannot be read here", "");
  return false;
}

}  // namespace

double settle_frequency_unit(DeviceRead& read) {
  DeviceReaderState& reader = read.reader;
  if (!reader.device_unit_found || reader.device_unit.empty()) return 1;
  DeviceState& state = read.devices.state;
  const char board_prefix = read.devices.board.frequency_prefix;
  if (!state.named_unit_seen || reader.device_unit[0] == board_prefix) {
    state.named_unit_seen = true;
    return 1;
  }
  const double scale = prefix_multiplier(reader.device_unit[0]) / prefix_multiplier(board_prefix);
  reader.device_unit =
      board_prefix == ' ' ? std::string("Hz") : std::string(1, board_prefix) + "Hz";
  reader.device_unit_found = false;
  reader.frequencies_scaled = true;
  return scale;
}

void set_device_drawing_size(DeviceRead& read) {
  PartRecord& part = read.part;
  const Board& board = read.context.board;
  if (is_manhattan_part(part, board) || part.length == 0) {
    part.length =
        read.terminals > 1 ? board.manhattan_length * (read.terminals - 1) : board.manhattan_length;
  }
  part.width = part.length;
  part.line_offset = 0;
}

namespace {

// The noise rows stay with the device's matrices after the read.
void keep_noise(DeviceRead& read, bool ok) {
  if (ok && read.matrices != nullptr) read.matrices->noise = std::move(read.noise);
}

}  // namespace

bool read_device_stream(PartsContext& context, int part, bool indef, std::istream& in,
                        const std::string& extension) {
  if (context.devices == nullptr) return missing_devices(context);
  begin_device_read(context);
  DeviceReaderState& reader = context.devices->state.reader;
  DeviceRead read(context, context.list.parts[static_cast<std::size_t>(part)], indef, in);
  const bool ok = read_device_file(read, touchstone_ports(extension));
  keep_noise(read, ok);
  finish_device_read(context, reader);
  if (!ok) context.errors.parse_error = true;
  return ok && !context.errors.parse_error;
}

bool read_device_part(PartsContext& context, int part, bool indef) {
  if (context.devices == nullptr) return missing_devices(context);
  begin_device_read(context);
  const std::string name = read_device_line(context, part);
  if (context.errors.parse_error) return false;

  // A device file is always looked for in the data path, also while the
  // settings file (which build_file_path would otherwise give) is read.
  FilesState& files = context.devices->files;
  const bool settings_only = files.no_file_argument;
  files.no_file_argument = false;
  std::string path = build_file_path(files, name, ".DEV");
  files.no_file_argument = settings_only;
  const std::string extension = extension_of(path);

  path = resolve_existing_path(path);
  std::ifstream file;
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) file.open(path, std::ios::binary);
  if (!file.is_open()) {
    context.errors.parse_error = true;
    assign_message(context.messages, "File not found", file_name_part(path), "");
    finish_device_read(context, context.devices->state.reader);
    return false;
  }
  // Refused before a byte is read; the read counts again, for a file that
  // grows or does not tell its size.
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!error && size > kMaxDeviceFileBytes) {
    context.errors.parse_error = true;
    assign_message(context.messages, "File too large", kFileLimitText, file_name_part(path));
    finish_device_read(context, context.devices->state.reader);
    return false;
  }
  DeviceReaderState& reader = context.devices->state.reader;
  DeviceRead read(context, context.list.parts[static_cast<std::size_t>(part)], indef, file);
  const bool ok = read_device_file(read, touchstone_ports(extension));
  keep_noise(read, ok);
  file.close();
  finish_device_read(context, reader);
  return ok && !context.errors.parse_error;
}

}  // namespace mivo
