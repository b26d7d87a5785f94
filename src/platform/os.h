// SPDX-License-Identifier: GPL-3.0-or-later
// Operating-system services: the program's own folder, the current folder,
// free memory and the system's version.
#pragma once

#include <cstdint>
#include <string>

namespace mivo::os {

// Folder of the running executable (no trailing '/').
std::string program_dir();
std::string current_dir();
bool change_dir(const std::string& path);
std::uint64_t free_memory_bytes();
// Kernel version as major and minor number.
void system_version(int& major, int& minor);
std::string home_dir();
bool is_regular_file(const std::string& path);
// Bytes an unprivileged user may still write in the folder; 0 when the folder
// does not exist or cannot be asked (counts as no room).
std::uint64_t free_space_bytes(const std::string& folder);

// Freed memory stays with the process for the next allocations instead of
// going back to the system at once: a batch of circuits allocates much the
// same for each, and would otherwise fault the same pages in again.
void retain_freed_memory();

}  // namespace mivo::os
