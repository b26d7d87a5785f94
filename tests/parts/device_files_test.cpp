// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_files_test.h"

#include <cstdint>
#include <ios>
#include <sstream>
#include <streambuf>

namespace mivo {

namespace {

const char* const kFet1 =
    "Example transistor, 3 V 10 mA\n"
    "f GHz S11 S21 S12 S22\n"
    "1.0 0.95 -30 4.2 150 0.05 60 0.60 -20\n"
    "2.0 0.90 -55 3.8 130 0.07 50 0.55 -35\n";

using DeviceFiles = DeviceFixture;

TEST_F(DeviceFiles, PartLineGivesNameAndLength) {
  write("FET1.DEV", kFet1);
  const double ml = board.manhattan_length;
  struct Case {
    std::string description;
    bool ok;
    double length;  // drawn length in mm
    std::string lines;
  };
  const Case cases[] = {
      {"d FET1", true, ml, "||"},  // a two-port gets one Manhattan length
      {"device FET1 2mm", true, 2, "||"},
      {"d FET1 250\xE6m", true, 0.25, "||"},
      {"d FET1 0.1 m", true, 100, "||"},
      {"d FET1 2,5mm", true, 2.5, "||"},
      {"d FET1 (note)", true, ml, "||"},  // text without a number is ignored
      {"d FET1 2", false, 0, "Invalid number |or length unit |"},
      {"d FET1 2 in", false, 0, "Invalid number |or length unit |"},
      {"d FET1 5m m", false, 0, "Invalid number |or length unit |"},
      {"d FET1 1.2.3mm", false, 0, "Invalid number |or length unit |"},
      {"d FET1 0mm", false, 0, " Length must be  |" + messages.coded_messages[10][2] + "|"},
      {"d F", false, 0, "|No filename!|"},
      {"d", false, 0, "|No filename!|"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.description), c.ok) << c.description;
    EXPECT_EQ(lines(), c.lines) << c.description;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(part(0).length, c.length) << c.description;
      EXPECT_DOUBLE_EQ(part(0).width, c.length) << c.description;
    }
  }
}

TEST_F(DeviceFiles, ManhattanBoardNeverReadsTheLength) {
  write("FET1.DEV", kFet1);
  use_board_type(2);
  models.resolution = 0.01;
  ASSERT_TRUE(read("d FET1 2mm")) << lines();
  EXPECT_DOUBLE_EQ(part(0).length, board.manhattan_length);
  // A three-port spans two Manhattan lengths.
  write("AMP.S3P", "# GHz S MA R 50\n1 " + std::string(18 * 2, ' ') + "\n");
  std::string row = "1";
  for (int k = 0; k < 9; ++k) row += " 0.1 0";
  write("AMP.S3P", "# GHz S MA R 50\n" + row + "\n");
  ASSERT_TRUE(read("d AMP.S3P")) << lines();
  EXPECT_DOUBLE_EQ(part(0).length, 2 * board.manhattan_length);
}

TEST_F(DeviceFiles, ExampleTransistorReadsItsTwoMatrices) {
  write("FET1.DEV", kFet1);
  ASSERT_TRUE(read("d FET1")) << lines();
  const DeviceReaderState& reader = devices.reader;
  EXPECT_EQ(terminals(), 2);
  EXPECT_EQ(reader.device_comment, "Example transistor, 3 V 10 mA");
  EXPECT_EQ(reader.device_unit, "GHz");
  EXPECT_TRUE(reader.frequency_spec);
  EXPECT_EQ(frequencies(), (std::vector<double>{1.0, 2.0}));
  EXPECT_DOUBLE_EQ(reader.device_low_frequency, 1.0);
  EXPECT_DOUBLE_EQ(reader.device_high_frequency, 2.0);
  ASSERT_EQ(matrix_count(), 2u);
  // The template order S11 S21 S12 S22 lands in column order.
  EXPECT_NEAR(std::abs(s(0, 1, 1) - polar_deg(0.95, -30)), 0, 1e-15);
  EXPECT_NEAR(std::abs(s(0, 2, 1) - polar_deg(4.2, 150)), 0, 1e-15);
  EXPECT_NEAR(std::abs(s(0, 1, 2) - polar_deg(0.05, 60)), 0, 1e-15);
  EXPECT_NEAR(std::abs(s(1, 2, 2) - polar_deg(0.55, -35)), 0, 1e-15);
  EXPECT_EQ(lines(), "||");  // the normal end empties line 3 too
}

