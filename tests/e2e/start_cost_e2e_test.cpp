// SPDX-License-Identifier: GPL-3.0-or-later
// What a run loads: headless and batch runs never map the window and sound
// libraries, libpng only comes with a screenshot, NLopt only with the
// optimiser, and a window run without its module, or an optimiser without
// NLopt, says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

// The batch analysis maps no NLopt; --optimise opens it (MATCH's goals are
// met, status 0); without it, --optimise says so, ends with status 1 and
// leaves the circuit file as it was.
TEST(StartCost, OnlyTheOptimiserOpensNlopt) {
  namespace fs = std::filesystem;
  const fs::path dir = fresh_dir("nlopt");
  const fs::path examples = fs::path(MIVO_SOURCE_DIR) / "examples";
  const RunResult analysed = run_mivo({.args = {"--analyse", (examples / "BRANCH.MIV").string(),
                                                "--output", (dir / "B.s4p").string()},
                                       .dump = false,
                                       .env = kLoaderTrace});
  EXPECT_EQ(analysed.status, 0) << analysed.err;
  ASSERT_TRUE(contains(analysed.err, "libc.so")) << "the loader trace is missing";
  EXPECT_FALSE(contains(analysed.err, "libnlopt")) << analysed.err;

  const std::string match = file_text(examples / "MATCH.MIV");
  std::ofstream(dir / "MATCH.MIV", std::ios::binary) << match;
  const std::vector<std::string> optimise = {"--optimise", (dir / "MATCH.MIV").string(), "--output",
                                             (dir / "OUT.MIV").string()};
  const RunResult optimised = run_mivo({.args = optimise, .dump = false, .env = kLoaderTrace});
  EXPECT_EQ(optimised.status, 0) << optimised.err;
  EXPECT_TRUE(contains(optimised.err, "libnlopt.so.0")) << optimised.err;
  EXPECT_TRUE(contains(optimised.out, "every goal met")) << optimised.out;
  fs::remove(dir / "OUT.MIV");

  const RunResult missing = run_mivo(
      {.args = optimise, .dump = false, .env = shim_env({"MIVO_FAULT_NO_LIBRARY=libnlopt.so.0"})});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(contains(missing.err, "The optimiser needs")) << missing.err;
  EXPECT_TRUE(contains(missing.err, "libnlopt.so.0")) << missing.err;
  EXPECT_FALSE(fs::exists(dir / "OUT.MIV"));
  EXPECT_EQ(file_text(dir / "MATCH.MIV"), match);
}

}  // namespace
}  // namespace mivo::test
