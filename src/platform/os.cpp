// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os.h"

#include <malloc.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace mivo::os {

std::string program_dir() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return current_dir();
  return exe.parent_path().string();
}

std::string current_dir() {
  std::error_code error;
  const std::string dir = std::filesystem::current_path(error).string();
  return error ? std::string(".") : dir;
}

bool change_dir(const std::string& path) { return ::chdir(path.c_str()) == 0; }

std::uint64_t free_memory_bytes() {
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

void system_version(int& major, int& minor) {
  major = 0;
  minor = 0;
  struct utsname name {};
  if (::uname(&name) == 0) std::sscanf(name.release, "%d.%d", &major, &minor);
}

std::string home_dir() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

bool is_regular_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::uint64_t free_space_bytes(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return 0;
  struct statvfs space {};
  if (::statvfs(folder.c_str(), &space) != 0) return 0;
  return static_cast<std::uint64_t>(space.f_bavail) * static_cast<std::uint64_t>(space.f_frsize);
}

void retain_freed_memory() {
  constexpr int kRetainedBytes = 8 << 20;
  // A 10 001-point sweep's rows (2.5 MB, one block) and text (8 MB) freed
  // together pass 8 MB: with the same threshold the heap was given back and
  // faulted in again at every sweep.
  constexpr int kTrimmedPast = 32 << 20;
  mallopt(M_TRIM_THRESHOLD, kTrimmedPast);
  mallopt(M_MMAP_THRESHOLD, kRetainedBytes);
}

}  // namespace mivo::os
