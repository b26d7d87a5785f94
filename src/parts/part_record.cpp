// SPDX-License-Identifier: GPL-3.0-or-later
#include "parts/part_record.h"

#include <numbers>
#include <string_view>

#include "parts/values.h"
#include "platform/cp437.h"

namespace mivo {

PartsList::PartsList() {
  for (int i = 0; i < kPartCount; ++i) {
    parts[static_cast<std::size_t>(i)].text = std::string{part_label(i), ' '};
  }
}

namespace {

// Last non-blank character of the text, blank when there is none.
char last_non_blank_char(const std::string& text) {
  const auto pos = text.find_last_not_of(' ');
  return pos == std::string::npos ? ' ' : text[pos];
}

bool is_line_or_cline(const PartRecord& part) {
  const char type = type_letter(part);
  return type == 't' || type == 'c';
}

std::string build_unit_label(char kind, char prefix, char unit) {
  std::string label;
  if (is_prefix_letter(prefix)) label += prefix;
  if (kind == 'j') label.insert(label.begin(), 'j');
  if (kind == 'F' || kind == 'H') {
    label += kind;
  } else if (kind == 'a') {
    label += "dB";
  } else if (kind == 't') {
    label += "n:1";
  } else if (std::string_view("QSYZhmsyz").find(unit) != std::string_view::npos || unit == kOhm ||
             unit == kDegree) {
    label += unit;
  }
  return label;
}

}  // namespace

char type_letter(const PartRecord& part) {
  for (std::size_t i = 1; i < part.text.size(); ++i) {
    const char c = part.text[i];
    if (c == ' ') continue;
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return ' ';
}

bool is_manhattan_part(const PartRecord& part, const Board& board) {
  if (board.manhattan) return true;
  if (last_non_blank_char(part.text) == 'M') return true;
  return part.text.find('?') != std::string::npos && is_line_or_cline(part);
}

bool is_advanced(const PartRecord& part) {
  return part.text.find('!') != std::string::npos && is_line_or_cline(part);
}

void clear_sweep(PartsList& list) {
  list.sweep.part = -1;
  list.sweep.present = false;
  list.sweep.element = 0;
  list.sweep.unit_label.clear();
  list.sweep_active = false;
}

void release_sweep_if(PartsList& list, int part) {
  if (list.sweep.part != part || part < 0 || part >= kPartCount) return;
  PartRecord& record = list.parts[static_cast<std::size_t>(part)];
  if (!record.changed) return;
  clear_sweep(list);
  record.swept = false;
}

bool register_sweep(PartsList& list, int part, char kind, char prefix, char unit,
                    const Board& board, MessageState& messages, ErrorState& errors) {
  PartRecord& record = list.parts[static_cast<std::size_t>(part)];
  if (list.sweep.present) {
    const int previous = list.sweep.part;
    if (previous >= 0 && previous < kPartCount) {
      list.parts[static_cast<std::size_t>(previous)].changed = true;
    }
    clear_sweep(list);
    record.swept = false;
    errors.parse_error = true;
    messages.message_code = kMultipleSweeps;
    return false;
  }
  SweepDescriptor& sweep = list.sweep;
  sweep.present = true;
  sweep.part = part;
  sweep.kind = kind;
  sweep.prefix = prefix;
  sweep.unit = unit;
  sweep.scale = 0;
  sweep.scale_2 = 0;
  sweep.element = 0;
  sweep.omega_d = 2.0 * std::numbers::pi * design_frequency_hz(board);
  list.sweep_active = true;
  record.swept = true;
  sweep.part_label = std::string("Part ") + part_label(part);
  sweep.unit_label = build_unit_label(kind, prefix, unit);
  return true;
}

void set_sweep_scale(PartsList& list, double scale, double scale_2) {
  list.sweep.scale = scale;
  list.sweep.scale_2 = scale_2;
}

void set_sweep_element(PartsList& list, int element) {
  list.sweep.element = static_cast<std::int16_t>(element);
  if (element == 3 && list.sweep.kind == 'j' && list.sweep.unit_label.rfind('-', 0) != 0) {
    list.sweep.unit_label.insert(list.sweep.unit_label.begin(), '-');
  }
}

}  // namespace mivo
