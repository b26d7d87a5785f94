// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "board/board_params.h"
#include "circuit/board_update.h"
#include "parts/parts_list.h"

namespace mivo {
namespace {

// A board in GHz (fd 1, plot key 0 to 2) with a 90 degree line, and device
// files in a data folder of the test's own.
class DeviceUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("mivo_device_unit_" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  void prepare(Circuit& circuit) const {
    set_board_defaults(circuit.board);
    compute_board_derived(circuit.board, circuit.messages, circuit.errors);
    circuit.models.resolution = circuit.board.r;
    circuit.files.data_path = folder.string();
    circuit.parts.parts[1].text = "b t 50\xEA 90\xF8";
    circuit.parts.parts[1].changed = true;
  }

  // Reads the list with the device and the line as leaving the PARTS window
  // does: a pass, then the board in the device's unit and a second pass.
  void read_with_device(Circuit& circuit, const std::string& file) const {
    std::ofstream(folder / "MM.DEV") << file;
    circuit.parts.parts[0].text = "a d MM";
    for (PartRecord& part : circuit.parts.parts) part.changed = true;
    PartsContext context = parts_context(circuit, false);
    ASSERT_TRUE(parse_parts_list(context));
    ASSERT_TRUE(take_device_unit(circuit, false));
    EXPECT_EQ(circuit.board.frequency_prefix, 'M');
    EXPECT_TRUE(circuit.parts.parts[0].valid && !circuit.parts.parts[0].changed);
    EXPECT_TRUE(circuit.parts.parts[1].valid && !circuit.parts.parts[1].changed);
  }

  std::filesystem::path folder;
};

// 1 GHz lies inside data from 1 MHz (or less) to 3000 MHz: the board says
// 1000 MHz and the plot key 0 to 2000, the same frequencies, so a quarter
// wave keeps its length.
TEST_F(DeviceUnit, FdInsideTheDataKeepsEveryFrequency) {
  for (const std::string first : {"0.5", "1", "100"}) {
    Circuit circuit;
    prepare(circuit);
    PartsContext context = parts_context(circuit, false);
    ASSERT_TRUE(parse_parts_list(context));
    const double at_1_ghz = circuit.parts.parts[1].length;

    read_with_device(circuit, "f MHz S11\n" + first + " .5 0\n3000 .4 0\n");
    EXPECT_EQ(circuit.board.board_line[kParamFd], "fd 1000.000 MHz") << first;
    EXPECT_DOUBLE_EQ(circuit.board.fd, 1000) << first;
    EXPECT_EQ(circuit.plot_key.text[kEntryFl], "0") << first;
    EXPECT_EQ(circuit.plot_key.text[kEntryFu], "2000") << first;
    EXPECT_DOUBLE_EQ(circuit.plot_key.fu, 2000) << first;
    EXPECT_NEAR(circuit.parts.parts[1].length, at_1_ghz, 1e-9) << first;
  }
}

// 1 GHz lies below data from 1200 to 2000 MHz: fd moves to their middle,
// 1600 MHz, where a quarter wave is shorter; the plot key's limits are
// converted, not moved.
TEST_F(DeviceUnit, FdOutsideTheDataMovesToTheirMiddle) {
  Circuit circuit;
  prepare(circuit);
  circuit.plot_key.text[kEntryFl] = "0,5";
  circuit.plot_key.text[kEntryFu] = "2.25";
  read_with_device(circuit, "f MHz S11\n1200 .5 0\n2000 .4 0\n");
  EXPECT_EQ(circuit.board.board_line[kParamFd], "fd 1600.000 MHz");
  EXPECT_DOUBLE_EQ(circuit.board.fd, 1600);
  EXPECT_EQ(circuit.plot_key.text[kEntryFl], "500");
  EXPECT_EQ(circuit.plot_key.text[kEntryFu], "2250");
  EXPECT_LT(circuit.parts.parts[1].length, 30);  // about 28 mm, against 45 at 1 GHz
  // Nothing left to take: the key stays.
  ASSERT_TRUE(take_device_unit(circuit, false));
  EXPECT_EQ(circuit.plot_key.text[kEntryFu], "2250");
}

// A read-out rewrote the fd line, then another circuit was read before the
// list was left: the new board's plot key is not converted for the old one.
TEST_F(DeviceUnit, RewriteOfAReplacedBoardIsNotTaken) {
  Circuit circuit;
  prepare(circuit);
  std::ofstream(folder / "MM.DEV") << "f MHz S11\n100 .5 0\n3000 .4 0\n";
  circuit.parts.parts[0].text = "a d MM";
  PartsContext context = parts_context(circuit, false);
  ASSERT_TRUE(read_device_part(context, 0, false));
  ASSERT_EQ(circuit.board.board_line[kParamFd], "fd   1000.000 MHz");
  // The circuit read: a board in MHz of its own, with its key.
  MessageState messages;
  parse_board_line(circuit.board, circuit.board_edit, messages, kParamFd, BoardParseMode::edit,
                   "fd 500 MHz");
  circuit.plot_key.text[kEntryFu] = "900";
  ASSERT_TRUE(take_device_unit(circuit, false));
  EXPECT_DOUBLE_EQ(circuit.board.fd, 500);
  EXPECT_EQ(circuit.plot_key.text[kEntryFu], "900");
}

}  // namespace
}  // namespace mivo
