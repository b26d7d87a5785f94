// SPDX-License-Identifier: GPL-3.0-or-later
// A parts list on the default board (zd 50, fd 1 GHz, er 4.8, h 1.6 mm,
// s 100 mm, r 0.1 mm, a 0, mt 0.035 mm) with helpers to set part lines.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "board/board_params.h"
#include "messages/message_state.h"
#include "parts/line_models.h"
#include "parts/part_readers.h"
#include "parts/part_record.h"
#include "parts/parts_list.h"
#include "platform/cp437.h"

namespace mivo {

// CP437 spellings of the part-line symbols.
inline const std::string kO(1, kOhm);
inline const std::string kD(1, kDegree);
inline const std::string kP(1, kParallel);
inline const std::string kU(1, kMicro);

class PartsFixture : public ::testing::Test {
 protected:
  void SetUp() override { use_board_type(0); }

  // Default board of the given type (0 microstrip, 1 stripline, 2 Manhattan).
  void use_board_type(int type) {
    set_board_defaults(board);
    board.board_type = type;
    board.not_microstrip = type != 0;
    board.manhattan = type == 2;
    compute_board_derived(board, messages, errors);
    messages = MessageState{};
    errors = ErrorState{};
  }

  PartRecord& part(int index) { return list.parts[static_cast<std::size_t>(index)]; }

  // Puts a description into part index and marks it for reading.
  void set_line(int index, const std::string& description) {
    EXPECT_LE(description.size(), kPartTextLength - 2) << "test line too long: " << description;
    part(index).text = std::string{part_label(index), ' '} + description;
    part(index).changed = true;
  }

  bool parse() { return parse_parts_list(context); }

  // Reads part a alone with its reader, as the "=" read-out does, and returns
  // the pending coded message (0 when none); ok tells whether it read.
  int read_alone(const std::string& description, bool& ok) {
    set_line(0, description);
    messages = MessageState{};
    errors = ErrorState{};
    PartRecord& p = part(0);
    release_sweep_if(list, 0);
    p.type_letter = type_letter(p);
    switch (p.type_letter) {
      case 't':
      case 'q': ok = read_line_part(context, 0); break;
      case 'c': ok = read_cline_part(context, 0); break;
      case 'l': ok = read_lumped_part(context, 0); break;
      case 'x': ok = read_transformer_part(context, 0); break;
      case 'a': ok = read_attenuator_part(context, 0); break;
      default: ok = false;
    }
    EXPECT_EQ(ok, !errors.parse_error) << description;
    return messages.message_code;
  }

  Board board;
  MessageState messages;
  ErrorState errors;
  ModelState models;
  PartsList list;
  PartsContext context{list, board, messages, errors, models, true};
};

}  // namespace mivo
