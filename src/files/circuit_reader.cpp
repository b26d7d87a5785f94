// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/circuit_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>

#include "board/board_params.h"
#include "parts/device_files.h"
#include "parts/values.h"
#include "platform/cp437.h"

namespace mivo {

namespace {

constexpr std::size_t kBoardLineBuffer = 255;
constexpr std::size_t kPartLineRead = 22;
constexpr std::size_t kKeyValueLength = 8;

bool above_blank(unsigned char c) { return c > ' '; }

char upper(unsigned char c) { return static_cast<char>(std::toupper(c)); }

// Walks the file text character by character, as the section readers look
// at line starts, and hands out the rest of a line at once.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  unsigned char get() { return static_cast<unsigned char>(text_[pos_++]); }

  // The rest of the current line without its line end (LF or CR LF); the
  // line end is consumed.
  std::string_view rest_of_line() {
    const std::size_t end = text_.find('\n', pos_);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    std::string_view line = text_.substr(pos_, stop - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
    return line;
  }

  // After a character has been taken: the rest of its line, unless that
  // character was the line end itself.
  std::string_view rest_after(unsigned char c) {
    if (c == '\n') return {};
    return rest_of_line();
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// How a section reader stopped.
enum class SectionEnd { end_of_file, backslash, faulty };

// The next character of a section into c; false at the backslash that starts
// the next section or at the end of the file, which end then records.
bool next_section_char(Scanner& in, unsigned char& c, SectionEnd& end) {
  if (in.at_end()) {
    end = SectionEnd::end_of_file;
    return false;
  }
  c = in.get();
  if (c == '\\') {
    end = SectionEnd::backslash;
    return false;
  }
  return true;
}

// The blank-separated number at pos in text (a comma counts as a decimal
// point); pos moves past it. False when there is no token or it does not
// read completely as a number.
bool next_real(std::string_view text, std::size_t& pos, double& value) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos >= text.size()) return false;
  const std::size_t start = pos;
  while (pos < text.size() && text[pos] != ' ') ++pos;
  const std::string_view token = text.substr(start, pos - start);
  int fail_position = 0;
  // Only a token with a comma is copied, to read it with a point.
  if (token.find(',') == std::string_view::npos) {
    return convert_decimal(token, true, value, fail_position);
  }
  std::string pointed(token);
  std::replace(pointed.begin(), pointed.end(), ',', '.');
  return convert_decimal(pointed, true, value, fail_position);
}

// An optionally signed decimal integer after blanks, within [low, high].
bool next_integer(std::string_view text, std::size_t& pos, long low, long high, long& value) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  const std::size_t digits_start = pos;
  long magnitude = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    magnitude = magnitude * 10 + (text[pos] - '0');
    if (magnitude > 1000000) return false;  // far beyond any key code or node number
    ++pos;
  }
  if (pos == digits_start) return false;
  if (pos < text.size() && text[pos] != ' ') return false;
  value = negative ? -magnitude : magnitude;
  return value >= low && value <= high;
}

void read_first_line(std::string_view text, CircuitContents& contents) {
  std::string line = first_line_of(text);
  contents.header_line = !line.empty() && (line[0] == '\\' || line[0] == '{');
  if (!contents.header_line) {
    contents.comment_line = line.substr(0, kCommentLineLength);
    return;
  }
  contents.comment_line.clear();
  std::string path = line.size() > 1 ? line.substr(1, 67) : std::string();
  while (!path.empty() && (path.back() == ' ' || path.back() == '/')) path.pop_back();
  contents.header_path = path;

  contents.header_colour = -1;
  if (line.size() < 76) return;
  const std::string colour = line.substr(75, 3);
  std::size_t pos = 0;
  long value = 0;
  if (next_integer(colour, pos, 0, 7, value) && pos == colour.size()) {
    contents.header_colour = static_cast<int>(value);
  }
}