TEST_F(DeviceFiles, LowerCaseNameFindsTheFileWhateverItsCase) {
  write("FET1.DEV", kFet1);
  EXPECT_TRUE(read("d fet1")) << lines();
  write("Amp.S2P", "1 0.5 0 2 0 0.1 0 0.4 0\n");
  EXPECT_TRUE(read("d amp.s2p")) << lines();
  EXPECT_TRUE(read("d AMP.S2P")) << lines();
  EXPECT_FALSE(read("d NOPE"));
  EXPECT_EQ(lines(), "File not found|NOPE.DEV|");
  EXPECT_EQ(devices.reader.device_unit, "???");
}

// Device files with a template line: every message of the reader, and the
// cases it accepts.
TEST_F(DeviceFiles, TemplateFilesTable) {
  const std::string fet_head = "f GHz S11 S21 S12 S22\n";
  std::string seventeen = "f";
  for (int k = 0; k < 17; ++k) seventeen += " S" + std::to_string(11 + k % 9);
  struct Case {
    std::string content;
    bool ok;
    std::string lines;
    int terminals;
  };
  const Case cases[] = {
      {"f S11 S21\n1 0.5 0 0.25 90\n", true, "||", 2},
      {"S21\n0.5 45\n", true, "||", 2},
      {"Sample data\n1 0.5 0\n", false, "Bad port number|in device|file template", 0},
      {"F S11 S01\n1 .5 0 .5 0\n", false, "0 port number|in device|file template", 0},
      {"F S21 S21\n1 .5 0 .5 0\n", false, "Repeated sij|in device|file template", 0},
      {"F GHz\n1 0.5 0\n", false, "No port numbers|in device|file template", 0},
      {seventeen + "\n1\n", false, "Too many sij|in device|file template", 0},
      {"F S11\n1 .5 0\n1 .5 0\n", false, "Invalid number 1|in data line 2|in device file", 1},
      {fet_head + "1.0 0.95 -30 -0.5 150 0.05 60 0.60 -20\n", false,
       "Invalid number 4|in data line 1|in device file", 2},
      {fet_head + "1.0 0.95 -30 4.2 150 0.05 60 0.60\n", false,
       "Missing number(s)|in data line 1|in device file", 2},
      {fet_head + "1.0 0.95 -30 4.2 150 0.05 60 0.60 -20 7\n", false,
       "Extra number(s)|in data line 1|in device file", 2},
      {fet_head + "1.0 0.95 -30 4.2 150 0.05 60 0.60 -20 ! note\n", true, "||", 2},
      {"F S11\n1 .5x 0\n", false, "Invalid number 2|in data line 1|in device file", 1},
      {"F S11\n! nothing\n", false, "s-parameters|not found|in device file", 0},
      {"! comment\n1 .5 0\n", false, "template|not found|in device file", 0},
      {"F S11\r\n1\t.5\t0\r\n", true, "||", 1},
      // Comment and blank lines are skipped; a backslash ends the data.
      {"F S11\n1 .5 0\n\n! c\n2 .5 0\n\\x\n3 zz\n", true, "||", 1},
  };
  for (const Case& c : cases) {
    write("TT.DEV", c.content);
    EXPECT_EQ(read("d TT"), c.ok) << c.content;
    EXPECT_EQ(lines(), c.lines) << c.content;
    if (c.terminals > 0) {
      EXPECT_EQ(terminals(), c.terminals) << c.content;
    }
  }
}

