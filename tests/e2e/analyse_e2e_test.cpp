// mivo --analyse run as a process: the Touchstone file, standard output, the
// messages on standard error and the status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "harness.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;
const fs::path kExamples = fs::path(MIVO_SOURCE_DIR) / "examples";

TEST(AnalyseE2e, WritesTheTouchstoneFileOrStandardOutput) {
  const fs::path dir = fresh_dir("analyse-e2e");
  const fs::path output = dir / "branch.s4p";
  RunSpec spec;
  spec.dump = false;
  spec.work_dir = dir;
  spec.args = {"--analyse", (kExamples / "BRANCH.MIV").string(), "--output", output.string()};
  const RunResult written = run_mivo(spec);
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_TRUE(written.out.empty());
  const std::string text = file_text(output);
  EXPECT_TRUE(contains(text, "# GHz S MA R 50\n")) << text.substr(0, 200);

  spec.args = {"--analyse", (kExamples / "BRANCH.MIV").string()};
  const RunResult printed = run_mivo(spec);
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printed.out, text);

  // "-" names standard output, not a file in the working folder.
  spec.args = {"--analyse", (kExamples / "BRANCH.MIV").string(), "--output", "-"};
  const RunResult dash = run_mivo(spec);
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(dash.out, text);
  EXPECT_FALSE(fs::exists(dir / "-"));
  fs::remove_all(dir);
}

TEST(AnalyseE2e, ACircuitWithAnErrorEndsWithItsMessageAndAStatus) {
  const fs::path dir = fresh_dir("analyse-e2e-error");
  std::ifstream in(kExamples / "LOWPASS.MIV", std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  text.replace(text.find("l 6pF"), 5, "l 6pX");
  const fs::path bad = dir / "BAD.MIV";
  std::ofstream(bad, std::ios::binary) << text;
  const fs::path output = dir / "bad.s2p";

  RunSpec spec;
  spec.dump = false;
  spec.work_dir = dir;
  spec.args = {"--analyse", bad.string(), "--output", output.string()};
  const RunResult run = run_mivo(spec);
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(contains(run.err, "BAD.MIV")) << run.err;
  EXPECT_TRUE(contains(run.err, "lumped element")) << run.err;
  EXPECT_FALSE(fs::exists(output));

  spec.args = {"--output", output.string()};
  EXPECT_EQ(run_mivo(spec).status, 2);  // --output alone is a usage error
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mivo::test
