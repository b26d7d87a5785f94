#include "parts/device_unit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "board/board_params.h"
#include "parts/parts_list.h"
#include "platform/headless.h"

namespace mivo {
namespace {

// After a pass in which a device file's unit was taken by the board, the fd
// value follows its rewritten line and every part is read in the new unit.
TEST(DeviceUnit, BoardIsReadAgainInTheAdoptedUnit) {
  const auto folder = std::filesystem::temp_directory_path() / "mivo_device_unit_test";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "MM.DEV") << "f MHz S11\n900 .5 0\n2000 .4 0\n";

  Platform platform = make_headless_platform({});
  Program program{platform};
  set_board_defaults(program.circuit.board);
  compute_board_derived(program.circuit.board, program.circuit.messages, program.circuit.errors);
  program.circuit.models.resolution = program.circuit.board.r;
  program.circuit.files.data_path = folder.string();
  program.circuit.parts.parts[0].text = "a d MM";
  program.circuit.parts.parts[0].changed = true;
  program.circuit.parts.parts[1].text = "b t 50\xEA 90\xF8";
  program.circuit.parts.parts[1].changed = true;
  PartsContext context = parts_context(program);
  ASSERT_TRUE(parse_parts_list(context));
  EXPECT_EQ(program.circuit.board.board_line[kParamFd], "fd   1450.0 MHz");
  EXPECT_DOUBLE_EQ(program.circuit.board.fd, 1);  // the line, not yet the value

  ASSERT_TRUE(take_device_unit(program));
  EXPECT_DOUBLE_EQ(program.circuit.board.fd, 1450);
  EXPECT_EQ(program.circuit.board.frequency_prefix, 'M');
  EXPECT_TRUE(program.circuit.parts.parts[0].valid && !program.circuit.parts.parts[0].changed);
  EXPECT_TRUE(program.circuit.parts.parts[1].valid && !program.circuit.parts.parts[1].changed);
  // A quarter wave at the new fd is shorter than at 1 GHz.
  EXPECT_LT(program.circuit.parts.parts[1].length, 40);
  // Nothing left to take.
  const double length = program.circuit.parts.parts[1].length;
  ASSERT_TRUE(take_device_unit(program));
  EXPECT_DOUBLE_EQ(program.circuit.parts.parts[1].length, length);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mivo
