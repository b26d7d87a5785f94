// SPDX-License-Identifier: GPL-3.0-or-later
#include "circuit_fixture.h"

#include "board/board_params.h"

namespace mivo::test {

CircuitContents fresh_contents() {
  CircuitContents contents;
  set_board_defaults(contents.board);
  for (int k = 0; k < kPartCount; ++k) {
    contents.part_texts[static_cast<std::size_t>(k)] = std::string{part_label(k), ' '};
  }
  return contents;
}

void expect_reference(const std::string& name, const std::string& text) {
  const std::filesystem::path path =
      std::filesystem::path(MIVO_SOURCE_DIR) / "tests/files/reference" / name;
  if (!std::filesystem::exists(path)) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    ADD_FAILURE() << "new reference " << path << " written: look at it before committing it";
    return;
  }
  const std::filesystem::path actual = path.string() + ".actual";
  if (read_text(path) != text) {
    std::ofstream(actual, std::ios::binary) << text;
    ADD_FAILURE() << name << " differs from its reference; see " << actual;
  } else {
    std::filesystem::remove(actual);
  }
}

}  // namespace mivo::test