TEST_F(DeviceFiles, UnnamedElementsAreZeroAndAFileWithoutFrequenciesHasOneMatrix) {
  write("TT.DEV", "f S11 S21\n1 0.5 0 0.25 90\n2 0.4 0 0.2 90\n");
  ASSERT_TRUE(read("d TT"));
  EXPECT_EQ(s(1, 1, 2), std::complex<double>(0, 0));
  EXPECT_EQ(s(1, 2, 2), std::complex<double>(0, 0));
  EXPECT_EQ(devices.reader.data_line_count, 2);

  write("TT.DEV", "S21\n0.5 45\n");
  ASSERT_TRUE(read("d TT"));
  EXPECT_FALSE(devices.reader.frequency_spec);
  EXPECT_TRUE(frequencies().empty());
  EXPECT_EQ(matrix_count(), 1u);
  EXPECT_NEAR(std::abs(s(0, 2, 1) - polar_deg(0.5, 45)), 0, 1e-15);
  EXPECT_EQ(devices.reader.device_unit, "???");
}

// A number is read whole however long it is: cutting it would change its value.
TEST_F(DeviceFiles, LongNumbersAreNotCut) {
  write("TT.DEV", "F S11\n1 0.50000000000000000000000001e0 1.0000000000000000000000e1\n");
  ASSERT_TRUE(read("d TT")) << lines();
  EXPECT_NEAR(std::abs(s(0, 1, 1) - polar_deg(0.5, 10)), 0, 1e-15);
}

TEST_F(DeviceFiles, IndefPartHasOneMoreTerminal) {
  write("FET1.DEV", kFet1);
  ASSERT_TRUE(read("i FET1", true)) << lines();
  EXPECT_EQ(terminals(), 3);
  EXPECT_EQ(matrix_count(), 2u);
  EXPECT_EQ(list.parts[0].device_matrices->values.size(), 18u);
  write("TT.DEV", "F S99\n1 .5 0\n");
  EXPECT_FALSE(read("i TT", true));
  EXPECT_EQ(lines(), "Too many ports|in device|file template");
  EXPECT_TRUE(read("d TT")) << lines();  // a nine-port device fits
  EXPECT_EQ(terminals(), 9);
}

// An indef line whose template leaves elements out starts every data line
// from zeros, so the second line's result does not depend on the first.
TEST_F(DeviceFiles, IndefLinesDoNotInheritTheLastConversion) {
  write("AA.DEV", "f S11 S21\n1 0.3 10 2 40\n2 0.3 10 2 40\n");
  ASSERT_TRUE(read("i AA", true)) << lines();
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(s(0, i, j), s(1, i, j)) << i << j;
  }
}

TEST_F(DeviceFiles, CircuitFileSectionReadsAsDevice) {
  write("AMP.MIV",
        "\\b board\n"
        "d  1.000\n"
        "fd   1.0000 GHz\n"
        "\\k\n"
        "du 0\n"
        "\\p\n"
        "a t 50\xEA 90\xF8\n"
        "\\s{parameters}\n"
        "   f               S11               S21\n"
        "   1.000 0.5000000 10.0 0.2500000 -20.0\n"
        "   2.000 0.4000000 20.0 2.500E-01 -30.0\n"
        "\\c\n"
        "t 1\n");
  board.frequency_prefix = 'M';
  board.fd = 1500;
  ASSERT_TRUE(read("d AMP.MIV")) << lines();
  EXPECT_EQ(terminals(), 2);
  EXPECT_EQ(frequencies(), (std::vector<double>{1.0, 2.0}));
  EXPECT_NEAR(std::abs(s(1, 2, 1) - polar_deg(0.25, -30)), 0, 1e-15);
  EXPECT_EQ(s(1, 1, 2), std::complex<double>(0, 0));
  EXPECT_EQ(devices.reader.device_unit, "GHz");
  // The board takes the unit of the circuit's fd line, not its fd: 1500 MHz
  // lies inside the data.
  EXPECT_EQ(board.board_line[kParamFd], "fd   1.500000 GHz");
  EXPECT_EQ(board.frequency_prefix, 'G');
}