SectionEnd read_board_section(Scanner& in, CircuitContents& contents) {
  Board& board = contents.board;
  board.unit_ok.fill(false);
  board.artwork_output = 0;
  board.laserjet_selected = false;
  BoardEditState window;
  MessageState messages;
  set_fab_defaults(board);  // a section without the lines after m has the defaults
  int last_setting = 0;
  int i = 0;
  contents.board_lines = 0;
  SectionEnd end = SectionEnd::end_of_file;
  for (unsigned char c = 0; next_section_char(in, c, end);) {
    if (!above_blank(c)) continue;
    std::string_view line = in.rest_of_line();
    line = line.substr(0, std::min(line.size(), kBoardLineBuffer));
    // dm, fp, vd and vp may follow m, each once and in that order; any other
    // line there is out of order.
    if (const int setting = i == kBoardParamCount ? setting_of_line(c, line) : 0;
        setting > last_setting) {
      last_setting = setting;
      if (setting == kSettingDm) parse_discontinuity_line(board, line.substr(1));
      if (setting == kSettingFp) parse_footprint_line(board, line.substr(1));
      if (setting == kSettingVd || setting == kSettingVp) {
        parse_board_line(board, window, messages, setting, BoardParseMode::file, line);
      }
      continue;
    }
    ++i;
    contents.board_lines = i;
    if (i > kBoardParamCount || upper(c) != upper(static_cast<unsigned char>(board_key(i)[0]))) {
      return SectionEnd::faulty;
    }
    if (i > 1) parse_board_line(board, window, messages, i, BoardParseMode::file, line);
  }
  if (i != kBoardParamCount) return SectionEnd::faulty;
  if (!via_pad_rings_drill(board)) {
    // Like any value that does not read, the pair that makes no via gets the default.
    set_via_defaults(board);
  }
  return end;
}

// The value of a key line: the first number within 22 characters after the
// key letter, kept as its characters + , - . and digits, at most 8.
// messages is scratch (a quiet search writes none), kept by the caller: one
// is some thousands of instructions to make.
std::string key_value(std::string_view rest, MessageState& messages) {
  ErrorState errors;
  errors.missing_number_quiet = true;
  const int p = find_number(rest, 1, messages, errors);
  std::string value;
  if (p == 0) return value;
  for (std::size_t k = static_cast<std::size_t>(p) - 1;
       k < rest.size() && value.size() < kKeyValueLength && is_value_char(rest[k]); ++k) {
    value += rest[k];
  }
  return value;
}

SectionEnd read_key_section(Scanner& in, CircuitContents& contents) {
  PlotKey& key = contents.plot_key;
  for (int k = kEntryDu; k <= kEntrySr; ++k) key.text[static_cast<std::size_t>(k)].clear();
  for (int k = kEntryS1; k <= kEntryS4; ++k) key.text[static_cast<std::size_t>(k)] = "S";
  int selection = 0;
  MessageState messages;
  SectionEnd end = SectionEnd::end_of_file;
  for (unsigned char c = 0; next_section_char(in, c, end);) {
    const char letter = upper(c);
    if (letter != 'D' && letter != 'F' && letter != 'P' && letter != 'S') continue;
    const std::string_view rest = in.rest_after(c);
    const char second = rest.empty() ? ' ' : upper(static_cast<unsigned char>(rest[0]));
    const std::string value = key_value(rest, messages);
    int entry = -1;
    switch (letter) {
      case 'D': entry = second == 'U' ? kEntryDu : kEntryDl; break;
      case 'F': entry = second == 'L' ? kEntryFl : kEntryFu; break;
      case 'P': entry = kEntryPts; break;
      default:
        if (second == 'R') {
          entry = kEntrySr;
        } else if (selection < 4) {
          entry = kEntryS1 + selection++;
        }
        break;
    }
    if (entry < 0) continue;
    key.text[static_cast<std::size_t>(entry)] = entry >= kEntryS1 ? "S" + value : value;
  }

  // A Smith radius must be a number above 0.
  std::string radius = key.text[kEntrySr];
  std::replace(radius.begin(), radius.end(), ',', '.');
  double sr = 0;
  int fail_position = 0;
  if (!convert_decimal(radius, true, sr, fail_position) || !(sr > 0)) {
    key.text[kEntrySr] = "1.0";
    sr = 1.0;
  }
  key.sr = sr;
  return end;
}

// File form of the symbols in part lines.
char part_symbol(char c) {
  switch (c) {
    case 'O': return kOhm;
    case 'D': return kDegree;
    case 'U': return kMicro;
    case '|': return kParallel;
    default: return c;
  }
}

