// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

namespace mivo {

namespace {

// N of "PREFIXN", or -1.
int descriptor_after(std::string_view path, std::string_view prefix) {
  if (!path.starts_with(prefix) || path.size() == prefix.size()) return -1;
  const std::string_view digits = path.substr(prefix.size());
  int fd = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
  return error == std::errc() && end == digits.data() + digits.size() ? fd : -1;
}

int descriptor_named(std::string_view path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (std::string_view prefix :
       {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"), std::string_view(own)}) {
    if (const int fd = descriptor_after(path, prefix); fd >= 0) return fd;
  }
  return -1;
}

}  // namespace

OutputTarget output_target(const std::string& path) {
  namespace fs = std::filesystem;
  // Follow the links by hand: the last one, into /proc/self/fd, names the
  // descriptor, while the file it leads to would be a different opening.
  fs::path at = path;
  std::error_code error;
  for (int hop = 0; hop < 40; ++hop) {
    if (const int fd = descriptor_named(at.lexically_normal().string()); fd >= 0) {
      return {OutputKind::descriptor, fd};
    }
    if (!fs::is_symlink(at, error)) break;
    const fs::path next = fs::read_symlink(at, error);
    if (error) break;
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {OutputKind::replace};
  if (S_ISDIR(info.st_mode)) return {OutputKind::folder};
  return {OutputKind::direct};
}

OutputResult write_to_descriptor(int fd, std::string_view text) {
  OutputResult result;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      result.error_number = n < 0 ? errno : ENOSPC;
      return result;
    }
    done += static_cast<std::size_t>(n);
  }
  result.ok = true;
  return result;
}

OutputResult write_output(const std::string& path, std::string_view text) {
  const OutputTarget target = output_target(path);
  switch (target.kind) {
    case OutputKind::replace: return replace_file(path, text, "");
    case OutputKind::descriptor: return write_to_descriptor(target.descriptor, text);
    case OutputKind::folder: return {false, EISDIR};
    case OutputKind::direct: break;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {false, errno};
  OutputResult result = write_to_descriptor(fd, text);
  if (::close(fd) != 0 && result.ok) result = {false, errno};
  return result;
}

DescriptorBuffer::DescriptorBuffer(int fd) : fd_(fd) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorBuffer::~DescriptorBuffer() { (void)flush_buffer(); }

bool DescriptorBuffer::flush_buffer() {
  const std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  // After a failure the rest is dropped: the first reason is the one told.
  if (error_number_ != 0) return false;
  const OutputResult written = write_to_descriptor(fd_, pending);
  if (!written.ok) error_number_ = written.error_number;
  return written.ok;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (!flush_buffer()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int DescriptorBuffer::sync() { return flush_buffer() ? 0 : -1; }

std::string stream_failure_reason(const std::ostream& stream) {
  const auto* buffer = dynamic_cast<const DescriptorBuffer*>(stream.rdbuf());
  if (buffer != nullptr && buffer->error_number() != 0)
    return std::strerror(buffer->error_number());
  return "write error";
}

}  // namespace mivo
