#include "circuit/board_update.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "board/board_params.h"
#include "parts/parts_list.h"

namespace mivo {
namespace {

// After a pass in which a device file's unit was taken by the board, the fd
// value follows its rewritten line and every part is read in the new unit.
TEST(DeviceUnit, BoardIsReadAgainInTheAdoptedUnit) {
  const auto folder = std::filesystem::temp_directory_path() / "mivo_device_unit_test";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "MM.DEV") << "f MHz S11\n900 .5 0\n2000 .4 0\n";

  Circuit circuit;
  set_board_defaults(circuit.board);
  compute_board_derived(circuit.board, circuit.messages, circuit.errors);
  circuit.models.resolution = circuit.board.r;
  circuit.files.data_path = folder.string();
  circuit.parts.parts[0].text = "a d MM";
  circuit.parts.parts[0].changed = true;
  circuit.parts.parts[1].text = "b t 50\xEA 90\xF8";
  circuit.parts.parts[1].changed = true;
  PartsContext context = parts_context(circuit, false);
  ASSERT_TRUE(parse_parts_list(context));
  EXPECT_EQ(circuit.board.board_line[kParamFd], "fd   1450.0 MHz");
  EXPECT_DOUBLE_EQ(circuit.board.fd, 1);  // the line, not yet the value

  ASSERT_TRUE(take_device_unit(circuit, false));
  EXPECT_DOUBLE_EQ(circuit.board.fd, 1450);
  EXPECT_EQ(circuit.board.frequency_prefix, 'M');
  EXPECT_TRUE(circuit.parts.parts[0].valid && !circuit.parts.parts[0].changed);
  EXPECT_TRUE(circuit.parts.parts[1].valid && !circuit.parts.parts[1].changed);
  // A quarter wave at the new fd is shorter than at 1 GHz.
  EXPECT_LT(circuit.parts.parts[1].length, 40);
  // Nothing left to take.
  const double length = circuit.parts.parts[1].length;
  ASSERT_TRUE(take_device_unit(circuit, false));
  EXPECT_DOUBLE_EQ(circuit.parts.parts[1].length, length);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mivo
