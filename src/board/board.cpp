// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "board/board_params.h"
#include "parts/line_synthesis.h"
#include "parts/values.h"
#include "platform/cp437.h"

namespace mivo {

namespace {

// What the parser needs to know of each parameter.
struct ParamSpec {
  const char* key;
  char unit;             // unit letter the window must show; blank for none
  char internal_prefix;  // prefix of the internal unit (fd: the default prefix)
  double default_value;
  int field_limit;  // longest value text kept as typed
  int format_code;  // format_value code of a value text that is too long
  bool unit_place;  // the line ends in blank, prefix and unit
};

constexpr ParamSpec kParams[kLastBoardSetting + 1] = {
    {"", ' ', ' ', 0, 8, 8, false},          {"d", ' ', ' ', 0, 8, 8, true},
    {"o", ' ', ' ', 2, 8, 8, true},          {"t", ' ', ' ', 0, 8, 8, true},
    {"zd", kOhm, ' ', 50, 8, 8, true},       {"fd", 'H', 'G', 1, 8, 8, true},
    {"er", ' ', ' ', 4.8, 11, 11, false},    {"h", 'm', 'm', 1.6, 8, 8, true},
    {"s", 'm', 'm', 100, 8, 8, true},        {"c", 'm', 'm', 75, 8, 8, true},
    {"r", 'm', 'm', 0.1, 8, 8, true},        {"a", 'm', 'm', 0, 8, 8, true},
    {"mt", 'm', 'm', 0.035, 8, 8, true},     {"sr", 'm', kMicro, 0, 8, 8, true},
    {"lt", ' ', ' ', 0.0003, 12, 12, false}, {"cd", ' ', ' ', 5.8e7, 12, 12, false},
    {"p", ' ', ' ', 5, 11, 11, false},       {"m", ' ', ' ', 0.6, 11, 11, false},
    {"dm", ' ', ' ', 0, 8, 8, false},        {"fp", ' ', ' ', 0, 8, 8, false},
    {"vd", 'm', 'm', 0.4, 8, 8, true},       {"vp", 'm', 'm', 0.8, 8, 8, true},
};
static_assert(kParams[kSettingVd].default_value == kDefaultViaDrillMm);
static_assert(kParams[kSettingVp].default_value == kDefaultViaPadMm);

bool is_text_line(int index) {
  return (index >= kParamO && index <= kBoardParamCount) || index == kSettingVd ||
         index == kSettingVp;
}

// Values beyond these magnitudes describe no board and would overflow the
// derived quantities (skin depth, half widths), so they are refused.
constexpr double kLargestValue = 1e30;
constexpr double kSmallestValue = 1e-30;

constexpr int kFirstValueColumn = 5;
constexpr int kLastColumn = 17;

bool is_board_prefix(char c) { return c == ' ' || is_prefix_letter(c); }

bool accepted_value(int index, double v) {
  if (!std::isfinite(v) || std::fabs(v) > kLargestValue) return false;
  if (v != 0 && std::fabs(v) < kSmallestValue) return false;
  switch (index) {
    case kParamO:
    case kParamT: return v >= 0 && v <= 2;
    case kParamEr: return v > 1.0000000001;
    case kParamR: return v >= 0.024999;
    case kParamMt: return v >= 0.001;
    case kParamC:
    case kParamA:
    case kParamSr:
    case kParamLt: return v >= 0;
    case kParamM: return v >= 0 && v <= 1;
    default:  // zd, fd, h, s, cd, p
      return v > 0;
  }
}

// The named field that the models read for parameter index, or null (d, o,
// t); const or not as the board is.
template <typename B>
auto named_value(B& board, int index) -> decltype(&board.zd) {
  switch (index) {
    case kParamZd: return &board.zd;
    case kParamFd: return &board.fd;
    case kParamEr: return &board.er;
    case kParamH: return &board.h;
    case kParamS: return &board.s;
    case kParamC: return &board.c;
    case kParamR: return &board.r;
    case kParamA: return &board.a;
    case kParamMt: return &board.mt;
    case kParamSr: return &board.sr;
    case kParamLt: return &board.lt;
    case kParamCd: return &board.cd;
    case kParamP: return &board.p;
    case kParamM: return &board.m;
    case kSettingVd: return &board.via_drill;
    case kSettingVp: return &board.via_pad;
    default: return nullptr;
  }
}

// Text of the default value of a parameter that a file line failed to give.
std::string default_text(int index, double v) {
  if (index == kParamLt || index == kParamCd) return format_value(v, 12);
  std::array<char, 32> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%7.3f", v);
  return buffer.data();
}

// o and t: the nearest integer, halves to even.
double round_half_even(double v) { return std::nearbyint(v); }

std::string integer_text(double v) {
  std::array<char, 32> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%.0f", v);
  return buffer.data();
}

std::string pad_left(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string build_board_line(int index, const std::string& value_text, char p, char u, char z) {
  const bool integer = index == kParamO || index == kParamT;
  std::string line = pad_left(board_key(index), 3) + pad_left(value_text, integer ? 5 : 8);
  if (line.size() > 17) line.resize(17);
  if (kParams[index].unit_place) {
    line += ' ';
    line += p;
    line += u;
    if (index == kParamFd) line += z;
  }
  return line;
}

void set_pitches(Board& board) {
  if (!(board.p > 0)) return;
  if (board.laserjet_selected) {
    board.pitch_x = 0.169333 / board.p;
    board.pitch_y = 0.169333 / board.p;
  } else {
    board.pitch_x = 0.2117 / board.p;
    board.pitch_y = 0.1764 / board.p;
  }
}

void store_value(Board& board, MessageState& messages, int index, double v, char prefix) {
  if (double* field = named_value(board, index)) *field = v;
  switch (index) {
    case kParamO:
      board.artwork_output = static_cast<int>(v);
      if (board.artwork_output == 1) board.laserjet_selected = true;
      break;
    case kParamT:
      board.board_type = static_cast<int>(v);
      board.not_microstrip = board.board_type != 0;
      board.manhattan = board.board_type == 2;
      break;
    case kParamFd: board.frequency_prefix = prefix; break;
    case kParamEr: board.sqrt_er = std::sqrt(v); break;
    case kParamR:
      board.saved_r = v;
      set_resolution_texts(messages, v);
      break;
    case kParamP: set_pitches(board); break;
    default: break;
  }
}

// Rounded to the nearest integer (halves away from zero) and held within int.
int round_to_int(double v) {
  if (!(v == v)) return 0;
  const double r = std::round(v);
  if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(r);
}

}  // namespace

std::string board_key(int index) {
  if (index < 1 || index > kLastBoardSetting) return "   ";
  return std::string(kParams[index].key)
      .append(3 - std::string_view(kParams[index].key).size(), ' ');
}

void set_board_defaults(Board& board) {
  MessageState unused_messages;
  board.laserjet_selected = false;
  board.dm = 0;
  for (int i = 1; i <= kBoardParamCount; ++i) {
    const ParamSpec& param = kParams[i];
    const double v = param.default_value;
    const bool integer = i == kParamD || i == kParamO || i == kParamT;
    const std::string text = integer ? integer_text(v) : default_text(i, v);
    board.board_line[i] = build_board_line(i, text, param.internal_prefix, param.unit, 'z');
    board.unit_ok[i] = true;
    if (i != kParamD) store_value(board, unused_messages, i, v, param.internal_prefix);
  }
  set_fab_defaults(board);
}

void set_fab_defaults(Board& board) {
  board.dm = 0;
  board.footprint = kDefaultFootprint;
  set_via_defaults(board);
}

void set_via_defaults(Board& board) {
  for (const int i : {kSettingVd, kSettingVp}) {
    const ParamSpec& param = kParams[i];
    board.board_line[i] = build_board_line(i, default_text(i, param.default_value),
                                           param.internal_prefix, param.unit, 'z');
    board.unit_ok[i] = true;
    *named_value(board, i) = param.default_value;
  }
}

bool parse_board_line(Board& board, BoardEditState& window, MessageState& messages, int index,
                      BoardParseMode mode, std::string_view line_buffer) {
  if (!is_text_line(index)) return false;
  const ParamSpec& param = kParams[index];
  const bool edit = mode == BoardParseMode::edit;
  const std::size_t n = line_buffer.size();
  auto at = [&](std::size_t i) { return i < n ? line_buffer[i] : ' '; };

  // 1. The value starts at the first non-blank character after the key.
  std::size_t pos = line_buffer.find(' ');
  if (pos == std::string_view::npos) pos = n;
  while (pos < n && line_buffer[pos] == ' ') ++pos;
  int error_column = static_cast<int>(pos) + 1;

  // 2. The number runs to the next blank; commas are decimal points.
  const std::size_t token_start = pos;
  while (pos < n && line_buffer[pos] != ' ') ++pos;
  std::string token(line_buffer.substr(std::min(token_start, n), pos - std::min(token_start, n)));
  if (token.size() > 22) token.resize(22);
  std::replace(token.begin(), token.end(), ',', '.');
  double number = 0.0;
  int fail_position = 0;
  const bool converted = convert_decimal(token, true, number, fail_position);
  if (converted) {
    error_column = -1;  // the end column of the line, settled below
  } else {
    error_column += fail_position;
    number = 0.0;
  }

  // 3. Prefix, unit and (for fd) the z of Hz follow after blanks.
  while (pos < n && line_buffer[pos] == ' ') ++pos;
  char p = at(pos);
  char u = at(pos + 1);
  char z = at(pos + 2);

  // 4. A blank between prefix and unit with more text behind it.
  bool rejected = false;
  const std::size_t end = line_buffer.find_last_not_of(' ') == std::string_view::npos
                              ? 0
                              : line_buffer.find_last_not_of(' ') + 1;
  if (edit && u == ' ' && pos + 2 < end) rejected = true;

  // 5. Normalise the ways of writing ohms, hertz, micro and plain metres.
  if (p == 'O' || p == 'o' || p == kOhm || u == 'O' || u == 'o') u = kOhm;
  if (p == 'H' && index == kParamFd) {
    z = u;
    u = 'H';
    p = ' ';
  } else if (p == 'U') {
    p = kMicro;
  } else if (p == '{' || p == kOhm || p == 'O' || p == 'o') {
    p = ' ';
  } else if (p == 'm' && u == ' ') {
    p = ' ';
    u = 'm';
  }

  // 6, 7. Scale to the internal unit.
  double v = number;
  if (index != kParamFd) v *= prefix_multiplier(p);
  if (!edit) {
    u = param.unit;
    z = 'z';
    if (index != kParamFd) v /= prefix_multiplier(param.internal_prefix);
  } else if (u == 'm' && index != kParamFd) {
    v /= prefix_multiplier(param.internal_prefix);
  }

  // 8. The limit of the parameter.
  const bool ok = converted && accepted_value(index, v);
  board.unit_ok[index] = ok;

  // 9, 10. The value text.
  const bool integer = index == kParamO || index == kParamT;
  std::string value_text = token;
  if (!edit && !ok) {
    p = param.internal_prefix;
    v = (index == kParamEr && converted) ? 1.001 : param.default_value;
    value_text = default_text(index, v);
  } else if (converted) {
    // A value text that no longer says what was typed is rewritten: one
    // too long for its field, or one whose prefix has no place in the line.
    const bool hidden_prefix = !param.unit_place && prefix_multiplier(p) != 1.0;
    if (static_cast<int>(token.size()) > param.field_limit || hidden_prefix) {
      value_text = format_value(param.unit_place ? number : v, param.format_code);
    }
  }
  if (integer && std::isfinite(v)) {
    v = round_half_even(v);
    value_text = integer_text(v);
  }

  // 12. In edit mode only a readable value with the right unit is stored.
  if (edit) {
    if (!ok || u != param.unit || !is_board_prefix(p) || (index == kParamFd && z != 'z')) {
      rejected = true;
    }
    if (rejected) {
      window.error = true;
      if (error_column < 0) {
        error_column = static_cast<int>(board.board_line[index].size()) + 2;
      }
      window.error_column = std::clamp(error_column, kFirstValueColumn, kLastColumn);
      window.error_row = index + 19 - window.scroll_offset;
      return false;
    }
  }

  // 11, 13.
  board.board_line[index] = build_board_line(index, value_text, p, u, z);
  store_value(board, messages, index, v, p);
  return ok;
}

bool check_board_lines(Board& board, BoardEditState& window, MessageState& messages) {
  bool all_accepted = true;
  window.error = false;
  // The numbered lines zd..m, then the via's drill and pad.
  std::vector<int> checked;
  for (int i = kParamZd; i <= kParamM; ++i) checked.push_back(i);
  checked.insert(checked.end(), {kSettingVd, kSettingVp});
  for (const int i : checked) {
    board.unit_ok[i] = false;
    std::string buffer = board.board_line[i];
    if (buffer.size() < 18) buffer.append(18 - buffer.size(), ' ');
    if (!parse_board_line(board, window, messages, i, BoardParseMode::edit, buffer)) {
      messages.message_lines = {"", "Bad value or unit", "in " + board_key(i)};
      all_accepted = false;
      break;
    }
  }
  if (all_accepted && !via_pad_rings_drill(board)) {
    // The pad is the line at fault: the cursor goes to its end.
    window.error = true;
    window.error_column = std::clamp(static_cast<int>(board.board_line[kSettingVp].size()) + 2,
                                     kFirstValueColumn, kLastColumn);
    window.error_row = kSettingVp + 19 - window.scroll_offset;
    messages.message_lines = {"", "Via pad must be", "wider than vd"};
    all_accepted = false;
  }
  window.line_edited = false;
  return all_accepted;
}

double Board::value(int index) const {
  if (index == kParamO) return artwork_output;
  if (index == kParamT) return board_type;
  const double* field = named_value(*this, index);
  return field != nullptr ? *field : 0.0;
}

void compute_board_derived(Board& board, MessageState& messages, ErrorState& errors,
                           const std::function<void()>& mark_parts_for_recomputation) {
  board.layout_unit = board.s / 200.0;
  board.manhattan_length = 0.1 * board.s;
  board.manhattan_width = 0.05 * board.s;
  if (std::fabs(board.c) > board.s) {
    board.c = board.s;
  }

  if (board.manhattan) {
    board.port_line_width = board.manhattan_width;
  } else {
    // The strip width of a zd line on this board, plus the artwork correction.
    ModelState models;
    board.port_line_width =
        synthesize_width(models, board, messages, errors, 'x', board.zd, false, false) + board.a;
  }

  const double half = board.port_line_width * 0.5;
  board.half_width_pitch_x = round_to_int(half / board.pitch_x);
  board.half_width_pitch_y = round_to_int(half / board.pitch_y);
  board.half_width_layout_x = round_to_int(half / board.layout_unit);
  board.half_width_layout_y = round_to_int(half / board.layout_unit);

  constexpr double kPi = 3.141592653589793;
  const double hertz = design_frequency_hz(board);
  const double k = kPi * hertz * 1.25664E-6;
  board.surface_resistance = std::sqrt(k / board.cd);
  board.skin_depth = 1000.0 / std::sqrt(k * board.cd);
  board.wavelength_fd = 3E11 / hertz;

  if (mark_parts_for_recomputation) mark_parts_for_recomputation();
}

void toggle_board_type(Board& board, BoardEditState& window) {
  switch (board.board_type) {
    case 2: board.board_type = 1; break;
    case 1: board.board_type = 0; break;
    default: board.board_type = 2; break;
  }
  board.not_microstrip = board.board_type != 0;
  board.manhattan = board.board_type == 2;
  window.board_changed = true;
  std::string& line = board.board_line[kParamT];
  if (line.size() < 8) line.append(8 - line.size(), ' ');
  line[7] = static_cast<char>('0' + board.board_type);
}

std::string_view board_type_text(int board_type) {
  switch (board_type) {
    case 1: return "Tab  Stripline ";
    case 2: return "Tab  Manhattan ";
    default: return "Tab  Microstrip";
  }
}

std::string discontinuity_line(const Board& board) {
  if (board.not_microstrip) return board.dm == 1 ? "dm 1 microstrip only" : "dm 0 microstrip only";
  return board.dm == 1 ? "dm     1 on" : "dm     0 off";
}

std::string discontinuity_file_line(const Board& board) {
  if (board.dm != 1) return {};
  return "dm     1   {discontinuity models: 0 off, 1 on}";
}

bool parse_discontinuity_line(Board& board, std::string_view value_text) {
  std::size_t pos = value_text.find_first_not_of(' ');
  const std::size_t end = value_text.find(' ', pos == std::string_view::npos ? 0 : pos);
  double v = 0;
  int fail_position = 0;
  const bool read =
      pos != std::string_view::npos &&
      convert_decimal(std::string(value_text.substr(pos, end - pos)), true, v, fail_position);
  board.dm = read && v == 1 ? 1 : 0;
  return read;
}

void toggle_discontinuity_models(Board& board, BoardEditState& window) {
  board.dm = board.dm == 1 ? 0 : 1;
  window.board_changed = true;
}

bool discontinuity_models_on(const Board& board) { return board.dm == 1 && !board.not_microstrip; }

namespace {

constexpr Footprint kFootprints[] = {Footprint::f0402, Footprint::f0603, Footprint::f0805,
                                     Footprint::f1206};

// The first blank-delimited word of a file line's value.
std::string_view first_word(std::string_view text) {
  const std::size_t pos = text.find_first_not_of(' ');
  if (pos == std::string_view::npos) return {};
  const std::size_t end = text.find(' ', pos);
  return text.substr(pos, end == std::string_view::npos ? end : end - pos);
}

}  // namespace

std::string_view footprint_name(Footprint footprint) {
  switch (footprint) {
    case Footprint::f0402: return "0402";
    case Footprint::f0603: return "0603";
    case Footprint::f0805: return "0805";
    case Footprint::f1206: return "1206";
  }
  return "0603";
}

bool parse_footprint(std::string_view text, Footprint& footprint) {
  for (const Footprint f : kFootprints) {
    if (text == footprint_name(f)) {
      footprint = f;
      return true;
    }
  }
  return false;
}

std::string footprint_line(const Board& board) {
  return "fp  " + std::string(footprint_name(board.footprint)) + " footprint";
}

bool parse_footprint_line(Board& board, std::string_view value_text) {
  board.footprint = kDefaultFootprint;
  return parse_footprint(first_word(value_text), board.footprint);
}

void cycle_footprint(Board& board, BoardEditState& window) {
  const auto next = (static_cast<std::size_t>(board.footprint) + 1) % std::size(kFootprints);
  board.footprint = kFootprints[next];
  window.board_changed = true;
}

std::string setting_file_line(const Board& board, int index) {
  // "800 Um" is the default pad too, though not to the last bit.
  auto is_default = [](double v, double d) { return std::fabs(v - d) <= 1e-9 * d; };
  auto padded = [](std::string line) {
    for (char& c : line) {
      if (c == kMicro) c = 'U';  // as the file writes the other board lines
    }
    if (line.size() < 18) line.append(18 - line.size(), ' ');
    return line;
  };
  switch (index) {
    case kSettingDm: return discontinuity_file_line(board);
    case kSettingFp:
      if (board.footprint == kDefaultFootprint) return {};
      return padded("fp  " + std::string(footprint_name(board.footprint))) +
             "{chip footprint: 0402, 0603, 0805, 1206}";
    case kSettingVd:
      if (is_default(board.via_drill, kDefaultViaDrillMm)) return {};
      return padded(board.board_line[kSettingVd]) + "{plated via drill. vd>0}";
    case kSettingVp:
      if (is_default(board.via_pad, kDefaultViaPadMm)) return {};
      return padded(board.board_line[kSettingVp]) + "{via pad. vp>vd}";
    default: return {};
  }
}

int setting_of_line(unsigned char c, std::string_view rest) {
  if (rest.empty()) return 0;
  const auto lower = [](unsigned char x) { return static_cast<char>(std::tolower(x)); };
  const std::string key{lower(c), lower(static_cast<unsigned char>(rest[0]))};
  for (int i = kSettingDm; i <= kLastBoardSetting; ++i) {
    if (key == kParams[i].key) return i;
  }
  return 0;
}

bool via_pad_rings_drill(const Board& board) { return board.via_pad > board.via_drill; }

}  // namespace mivo