SectionEnd read_parts_section(Scanner& in, CircuitContents& contents) {
  for (int k = 0; k < kPartCount; ++k) {
    contents.part_texts[static_cast<std::size_t>(k)] = std::string{part_label(k), ' '};
  }
  int count = 0;
  SectionEnd end = SectionEnd::end_of_file;
  for (unsigned char c = 0; next_section_char(in, c, end);) {
    if (!above_blank(c)) continue;
    std::string line(1, static_cast<char>(c));
    line += in.rest_of_line();
    if (count >= kPartCount) continue;  // parts a to r only
    line.resize(std::min(line.size(), kPartLineRead));
    // A device file's name is a name, not a value: IDEAL_OPEN keeps its O.
    const auto [name_first, name_end] = device_name_span(line);
    for (std::size_t k = 1; k < line.size(); ++k) {
      if (k < name_first || k >= name_end) line[k] = part_symbol(line[k]);
    }
    if (line[0] == '{') line.clear();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::string text{part_label(count), ' '};
    if (!line.empty()) {
      text += line;
      text.resize(std::min(text.size(), kPartTextLength));
      // The cut may end on a blank, which a written line would not keep.
      while (text.size() > 2 && text.back() == ' ') text.pop_back();
      if (count >= 9) contents.long_parts_list = true;
    }
    contents.part_texts[static_cast<std::size_t>(count)] = text;
    ++count;
  }
  return end;
}

// One goal a line, each kept as typed (from its first column, so that a
// save writes the section back as read); a line that does not read, or one
// past the eighth, is also kept as a fault for the caller to show.
SectionEnd read_goal_section(Scanner& in, CircuitContents& contents) {
  contents.goal_lines.clear();
  SectionEnd end = SectionEnd::end_of_file;
  std::string lead;  // the blanks before the line's first character
  for (unsigned char c = 0; next_section_char(in, c, end);) {
    if (!above_blank(c)) {
      if (c == '\n') {
        lead.clear();
      } else if (c != '\r') {
        lead += static_cast<char>(c);
      }
      continue;
    }
    std::string line = lead + static_cast<char>(c);
    line += in.rest_of_line();
    lead.clear();
    contents.goal_lines.push_back(std::move(line));
  }
  contents.goals = read_goal_lines(contents.goal_lines, contents.goal_faults);
  return end;
}

// The column heading ("f" and one label such as S21 for each pair, the rest
// of the line after its "f") names the selection line of each pair. The
// writer leaves out a line that was not plotted (its ports not joined), so
// with S11, S31, S21 shown and S31 not plotted the pairs are those of S11 and
// S21: placed by position, S21's values would come back as S31's. The labels
// are taken only when this file's key section came first and every label names
// one of its selection lines (each line once, the first free one of that
// label); otherwise pairs go by position.
void heading_slots(std::string_view heading, const PlotKey& key, std::array<int, 4>& slot) {
  std::array<int, 4> found{0, 1, 2, 3};
  std::array<bool, 4> used{};
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < heading.size()) {
    while (pos < heading.size() && heading[pos] == ' ') ++pos;
    const std::size_t start = pos;
    while (pos < heading.size() && heading[pos] != ' ') ++pos;
    if (start == pos) break;
    const std::string_view label = heading.substr(start, pos - start);
    if (count >= found.size() || label.size() != 3 ||
        upper(static_cast<unsigned char>(label[0])) != 'S') {
      return;
    }
    int match = -1;
    for (int k = 0; k < 4 && match < 0; ++k) {
      const std::string& text = key.text[static_cast<std::size_t>(kEntryS1 + k)];
      if (!used[static_cast<std::size_t>(k)] && text.size() == 3 &&
          text.substr(1) == label.substr(1)) {
        match = k;
      }
    }
    if (match < 0) return;
    used[static_cast<std::size_t>(match)] = true;
    found[count++] = match;
  }
  if (count == 0) return;
  // Pairs beyond the labels go to the lines left, in order.
  for (int k = 0; k < 4 && count < found.size(); ++k) {
    if (!used[static_cast<std::size_t>(k)]) found[count++] = k;
  }
  slot = found;
}