TEST_F(DeviceFiles, BoardAdoptsTheDeviceUnit) {
  struct Case {
    char prefix;
    double fd;
    std::string file;
    std::string fd_line;
  };
  // fd is compared with the data as a frequency and written in their unit.
  const Case cases[] = {
      {'G', 2, "f MHz S11\n100 .5 0\n6000 .5 0\n", "fd   2000.000 MHz"},
      {'G', 1, "f MHz S11\n1 .5 0\n6000 .5 0\n", "fd   1000.000 MHz"},    // 1 is not 1 GHz
      {'G', 6, "f MHz S11\n100 .5 0\n6000 .5 0\n", "fd   6000.000 MHz"},  // the last point is in
      {'M', 900, "f GHz S11\n0.5 .5 0\n18 .5 0\n", "fd   0.900000 GHz"},
      {'G', 1.5, "f kHz S11\n1 .5 0\n2000000 .5 0\n", "fd    1500000 kHz"},
      // Outside the data fd moves to their middle: 3 GHz above 100 .. 2000
      // MHz gives 1050; the middle 9.25 of 0.5 .. 18 GHz is cut to 9.
      {'G', 3, "f MHz S11\n100 .5 0\n2000 .5 0\n", "fd   1050.000 MHz"},
      {'M', 100, "f GHz S11\n0.5 .5 0\n18 .5 0\n", "fd   9.000000 GHz"},
  };
  for (const Case& c : cases) {
    board.frequency_prefix = c.prefix;
    board.fd = c.fd;
    board.board_line[kParamFd] = "unchanged";
    devices.reader.board_redraw_pending = false;
    devices.reader.fd_line_adopted = false;  // as take_device_unit leaves it
    write("UU.DEV", c.file);
    ASSERT_TRUE(read("d UU")) << c.file << lines();
    EXPECT_EQ(board.board_line[kParamFd], c.fd_line) << c.file;
    EXPECT_EQ(board.frequency_prefix, c.fd_line[c.fd_line.size() - 3]) << c.file;
    EXPECT_TRUE(devices.reader.board_redraw_pending);
    EXPECT_DOUBLE_EQ(board.fd, c.fd);  // the value follows when the line is parsed
  }
  // A unit the board already has changes nothing.
  board.board_line[kParamFd] = "unchanged";
  write("UU.DEV", "f GHz S11\n0.5 .5 0\n18 .5 0\n");
  ASSERT_TRUE(read("d UU"));
  EXPECT_EQ(board.board_line[kParamFd], "unchanged");
}

// Reading through the parts list: one changed device empties the store and
// every device is read again; a failing file leaves the part unusable.
TEST_F(DeviceFiles, ParsePassReadsEveryDeviceAgain) {
  write("FET1.DEV", kFet1);
  set_line(0, "d FET1");
  set_line(1, "i FET1");
  ASSERT_TRUE(parse()) << lines();
  EXPECT_TRUE(part(0).valid);
  EXPECT_EQ(part(1).terminal_count, 3);
  ASSERT_NE(part(1).device_matrices, nullptr);

  set_line(2, "d NOPE");
  EXPECT_FALSE(parse());
  EXPECT_EQ(messages.message_lines[0], "File not found");
  EXPECT_FALSE(part(2).valid);
  EXPECT_TRUE(part(2).changed);
  // The earlier devices were read again into the emptied store.
  EXPECT_TRUE(part(0).valid);
  ASSERT_NE(part(0).device_matrices, nullptr);
  EXPECT_EQ(part(0).device_matrices->count(), 2u);
}

// Two devices in different units: the board follows the first of the pass,
// and the other's frequencies are scaled into that unit, the same in every
// pass (the pass after the board took the unit finds nothing to change).
TEST_F(DeviceFiles, DevicesInDifferentUnitsShareTheBoardsUnit) {
  write("MM.DEV", "f MHz S11\n900 .5 0\n2000 .4 0\n");
  write("GG.s2p", "# GHz S MA R 50\n0.5 .9 0 2 0 .1 0 .8 0\n3 .8 0 2 0 .1 0 .7 0\n");
  for (int pass = 0; pass < 2; ++pass) {
    set_line(0, "d MM");
    set_line(1, "d GG.s2p");
    ASSERT_TRUE(parse()) << lines();
    EXPECT_EQ(board.frequency_prefix, 'M') << pass;
    EXPECT_EQ(part(0).device_frequencies->values, (std::vector<double>{900, 2000})) << pass;
    EXPECT_EQ(part(1).device_frequencies->values, (std::vector<double>{500, 3000})) << pass;
    EXPECT_EQ(devices.reader.device_unit, "MHz");
  }
}

