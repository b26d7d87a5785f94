// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/file_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/stop_signals.h"

namespace mivo {

namespace {

constexpr std::string_view kTemporaryPrefix = ".mivo-save-";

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

// A new empty file ".mivo-save-<pid>-XXXXXX" in the folder, its name in name;
// the pid tells a later save whether the file's maker still runs.
int make_temporary(const std::string& folder, std::string& name) {
  name = folder + "/" + std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-XXXXXX";
  return ::mkostemp(name.data(), O_CLOEXEC);
}

// The process that made the temporary file of the name; 0 for any other name.
pid_t temporary_owner(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix)) return 0;
  name.remove_prefix(kTemporaryPrefix.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  const char* const last = name.data() + name.size();
  // "<pid>-" and mkstemp's letters after it.
  const bool marked = error == std::errc() && end != name.data() && end + 1 < last && *end == '-';
  return marked && pid > 0 ? pid : 0;
}

// Removes the temporary files of saves whose process has ended (a kill during
// the save): only regular files of the user, named as make_temporary names.
void remove_stale_temporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const uid_t user = ::geteuid();
  // Removed after the listing: some file systems skip entries when the
  // folder changes while it is read.
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t owner = temporary_owner(entry->d_name);
    if (owner <= 0) continue;
    // EPERM: the process runs under another user, so it still runs.
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(info.st_mode) && info.st_uid == user) stale.emplace_back(entry->d_name);
  }
  for (const std::string& name : stale) ::unlinkat(::dirfd(dir), name.c_str(), 0);
  ::closedir(dir);
}

// Writes all of text to fd; 0, or the errno of the failure.
int write_all(int fd, std::string_view text, WriteCall write_call) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write_call(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Copies the content, mode and times of the file from to the new file fd.
int copy_file_into(const std::string& from, const struct stat& info, int fd, WriteCall write_call) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  int number = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) number = errno;
      break;
    }
    number = write_all(fd, std::string_view(buffer, static_cast<std::size_t>(n)), write_call);
    if (number != 0) break;
  }
  ::close(in);
  if (number != 0) return number;
  ::fchmod(fd, info.st_mode & 07777);
  // The backup keeps the date of the version it holds, as a second name would.
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  ::futimens(fd, times);
  if (::fsync(fd) != 0 && errno != EINVAL) return errno;
  return 0;
}

// The old target under a temporary name in the backup's folder: a second name
// for it where the file system has links, else a copy. 0, or the errno of the
// failure (nothing left behind then).
int make_backup_temporary(const std::string& target, const struct stat& info,
                          const std::string& backup_path, WriteCall write_call, std::string& name) {
  const int reserved = make_temporary(folder_of(backup_path), name);
  if (reserved < 0) return errno;
  ::close(reserved);
  // A link needs a free name; only this process makes names with its pid.
  ::unlink(name.c_str());
  if (::link(target.c_str(), name.c_str()) == 0) return 0;
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int number = copy_file_into(target, info, fd, write_call);
  if (::close(fd) != 0 && number == 0) number = errno;
  if (number != 0) ::unlink(name.c_str());
  return number;
}

}  // namespace

OutputResult replace_file(const std::string& target_path, std::string_view text,
                          const std::string& backup_path, WriteCall write_call) {
  if (write_call == nullptr) write_call = ::write;
  // Batch runs never install the stop handlers; a file-size limit must still
  // fail the write (EFBIG) rather than end the program.
  ignore_file_size_signal();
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

  // A save killed between its two renames leaves the backup a second name
  // of the target, which then is the backup already (and a rename between
  // two names of one file does nothing).
  struct stat backup_info {};
  const bool new_backup =
      exists && !backup_path.empty() &&
      !(::stat(backup_path.c_str(), &backup_info) == 0 && backup_info.st_dev == old_info.st_dev &&
        backup_info.st_ino == old_info.st_ino);
  remove_stale_temporaries(folder_of(target));
  if (new_backup && folder_of(backup_path) != folder_of(target)) {
    remove_stale_temporaries(folder_of(backup_path));
  }

  std::string temporary;
  const int fd = make_temporary(folder_of(target), temporary);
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

  if (const int number = write_all(fd, text, write_call); number != 0) {
    ::close(fd);
    return fail(number);
  }
  if (::fsync(fd) != 0 && errno != EINVAL) {
    const int number = errno;
    ::close(fd);
    return fail(number);
  }
  if (::close(fd) != 0) return fail(errno);

  // Each rename replaces a whole file by a whole file, so the target and the
  // backup (once there is one) exist complete at every instant: the backup
  // first takes the old content, then the target the new.
  if (new_backup) {
    std::string backup_temporary;
    if (const int number =
            make_backup_temporary(target, old_info, backup_path, write_call, backup_temporary);
        number != 0) {
      return fail(number);
    }
    if (::rename(backup_temporary.c_str(), backup_path.c_str()) != 0) {
      const int number = errno;
      ::unlink(backup_temporary.c_str());
      return fail(number);
    }
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);
  // The renames reach the disc too, so that after a power cut the folder
  // names the new file (a file system that cannot sync a folder is left as it is).
  const int folder = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)::fsync(folder);
    ::close(folder);
  }
  result.ok = true;
  return result;
}

}  // namespace mivo
