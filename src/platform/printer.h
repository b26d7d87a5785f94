// SPDX-License-Identifier: GPL-3.0-or-later
// The printer back-end of both the window and the headless runs: the bytes go
// to a file or device, or into the standard input of a spooler command.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace mivo {

struct PrinterDestination {
  bool pipe = false;   // target is a shell command that takes the bytes
  std::string target;  // the path or the command
};

// The destination for a MIVO_PRINTER value (null or empty when unset): a
// value starting with '|' is a command, any other a path; without a value the
// fallback file, which is always a path whatever it starts with.
PrinterDestination printer_destination(const char* setting, const std::string& fallback_file);

// Whether a command's program can be started: its first word names an
// executable file, directly or through PATH.
bool command_available(const std::string& command);

class StreamPrinter final : public Printer {
 public:
  StreamPrinter() = default;
  ~StreamPrinter() override;
  StreamPrinter(const StreamPrinter&) = delete;
  StreamPrinter& operator=(const StreamPrinter&) = delete;

  void set_fallback_file(const std::string& path) override { fallback_ = path; }
  std::string destination_name() override;
  int status() override;
  bool initialise() override;
  bool send(std::string_view bytes) override;
  bool finish() override;

 private:
  PrinterDestination destination() const;
  void close_quietly();

  std::string fallback_ = "ARTWORK.PRN";
  int fd_ = -1;
  std::FILE* pipe_ = nullptr;
  bool failed_ = false;
};

std::unique_ptr<Printer> make_stream_printer();

}  // namespace mivo
