// SPDX-License-Identifier: GPL-3.0-or-later
// Random bytes as a circuit file: the reader must never crash, hang or read
// out of bounds; its records stay within their limits; and a file it reads
// is written back in a form that reads again into the same records.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/board_params.h"
#include "files/circuit_reader.h"
#include "files/circuit_writer.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

mivo::CircuitContents fresh() {
  mivo::CircuitContents contents;
  mivo::set_board_defaults(contents.board);
  for (int k = 0; k < mivo::kPartCount; ++k) {
    contents.part_texts[static_cast<std::size_t>(k)] = std::string{mivo::part_label(k), ' '};
  }
  return contents;
}

std::string written(const mivo::CircuitContents& c) {
  mivo::PartsList parts;
  for (int k = 0; k < mivo::kPartCount; ++k) {
    parts.parts[static_cast<std::size_t>(k)].text = c.part_texts[static_cast<std::size_t>(k)];
  }
  // The S-parameter numbers are rounded on writing, so the round trip is
  // checked on the other sections.
  return mivo::circuit_file_text(
      {c.comment_line, c.board, c.plot_key, parts, c.results, false, c.keystrokes});
}

}  // namespace

// Input: byte 0 sets max_points (50 to 305); the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int max_points = 50 + data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  mivo::CircuitContents first = fresh();
  const mivo::ReadOutcome outcome = mivo::parse_circuit_text(text, max_points, first);
  require(first.comment_line.size() <= mivo::kCommentLineLength);
  require(first.keystrokes.size() <= static_cast<std::size_t>(mivo::kMaxKeystrokes));
  for (const std::string& part : first.part_texts) require(part.size() <= mivo::kPartTextLength);
  for (const std::string& value : first.plot_key.text) require(value.size() <= 9);
  require(first.results.last_index <= max_points);
  for (int q = 0; q < 4; ++q) {
    require(first.results.write_position[static_cast<std::size_t>(q)] <= max_points + 1);
  }
  if (outcome != mivo::ReadOutcome::read || !first.board_read) return 0;

  // Part lines, plot key, keystrokes and the comment come back as they
  // were read; board lines may take their canonical text on the first save
  // (a default, a value too long for its field), and are stable from then on.
  const std::string once = written(first);
  mivo::CircuitContents second = fresh();
  require(mivo::parse_circuit_text(once, max_points, second) == mivo::ReadOutcome::read);
  require(second.comment_line == first.comment_line);
  require(second.plot_key.text == first.plot_key.text);
  require(second.part_texts == first.part_texts);
  require(second.keystrokes.size() == first.keystrokes.size());
  for (std::size_t k = 0; k < first.keystrokes.size(); ++k) {
    require(second.keystrokes[k].key == first.keystrokes[k].key);
    require(second.keystrokes[k].node_number == first.keystrokes[k].node_number);
  }
  const std::string twice = written(second);
  mivo::CircuitContents third = fresh();
  require(mivo::parse_circuit_text(twice, max_points, third) == mivo::ReadOutcome::read);
  require(third.board.board_line == second.board.board_line);
  require(written(third) == twice);
  return 0;
}
