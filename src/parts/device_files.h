// SPDX-License-Identifier: GPL-3.0-or-later
// Device and indef parts: the part line, the three kinds of data file (device
// files with a template line, Touchstone files, circuit files with stored
// S-parameters), the reader state the PARTS window reports, and the device
// store that holds every device's data until the store is emptied as a whole.
#pragma once

#include <array>
#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/device_matrices.h"
#include "analysis/two_port_figures.h"
#include "board/board.h"
#include "files/files_state.h"
#include "parts/part_record.h"

namespace mivo {

inline constexpr int kMaxTemplatePairs = 16;
inline constexpr int kMaxDevicePorts = kMaxDeviceTerminals;  // ports of a device part's file
inline constexpr int kMaxIndefPorts = kMaxDeviceTerminals - 1;
// Bound on the values the store holds (16 bytes each): a file larger than
// this is refused with a message instead of exhausting memory.
inline constexpr std::size_t kMaxDeviceStoreValues = std::size_t{4} << 20;
// Bound on a device file (64 MiB, about the text of a full store): a larger
// one is refused before it is read.
inline constexpr std::size_t kMaxDeviceFileBytes = std::size_t{64} << 20;

// The data frequencies of one device, in file order (in the board's unit
// once any scaling is applied).
struct DeviceFrequencies {
  std::vector<double> values;
};

// The S values of every data line: terminals^2 per line in column order
// (S11, S21, ..., Sm1, S12, ...).
struct DeviceMatrices {
  int terminals = 0;
  std::vector<DeviceValue> values;
  // A two-port Touchstone file's noise parameters, kept to be interpolated
  // at the sweep points (frequencies in the board's unit, against zd).
  std::vector<NoiseParameters> noise;
  std::size_t count() const {
    const std::size_t size =
        static_cast<std::size_t>(terminals) * static_cast<std::size_t>(terminals);
    return size == 0 ? 0 : values.size() / size;
  }
};

// The matrices of a device at the points of the current sweep.
struct PointMatrices {
  PointMatrixList list;
};

// Every device and indef data list. Nothing is released record by record:
// clear() discards the lot.
class DeviceStore {
 public:
  DeviceFrequencies* new_frequencies();
  DeviceMatrices* new_matrices(int terminals);
  PointMatrices* new_point_matrices();
  // Values held by all lists together.
  std::size_t value_count() const;
  void clear();

 private:
  std::vector<std::unique_ptr<DeviceFrequencies>> frequencies_;
  std::vector<std::unique_ptr<DeviceMatrices>> matrices_;
  std::vector<std::unique_ptr<PointMatrices>> points_;
};

// The state of the device reader, kept between reads.
struct DeviceReaderState {
  std::string template_text;  // up to 80 characters
  std::array<std::pair<int, int>, kMaxTemplatePairs> port_pairs{};
  int port_count = 0;
  int pair_count = 0;
  bool frequency_column = false;
  bool template_found = false;
  bool circuit_file = false;
  bool touchstone = false;
  int data_line_count = 0;
  int item_count = 0;
  std::string device_comment;  // up to 86 characters
  std::string device_unit = "???";
  bool device_unit_found = false;
  bool frequency_spec = false;
  double device_low_frequency = 0;
  double device_high_frequency = 0;

  // Touchstone data measured against another reference than zd were
  // renormalised; the read-out says from what ("R 75>50").
  std::string reference_note;
  // Frequencies given in Hz were scaled into the board's unit.
  bool frequencies_scaled = false;
  // Rows the indef conversions found singular since the last read began.
  int singular_rows = 0;
  // The board's fd line was rewritten: the BOARD window must be redrawn,
  // and the line parsed again before the board is used (take_device_unit).
  bool board_redraw_pending = false;
  bool fd_line_adopted = false;
  // The rewrite not yet taken: the line written, and the board's prefix and
  // fd before it (board.fd and the plot key's fl and fu are numbers in that
  // prefix until take_device_unit).
  std::string adopted_fd_line;
  char prefix_before_adoption = 'G';
  double fd_before_adoption = 0;
};

struct DeviceState {
  DeviceReaderState reader;
  DeviceStore store;
  WorkMatrix work{};
  // A device with a named frequency unit has been read since the store was
  // last emptied: the board follows the first such device of a pass, and
  // the frequencies of later devices in another unit are scaled into it.
  bool named_unit_seen = false;
};

// What the device reader works on beyond the parts context.
struct DeviceContext {
  DeviceState& state;
  FilesState& files;
  Board& board;  // the fd line and prefix adopt a device file's unit
};

// The kind of data file, from its name.
enum class DeviceFileKind { device, touchstone, circuit };

// Empties the device store and forgets every part's pointers into it.
void empty_device_store(PartsList& list, DeviceState& devices);

// Where the file name lies in the line of a d or i part as written after
// its label (the type word first, any blanks around it): [first, end). An
// empty span for any other part. The circuit file keeps this name as typed.
std::pair<std::size_t, std::size_t> device_name_span(std::string_view line);

// The file name of a d or i part line; stores the drawing length (0 when the
// line gives none). On failure sets parse_error and the message lines and
// returns an empty name.
std::string read_device_line(PartsContext& context, int part);

// Reads the part's data file into the device store (indef: converted to the
// part's n + 1 terminals). Needs context.devices.
bool read_device_part(PartsContext& context, int part, bool indef);

// The same from an open stream: extension is the file's (without the dot),
// which selects the kind of file. Used by read_device_part and the fuzzer.
bool read_device_stream(PartsContext& context, int part, bool indef, std::istream& in,
                        const std::string& extension);

// Steps of the device-file reader, exposed for the read-out and tests.
void read_frequency_unit(DeviceReaderState& reader, const std::string& line);
bool analyse_template(DeviceReaderState& reader, MessageState& messages, ErrorState& errors,
                      bool indef);
// Makes the board take the unit of the last device read (when it was
// recognised): rewrites the fd line in that unit and sets the frequency
// prefix. fd keeps its frequency unless it lies outside the device's data,
// when it moves to their middle.
void adopt_device_unit(DeviceReaderState& reader, Board& board);

// The factor from numbers in the board's unit before adopt_device_unit
// rewrote the fd line to numbers in its unit now; 0 when no rewrite is
// pending, or the board was replaced since (a circuit read in between).
double adopted_unit_scale(const DeviceReaderState& reader, const Board& board);

}  // namespace mivo
