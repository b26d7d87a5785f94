// SPDX-License-Identifier: GPL-3.0-or-later
#include "parts/parts_list.h"

#include <string>

#include "analysis/part_matrices.h"
#include "parts/device_files.h"
#include "parts/part_readers.h"

namespace mivo {

namespace {

bool is_device_letter(char c) { return c == 'd' || c == 'i'; }

PartRecord& record(PartsList& list, int part) { return list.parts[static_cast<std::size_t>(part)]; }

// A matrix pass outside an analysis point has no frequency to work at.
bool request_part_matrix_unavailable(PartsContext& context) {
  context.errors.parse_error = true;
  assign_message(context.messages, "Part analysis", "needs a frequency", "");
  return false;
}

// A part in use whose current text has not been read (or did not read) has
// no data that the analysis may use.
bool refuse_unread_part(PartsContext& context, int part) {
  context.errors.parse_error = true;
  assign_message(context.messages, std::string{part_label(part)} + " is not a", "valid part", "");
  return false;
}

bool read_part(PartsContext& context, int part, char letter) {
  switch (letter) {
    case 'a': return read_attenuator_part(context, part);
    case 'c': return read_cline_part(context, part);
    case 'l': return read_lumped_part(context, part);
    case 'q':
    case 't': return read_line_part(context, part);
    case 'x': return read_transformer_part(context, part);
    case 'd':
    case 'i': return read_device_part(context, part, letter == 'i');
    default: return false;
  }
}

bool build_matrix(PartsContext& context, int part) {
  const PartRecord& p = record(context.list, part);
  if (!p.valid || p.changed) return refuse_unread_part(context, part);
  if (context.point == nullptr) return request_part_matrix_unavailable(context);
  return build_part_matrix(context, part, *context.point);
}

// Loads a pending coded message into the message lines. Code 1 shows the
// unknown type letter as the first character of its first line.
void load_pending_message(PartsContext& context, int part, char letter) {
  MessageState& messages = context.messages;
  const int code = messages.message_code;
  if (code != 0) {
    load_coded_message(messages, letter);
    if (code == 1 && !messages.message_lines[0].empty()) messages.message_lines[0][0] = letter;
    return;
  }
  const auto& lines = messages.message_lines;
  if (lines[0].empty() && lines[1].empty()) {
    // A check that failed without a text of its own still names the part.
    assign_message(messages, std::string("Error in part ") + part_label(part), "", "");
  }
}

// The pass's work on part k, which it handles: read again in parse mode, or
// its matrix built. False with the message loaded when the part fails.
bool take_part(PartsContext& context, int k) {
  PartsList& list = context.list;
  ErrorState& errors = context.errors;
  PartRecord& p = record(list, k);
  if (list.parse_mode) {
    p.valid = true;
    p.type_letter = type_letter(p);
    p.swept = false;
  }
  const char letter = p.type_letter;
  list.current_type_letter = letter;
  errors.error_type_letter = letter;

  bool ok = true;
  if (letter == ' ') {
    p.valid = false;  // an empty line is no error
  } else if (letter != 'a' && letter != 'c' && letter != 'd' && letter != 'i' && letter != 'l' &&
             letter != 'q' && letter != 't' && letter != 'x') {
    p.valid = false;
    errors.parse_error = true;
    context.messages.message_code = kUnknownPart;
    ok = false;
  } else if (list.parse_mode) {
    ok = read_part(context, k, letter);
  } else {
    ok = build_matrix(context, k);
  }
  ok = ok && !errors.parse_error;
  list.message_part = k;

  if (ok) {
    if (list.parse_mode) p.changed = false;
    return true;
  }

  errors.parse_error = true;
  if (context.parts_window_active) errors.error_part = k;
  if (list.parse_mode) {
    // The failed line and every changed line after it hold no data that
    // matches their text: none of them may be used until read again.
    p.valid = false;
    if (list.sweep.part == k) clear_sweep(list);
    p.swept = false;
    for (int later = k + 1; later < kPartCount; ++later) {
      if (record(list, later).changed) record(list, later).valid = false;
    }
  }
  load_pending_message(context, k, letter);
  return false;
}

}  // namespace

bool parse_parts_list(PartsContext& context) {
  PartsList& list = context.list;
  ErrorState& errors = context.errors;

  if (list.parse_mode) {
    // All device data are discarded together, so one changed device makes
    // every device file be read again.
    bool device_changed = false;
    for (int k = 0; k < kPartCount; ++k) {
      release_sweep_if(list, k);
      const PartRecord& p = record(list, k);
      if (p.changed && (is_device_letter(type_letter(p)) || is_device_letter(p.type_letter))) {
        list.replay_pending = true;
        device_changed = true;
      }
    }
    if (device_changed) {
      // All device data are discarded together and read again.
      if (context.devices != nullptr) empty_device_store(list, context.devices->state);
      for (PartRecord& p : list.parts) {
        if (is_device_letter(type_letter(p))) p.changed = true;
      }
    }
  }

  errors.parse_error = false;
  for (int k = 0; k < kPartCount; ++k) {
    PartRecord& p = record(list, k);
    const bool handled = list.parse_mode ? p.changed : p.use_count > 0;
    if (!handled) continue;

    // A part in the layout read again: the layout is rebuilt with its new size.
    if (list.parse_mode && (p.use_count > 0 || p.used_invisibly)) list.replay_pending = true;

    if (!take_part(context, k)) return false;
  }
  return true;
}

void parts_in_use(const PartsList& list, std::vector<int>& parts) {
  parts.clear();
  for (int k = 0; k < kPartCount; ++k) {
    if (list.parts[static_cast<std::size_t>(k)].use_count > 0) parts.push_back(k);
  }
}

bool build_matrices_of(PartsContext& context, const std::vector<int>& parts) {
  context.errors.parse_error = false;
  for (const int k : parts) {
    if (!take_part(context, k)) return false;
  }
  return true;
}

}  // namespace mivo
