// SPDX-License-Identifier: GPL-3.0-or-later
// A parts list with access to device files written into a temporary data
// folder, removed again after each test.
#pragma once

#include <complex>
#include <filesystem>
#include <fstream>
#include <string>

#include "parts/device_files.h"
#include "parts_fixture.h"

namespace mivo {

class DeviceFixture : public PartsFixture {
 protected:
  void SetUp() override {
    PartsFixture::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = std::filesystem::temp_directory_path() /
             ("mivo_devices_" + std::string(info->test_suite_name()) + "_" + info->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    files.data_path = folder.string();
    files.start_dir = folder.string();
    context.devices = &device_context;
    models.resolution = board.r;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  void write(const std::string& name, const std::string& content) {
    std::ofstream out(folder / name, std::ios::binary);
    out << content;
  }

  // Reads part a with the given description alone, into an emptied store,
  // as the read-out does.
  bool read(const std::string& description, bool indef = false) {
    empty_device_store(list, devices);
    set_line(0, description);
    messages = MessageState{};
    errors = ErrorState{};
    part(0).type_letter = type_letter(part(0));
    return read_device_part(context, 0, indef);
  }

  // Reads content as a file with the given extension, without a part line.
  bool read_text(const std::string& content, const std::string& extension, bool indef = false) {
    empty_device_store(list, devices);
    set_line(0, "d X");
    messages = MessageState{};
    errors = ErrorState{};
    std::istringstream in(content);
    return read_device_stream(context, 0, indef, in, extension);
  }

  std::string lines() const {
    return messages.message_lines[0] + "|" + messages.message_lines[1] + "|" +
           messages.message_lines[2];
  }

  int terminals() const { return list.parts[0].terminal_count; }
  std::size_t matrix_count() const {
    return list.parts[0].device_matrices ? list.parts[0].device_matrices->count() : 0;
  }
  const std::vector<double>& frequencies() const {
    static const std::vector<double> none;
    return list.parts[0].device_frequencies ? list.parts[0].device_frequencies->values : none;
  }
  // S_ij (1-based) of data line k (0-based).
  std::complex<double> s(std::size_t k, int i, int j) const {
    const DeviceMatrices& m = *list.parts[0].device_matrices;
    const std::size_t n = static_cast<std::size_t>(m.terminals);
    return m.values.at(k * n * n + static_cast<std::size_t>(j - 1) * n +
                       static_cast<std::size_t>(i - 1));
  }

  std::filesystem::path folder;
  FilesState files;
  DeviceState devices;
  DeviceContext device_context{devices, files, board};
};

// magnitude at angle in degrees, with the reader's factor that keeps |S| = 1
// inside the unit circle.
inline std::complex<double> polar_deg(double magnitude, double degrees) {
  return 0.999999999999999 * std::polar(magnitude, degrees * 0.017453292519943295);
}

}  // namespace mivo
