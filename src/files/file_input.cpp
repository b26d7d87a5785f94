// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/file_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mivo {

InputResult read_text_file(const std::string& path, std::string& text, std::size_t limit) {
  InputResult result;
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    result.error_number = errno;
    return result;
  }
  result.opened = true;
  auto fail = [&](int number) {
    ::close(fd);
    text.clear();
    result.error_number = number;
    return result;
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(errno);
  if (!S_ISREG(info.st_mode)) return fail(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  if (static_cast<std::size_t>(info.st_size) > limit) {
    result.too_large = true;
    return fail(EFBIG);
  }
  text.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) break;
    // A file that grows while it is read stops at the limit too.
    if (text.size() + static_cast<std::size_t>(n) > limit) {
      result.too_large = true;
      return fail(EFBIG);
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  result.ok = true;
  return result;
}

}  // namespace mivo
