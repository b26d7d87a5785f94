// SPDX-License-Identifier: GPL-3.0-or-later
// The state of one read of a device data file, shared by the readers of the
// three kinds of file.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/two_port_figures.h"
#include "parts/device_files.h"

namespace mivo {

inline constexpr double kUnitFactor = 0.999999999999999;  // keeps |S| = 1 inside the circle
inline constexpr double kDegree = 0.017453292519943295;

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
inline std::size_t first_non_blank(const std::string& line, std::size_t from = 0) {
  while (from < line.size() && is_blank(line[from])) ++from;
  return from;
}
inline char char_at(const std::string& line, std::size_t i) {
  return i < line.size() ? line[i] : '\0';
}
std::string upper(std::string text);

struct DeviceRead {
  DeviceRead(PartsContext& parts_context, PartRecord& record, bool indef_part, std::istream& stream)
      : context(parts_context),
        devices(*parts_context.devices),
        reader(parts_context.devices->state.reader),
        part(record),
        indef(indef_part),
        in(stream) {}

  PartsContext& context;
  DeviceContext& devices;
  DeviceReaderState& reader;
  PartRecord& part;
  bool indef;
  std::istream& in;
  std::string line;
  std::size_t position = 0;  // read position in line
  bool at_end = false;       // no further line
  int ports = 0;             // n of the file
  int terminals = 0;         // n, or n + 1 for an indef part
  DeviceFrequencies* frequencies = nullptr;
  DeviceMatrices* matrices = nullptr;
  double previous_frequency = -1e-12;
  double frequency_scale = 1;  // file unit to stored unit
  // A two-port Touchstone file's noise parameters, frequencies in the stored
  // unit like the S data, gamma_opt and rn_normalised against the board's zd.
  std::vector<NoiseParameters> noise;
  // The file is read in blocks: the stream turns a failing read into its
  // bad state, where the buffer alone would throw.
  std::string block;
  std::size_t block_position = 0;
  std::size_t bytes_read = 0;

  // Reads the next line into line; false at the end of the file, or with
  // its message on a line too long to hold (as soon as it is), a file
  // beyond kMaxDeviceFileBytes or a read error. Tabs and carriage returns
  // read as blanks.
  bool next_line();
  // The next block of the file; false at its end or with the message.
  bool next_block();
  bool fail(std::string_view line1, std::string_view line2, std::string_view line3);
  bool fail_in_file(std::string_view line1, std::string_view line2) {
    return fail(line1, line2, "in device file");
  }
  // "Invalid number " and the item count / "in data line " and the line count.
  bool fail_item(std::string_view what) {
    return fail_in_file(std::string(what) + std::to_string(reader.item_count),
                        "in data line " + std::to_string(reader.data_line_count));
  }
  bool fail_line(std::string_view what) {
    return fail_in_file(what, "in data line " + std::to_string(reader.data_line_count));
  }
  // Starts the part's data lists.
  void start_lists();
  // Appends a frequency; false (with the message) when it does not rise.
  bool append_frequency(double f);
  // Converts the work matrix (indef) and appends its terminals^2 values.
  bool append_matrix();
};

// Once the file's unit is known: the first device of a pass with a named
// unit keeps its numbers (the board will take its unit); a later one in
// another unit is scaled into the board's unit. Returns the factor.
double settle_frequency_unit(DeviceRead& read);

// The part's drawing size from its terminal count (when no length was given
// or the part has Manhattan dimensions).
void set_device_drawing_size(DeviceRead& read);

}  // namespace mivo