TEST_F(DeviceFiles, OverlongLineIsRefused) {
  write("TT.DEV", "F S11\n1 .5 " + std::string(70000, '0') + "\n");
  EXPECT_FALSE(read("d TT"));
  EXPECT_EQ(messages.message_lines[0], "Line too long");
}

// A file's bytes: the head, then the pattern repeated without end, and a
// failing read (as a file buffer throws on EIO) once fail_at bytes are out.
class EndlessSource : public std::streambuf {
 public:
  EndlessSource(std::string head, std::string pattern, std::size_t fail_at = SIZE_MAX)
      : head_(std::move(head)), pattern_(std::move(pattern)), fail_at_(fail_at) {}
  std::size_t served() const { return served_; }

 protected:
  int_type underflow() override {
    if (served_ >= fail_at_) throw std::ios_base::failure("read error");
    buffer_.clear();
    while (buffer_.size() < 4096) {
      buffer_ += served_ + buffer_.size() < head_.size() ? head_.substr(served_ + buffer_.size())
                                                         : pattern_;
    }
    served_ += buffer_.size();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  std::string head_, pattern_, buffer_;
  std::size_t fail_at_;
  std::size_t served_ = 0;
};

// One endless line is refused once it passes the limit, not read to its end
// (which would never come).
TEST_F(DeviceFiles, OverlongLineIsRefusedAsSoonAsItPassesTheLimit) {
  for (const std::string extension : {"DEV", "s2p"}) {
    EndlessSource source("! an endless line\n", std::string(1000, 'x'));
    std::istream in(&source);
    empty_device_store(list, devices);
    set_line(0, "d X");
    EXPECT_FALSE(read_device_stream(context, 0, false, in, extension)) << extension;
    EXPECT_EQ(messages.message_lines[0], "Line too long") << extension;
    EXPECT_LT(source.served(), std::size_t{200000}) << extension;  // the 65536 limit and a block
  }
}

// A read that fails, at the start or after some data, is the program's
// message for the file; no exception leaves the reader.
TEST_F(DeviceFiles, ReadErrorIsAMessage) {
  struct Case {
    std::string extension;
    std::string head;
    std::size_t fail_at;
  };
  const Case cases[] = {
      {"DEV", "", 0},
      {"DEV", "f GHz S11\n", 8192},
      {"s2p", "# GHz S MA R 50\n", 8192},
  };
  for (const Case& c : cases) {
    EndlessSource source(c.head, "1 .5 0 .1 0 .1 0 .5 0\n", c.fail_at);
    std::istream in(&source);
    empty_device_store(list, devices);
    set_line(0, "d X");
    messages = MessageState{};
    errors = ErrorState{};
    bool ok = true;
    EXPECT_NO_THROW(ok = read_device_stream(context, 0, false, in, c.extension)) << c.head;
    EXPECT_FALSE(ok) << c.head;
    EXPECT_EQ(lines(), "Disc read error||in device file") << c.head;
  }
}

// A file beyond the stated size is refused before it is read (a sparse file
// of 64 MiB and one byte, no data written).
TEST_F(DeviceFiles, FileBeyondTheSizeLimitIsRefused) {
  write("BIG.DEV", "f GHz S11\n1 .5 0\n");
  std::filesystem::resize_file(folder / "BIG.DEV", kMaxDeviceFileBytes + 1);
  EXPECT_FALSE(read("d BIG"));
  EXPECT_EQ(lines(), "File too large|(over 64 MB)|BIG.DEV");
}

}  // namespace

}  // namespace mivo
