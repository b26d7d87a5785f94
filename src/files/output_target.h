// SPDX-License-Identifier: GPL-3.0-or-later
// Where a command-line output goes. A regular file (or a new name) is
// replaced safely; anything else that can be written (standard output named
// as /dev/stdout, /dev/null, a terminal, a named pipe) takes the bytes
// directly, since it cannot be renamed over.
#pragma once

#include <array>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "files/file_output.h"

namespace mivo {

enum class OutputKind {
  replace,     // a regular file or a new name: temporary file and rename
  direct,      // a device, pipe or socket: opened and written as it is
  descriptor,  // a name of one of this process's open descriptors (/dev/stdout)
  folder,      // a folder: nothing can be written
};

struct OutputTarget {
  OutputKind kind = OutputKind::replace;
  int descriptor = -1;  // for OutputKind::descriptor
};

// What path names: /dev/stdout, /dev/fd/N and /proc/self/fd/N (also through
// links) are the open descriptor N, so that "> file" and ">> file" of the
// shell keep their meaning.
OutputTarget output_target(const std::string& path);

// Writes every byte of text to an open descriptor, retrying short writes.
OutputResult write_to_descriptor(int fd, std::string_view text);

// Writes text to path as output_target tells; the error of the step that
// failed on failure (EISDIR for a folder).
OutputResult write_output(const std::string& path, std::string_view text);

// The stream buffer of standard output: it writes with write(2) and keeps
// the reason of the first failed write, which iostreams would drop.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd);
  ~DescriptorBuffer() override;
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

  int error_number() const { return error_number_; }  // 0 while every write worked

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool flush_buffer();

  int fd_;
  int error_number_ = 0;
  std::array<char, 8192> buffer_{};
};

// Why a stream could not be written: the saved reason of a DescriptorBuffer,
// else a plain "write error".
std::string stream_failure_reason(const std::ostream& stream);

}  // namespace mivo
