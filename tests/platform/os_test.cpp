// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace mivo {
namespace {

TEST(FreeSpace, OnlyAnExistingFolderHasRoom) {
  // A folder that does not exist, or a file in place of a folder, counts as
  // no room, so that a save there is refused rather than attempted.
  const auto folder = std::filesystem::temp_directory_path() / "mivo-os-test";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "plain.txt") << "x";
  EXPECT_GT(os::free_space_bytes(folder.string()), 0u);
  EXPECT_EQ(os::free_space_bytes((folder / "missing").string()), 0u);
  EXPECT_EQ(os::free_space_bytes((folder / "plain.txt").string()), 0u);
  EXPECT_EQ(os::free_space_bytes(""), 0u);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mivo
