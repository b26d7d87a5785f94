#include "files/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace mivo {

namespace {

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputResult replace_file(const std::string& target_path, std::string_view text,
                          const std::string& backup_path, WriteCall write_call) {
  if (write_call == nullptr) write_call = ::write;
  OutputResult result;

  // A link is written through, so that the file it names gets the new text.
  std::string target = target_path;
  std::error_code error;
  if (std::filesystem::is_symlink(target, error)) {
    const auto resolved = std::filesystem::weakly_canonical(target, error);
    if (!error) target = resolved.string();
  }

  struct stat old_info {};
  const bool exists = ::stat(target.c_str(), &old_info) == 0;
  if (exists && !S_ISREG(old_info.st_mode)) {
    result.error_number = EISDIR;
    return result;
  }
  // A file the user may not write is not replaced behind their back.
  if (exists && ::access(target.c_str(), W_OK) != 0) {
    result.error_number = errno;
    return result;
  }

  std::string temporary = folder_of(target) + "/.mivo-save-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    result.error_number = errno;
    return result;
  }
  auto fail = [&](int number) {
    ::unlink(temporary.c_str());
    result.error_number = number;
    return result;
  };
  ::fchmod(fd, exists ? (old_info.st_mode & 07777) : new_file_mode());

  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write_call(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int number = errno;
      ::close(fd);
      return fail(number);
    }
    if (n == 0) {
      ::close(fd);
      return fail(ENOSPC);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 && errno != EINVAL) {
    const int number = errno;
    ::close(fd);
    return fail(number);
  }
  if (::close(fd) != 0) return fail(errno);

  // The old content becomes the backup: a second name for it where the file
  // system allows, else the file itself moves.
  bool moved_to_backup = false;
  if (exists && !backup_path.empty()) {
    ::unlink(backup_path.c_str());
    if (::link(target.c_str(), backup_path.c_str()) != 0) {
      moved_to_backup = ::rename(target.c_str(), backup_path.c_str()) == 0;
    }
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int number = errno;
    if (moved_to_backup) ::rename(backup_path.c_str(), target.c_str());
    return fail(number);
  }
  result.ok = true;
  return result;
}

}  // namespace mivo
