// SPDX-License-Identifier: GPL-3.0-or-later
// Why the goals box refuses a line: the reader's reason cut to the message
// box's lines, or ports that are not joined.
#include "windows/plot/goals_box.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(GoalLineRefusal, ReasonsInMessageLines) {
  Circuit circuit;
  circuit.layout.store.ports[1].joined = true;
  circuit.layout.store.ports[2].joined = true;
  struct Case {
    const char* line;
    std::vector<std::string> why;
  };
  const Case cases[] = {
      {"S21 > -0.5 dB 0.9 1.1 w 10", {}},
      {"", {}},     // an empty row is no goal
      {"   ", {}},  // nor is a row of blanks
      {"S21 >> -1 dB 1 2", {"Goal line:", "relation must be <, >", "or ="}},
      {"S5 < -1 dB 1 2", {"Goal line:", "a goal starts with S11", "to S44"}},
      {"S11 < -20 dB 1.1 0.9", {"Goal line:", "the band goes from low", "to high"}},
      {"S31 < -20 dB 0.9 1.1", {"Goal S31:", "its ports are not", "joined in the layout"}},
      {"S44 < -20 dB 0.9 1.1", {"Goal S44:", "its ports are not", "joined in the layout"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> why = goal_line_refusal(circuit, c.line);
    EXPECT_EQ(why, c.why) << "'" << c.line << "'";
    for (const std::string& line : why) EXPECT_LE(line.size(), kMessageLineLength) << line;
  }
}

}  // namespace
}  // namespace mivo
