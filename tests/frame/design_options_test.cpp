// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/options.h"

namespace mivo {
namespace {

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t end = line.find(' ', at);
    out.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

TEST(DesignOptions, OptimiseAndYieldLinesReadOrAreRefused) {
  struct Case {
    std::string line;
    std::string error;  // empty: the line reads
  };
  const Case cases[] = {
      {"--optimise A.MIV", ""},
      {"--optimise A.MIV --output B.MIV --global --max-evaluations 50", ""},
      {"--yield A.MIV --tolerance 5% --samples 200 --seed 9 --normal", ""},
      {"--yield A.MIV --tolerance 0.5", ""},
      {"--optimise", "option --optimise needs a value"},
      {"--optimise A.MIV --max-evaluations 1", "--max-evaluations takes a count from 2"},
      {"--optimise A.MIV --max-evaluations x", "--max-evaluations takes a count from 2"},
      {"--yield A.MIV --tolerance 0%", "--tolerance takes a percentage such as 5%"},
      {"--yield A.MIV --tolerance 5%%", "--tolerance takes a percentage such as 5%"},
      {"--yield A.MIV --samples 0", "--samples takes a count from 1"},
      {"--yield A.MIV --seed -1", "--seed takes a whole number"},
      {"--global A.MIV", "--global and --max-evaluations go with --optimise"},
      {"--normal", "--tolerance, --samples, --seed and --normal go with --yield"},
      {"--optimise A.MIV --yield A.MIV", "give either --optimise or --yield"},
      {"--optimise A.MIV B.MIV", "--optimise and --yield take one circuit file and no other mode"},
      {"--optimise A.MIV --analyse B.MIV",
       "--optimise and --yield take one circuit file and no other mode"},
      {"--yield A.MIV --output B.MIV", "--yield writes no file"},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse_command_line(words(c.line));
    EXPECT_EQ(line.error, c.error) << c.line;
  }
  const CommandLine optimise =
      parse_command_line(words("--optimise A.MIV --output B.MIV --global --max-evaluations 50"));
  ASSERT_TRUE(optimise.optimise);
  EXPECT_EQ(optimise.optimise->file, "A.MIV");
  EXPECT_EQ(optimise.optimise->output, "B.MIV");
  EXPECT_FALSE(optimise.output_path) << "the output is the optimiser's";
  EXPECT_TRUE(optimise.optimise->global);
  EXPECT_EQ(optimise.optimise->max_evaluations, 50);
  const CommandLine yield =
      parse_command_line(words("--yield A.MIV --tolerance 2.5% --samples 200 --seed 9 --normal"));
  ASSERT_TRUE(yield.yield);
  EXPECT_DOUBLE_EQ(yield.yield->settings.tolerance, 0.025);
  EXPECT_EQ(yield.yield->settings.samples, 200);
  EXPECT_EQ(yield.yield->settings.seed, 9u);
  EXPECT_TRUE(yield.yield->settings.normal);
}

}  // namespace
}  // namespace mivo
