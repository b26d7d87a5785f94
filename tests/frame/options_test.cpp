// SPDX-License-Identifier: GPL-3.0-or-later
// The command line as getopt_long reads it.
#include "frame/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mivo {
namespace {

using Words = std::vector<std::string>;

TEST(CommandLineOptions, CircuitFilesKeepTheirOrderWhereverTheOptionsStand) {
  struct Case {
    Words args;
    Words files;
  };
  const Case cases[] = {
      {{"--analyse", "A", "B", "--output-dir", "d", "C"}, {"A", "B", "C"}},
      {{"B", "--analyse=A", "--output-dir=d"}, {"A", "B"}},
      {{"--analyse", "A", "--analyze", "B", "--output-dir", "d"}, {"A", "B"}},
      // After "--" option-like words are names, and "-" is a name anyway.
      {{"--output-dir", "d", "--analyse", "A", "--", "--points", "-"}, {"A", "--points", "-"}},
  };
  for (const Case& c : cases) {
    // Each call reads its own words afresh, whatever getopt kept from the last.
    const CommandLine line = parse_command_line(c.args);
    EXPECT_TRUE(line.error.empty()) << c.args[0] << ": " << line.error;
    EXPECT_EQ(line.analyse_files, c.files) << c.args[0];
  }
}

TEST(CommandLineOptions, PlotKeyValuesAndJobs) {
  struct Case {
    Words args;
    const char* from;  // the fl text taken, or nullptr
    int jobs;
    const char* error;  // part of the message, empty when the line is good
  };
  const Case cases[] = {
      {{"--from", "0.000001"}, ".000001", 0, ""},  // the same number in 7 characters
      {{"--from", "-0.500000"}, "-.5", 0, ""},
      {{"--from", "1.2345678"}, nullptr, 0, "--from 1.2345678 does not fit the plot key's 7"},
      {{"--from", "1e-7"}, "1e-7", 0, ""},  // short enough: the plot check reads it
      {{"--from", "12345678e"}, nullptr, 0, "does not fit"},
      {{"--from="}, nullptr, 0, "option --from needs a value"},
      {{"--jobs", "1"}, nullptr, 1, ""},
      {{"--jobs=1024"}, nullptr, 1024, ""},
      {{"--jobs", "0"}, nullptr, 0, "--jobs takes a whole number from 1 to 1024"},
      {{"--jobs", "1025"}, nullptr, 0, "--jobs takes a whole number"},
      {{"--jobs", "-2"}, nullptr, 0, "--jobs takes a whole number"},
      {{"--jobs", "4x"}, nullptr, 0, "--jobs takes a whole number"},
      {{"--jobs", "99999999999999999999"}, nullptr, 0, "--jobs takes a whole number"},
  };
  for (const Case& c : cases) {
    Words args = {"--analyse", "A"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandLine line = parse_command_line(args);
    const std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    if (c.error[0] != '\0') {
      EXPECT_NE(line.error.find(c.error), std::string::npos) << shown << ": " << line.error;
      EXPECT_TRUE(line.usage_error) << shown;
      continue;
    }
    EXPECT_TRUE(line.error.empty()) << shown << ": " << line.error;
    EXPECT_EQ(line.jobs, c.jobs) << shown;
    if (c.from != nullptr) {
      ASSERT_TRUE(line.from.has_value()) << shown;
      EXPECT_EQ(*line.from, c.from) << shown;
    }
  }
  EXPECT_EQ(parse_command_line({"--jobs", "2"}).error, "--jobs goes with --analyse");
  EXPECT_NE(parse_command_line({"--analyse", "A", "--time", "step", "--jobs", "2"}).error, "");
  // --noise adds to the Touchstone file of --analyse and to nothing else.
  EXPECT_TRUE(parse_command_line({"--analyse", "A", "--noise"}).batch_export.noise);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--noise", "A"}, {"--analyse", "A", "--noise", "--table", "nf"},
        {"--analyse", "A", "--noise", "--time", "step"}}) {
    EXPECT_EQ(parse_command_line(args).error, "--noise goes with --analyse and its Touchstone file")
        << args[0] << " " << args[1];
  }
}

}  // namespace
}  // namespace mivo
