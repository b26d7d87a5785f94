// SPDX-License-Identifier: GPL-3.0-or-later
// What a run loads: headless and batch runs never map the window and sound
// libraries, libpng only comes with a screenshot, and a window run without
// its module says so and ends with the driver status.
#include <gtest/gtest.h>

#include "harness.h"

namespace mivo::test {
namespace {

// The loader's list of the libraries it maps (on standard error).
const std::vector<std::string> kLoaderTrace = {"LD_DEBUG=libs"};

TEST(StartCost, HeadlessRunMapsNeitherSdlNorPng) {
  const RunResult run = run_mivo({.keys = "x", .env = kLoaderTrace});
  EXPECT_EQ(run.status, 0);
  ASSERT_TRUE(contains(run.err, "libc.so")) << "the loader trace is missing";
  EXPECT_FALSE(contains(run.err, "libSDL2"));
  EXPECT_FALSE(contains(run.err, "libX11"));
  EXPECT_FALSE(contains(run.err, "libasound"));
  EXPECT_FALSE(contains(run.err, "libpng"));
}

TEST(StartCost, ScreenshotLoadsPngWhenItIsWritten) {
  const RunResult run = run_mivo({.keys = "x", .screenshot = true, .env = kLoaderTrace});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(contains(run.err, "libpng16.so"));
  EXPECT_FALSE(contains(run.err, "libSDL2"));
  EXPECT_EQ(read_screenshot(run.screenshot).size(), 640u * 480u);
  std::error_code ignored;
  std::filesystem::remove_all(run.screenshot.parent_path(), ignored);
}

TEST(StartCost, WindowWithoutItsModuleEndsWithTheDriverStatus) {
  // A program folder of its own holds the executable and its settings, but
  // not the window module.
  const RunResult run = run_mivo({.dump = false,
                                  .settings = file_text(MIVO_SETUP_FILE),
                                  .env = {"DISPLAY=:0"},
                                  .headless = false});
  EXPECT_EQ(run.status, 4);
  EXPECT_TRUE(contains(run.err, "VGA Driver Problem: cannot load ")) << run.err;
  EXPECT_TRUE(contains(run.err, "/mivo-sdl.so")) << run.err;
}

}  // namespace
}  // namespace mivo::test