SectionEnd read_s_section(Scanner& in, CircuitContents& contents, int max_points) {
  PointResults& results = contents.results;
  const std::size_t cells = static_cast<std::size_t>(std::max(max_points, 0)) + 1;
  for (auto& line : results.lines) {
    if (line.size() < cells) line.resize(cells);
  }
  contents.plot_key.selection_active.fill(false);
  results.write_position.fill(0);
  results.design_point.fill(-1);
  const double fd = contents.board.fd;

  // Pair q of a data line belongs to selection line slot[q]: the q-th line,
  // unless the column heading names the lines (see heading_slots).
  std::array<int, 4> slot{0, 1, 2, 3};
  int taken = 0;
  double first = 0;
  double last = 0;
  SectionEnd end = SectionEnd::end_of_file;
  for (unsigned char c = 0; next_section_char(in, c, end);) {
    if (c == 'F' || c == 'f') {
      const std::string_view heading = in.rest_after(c);
      if (taken == 0 && contents.key_read) heading_slots(heading, contents.plot_key, slot);
      continue;
    }
    if (c == '{') {
      in.rest_after(c);
      continue;
    }
    // A component sweep may start below zero: its values are written with a
    // minus sign first, and those lines are data too.
    const bool data = (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-';
    if (!data) continue;
    std::string line(1, static_cast<char>(c));
    line += in.rest_of_line();
    if (taken >= max_points) continue;

    std::size_t pos = 0;
    double frequency = 0;
    if (!next_real(line, pos, frequency)) continue;  // a line that does not read is left out
    for (int q = 0; q < 4; ++q) {
      double magnitude = 0;
      double angle = 0;
      if (!next_real(line, pos, magnitude) || !next_real(line, pos, angle)) break;
      const auto k = static_cast<std::size_t>(slot[static_cast<std::size_t>(q)]);
      int& at = results.write_position[k];
      if (at >= static_cast<int>(cells)) break;
      constexpr double kRadiansPerDegree = 3.141592653589793 / 180.0;
      ResultCell& cell = results.lines[k][static_cast<std::size_t>(at)];
      cell.valid = true;
      cell.re = magnitude * std::cos(angle * kRadiansPerDegree);
      cell.im = magnitude * std::sin(angle * kRadiansPerDegree);
      if (frequency == fd) results.design_point[k] = at;
      ++at;
      contents.plot_key.selection_active[k] = true;
    }
    if (taken == 0) first = frequency;
    last = frequency;
    ++taken;
  }

  results.start = first;
  results.last_index = std::max(taken - 1, 0);
  if (taken >= 2) results.step = (last - first) / (taken - 1);
  contents.plot_valid = taken > 2;
  return end;
}

SectionEnd read_circuit_section(Scanner& in, CircuitContents& contents) {
  contents.keystrokes.clear();
  contents.circuit_read = true;
  SectionEnd end = SectionEnd::end_of_file;
  for (unsigned char c = 0; next_section_char(in, c, end);) {
    if (c != ' ') continue;
    const std::string_view line = in.rest_of_line();
    std::size_t pos = 0;
    long key = 0;
    long node = 0;
    if (!next_integer(line, pos, 0, 255, key)) continue;
    if (!next_integer(line, pos, std::numeric_limits<std::int16_t>::min(),
                      std::numeric_limits<std::int16_t>::max(), node)) {
      continue;
    }
    const Keystroke keystroke{static_cast<std::uint8_t>(key), static_cast<std::int16_t>(node)};
    if (contents.keystrokes.size() >= static_cast<std::size_t>(kMaxKeystrokes)) {
      contents.keystrokes.back() = keystroke;  // the last entry is overwritten
      contents.keystrokes_overflowed = true;
    } else {
      contents.keystrokes.push_back(keystroke);
    }
  }
  return end;
}

}  // namespace

std::string first_line_of(std::string_view text) {
  const std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return std::string(line);
}

ReadOutcome parse_circuit_text(std::string_view text, int max_points, CircuitContents& contents) {
  read_first_line(text, contents);
  contents.board_read = false;
  contents.plot_valid = false;

  Scanner in(text);
  bool any_section = false;
  bool at_section = false;  // a reader stopped at the backslash of the next section
  for (;;) {
    if (!at_section) {
      if (in.at_end()) break;
      const unsigned char c = in.get();
      if (c == '\n') continue;
      if (c != '\\') {
        in.rest_of_line();
        continue;
      }
    }
    any_section = true;
    const unsigned char letter_byte = in.at_end() ? '\0' : in.get();
    in.rest_after(letter_byte);
    const char letter = upper(letter_byte);
    if (letter != 'B' && !contents.board_read) return ReadOutcome::improper;
    SectionEnd end = SectionEnd::end_of_file;
    switch (letter) {
      case 'B':
        end = read_board_section(in, contents);
        if (end == SectionEnd::faulty) return ReadOutcome::faulty_board;
        contents.board_read = true;
        break;
      case 'K':
        end = read_key_section(in, contents);
        contents.key_read = true;
        break;
      case 'P':
        end = read_parts_section(in, contents);
        contents.parts_read = true;
        break;
      case 'S':
        end = read_s_section(in, contents, max_points);
        contents.s_read = true;
        break;
      case 'C': end = read_circuit_section(in, contents); break;
      case 'G':
        end = read_goal_section(in, contents);
        contents.goals_read = true;
        break;
      default: return ReadOutcome::improper;
    }
    at_section = end == SectionEnd::backslash;
    if (!at_section && in.at_end()) break;
  }
  return any_section ? ReadOutcome::read : ReadOutcome::no_section;
}

}  // namespace mivo
