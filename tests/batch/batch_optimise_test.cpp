// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_optimise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "circuit/circuit_load.h"
#include "circuit/port_sweep.h"
#include "circuit/yield_estimate.h"

namespace mivo {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(MIVO_SOURCE_DIR) / "examples";

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void replace_once(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

class DesignBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("mivo-design-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // An example with part lines replaced and a goal section before its parts.
  fs::path design(const std::string& example,
                  const std::vector<std::pair<std::string, std::string>>& parts,
                  const std::vector<std::string>& goals) {
    std::string text = read_text(kExamples / example);
    for (const auto& [from, to] : parts)
      replace_once(text, "\r\n" + from + "\r\n", "\r\n" + to + "\r\n");
    if (!goals.empty()) {
      std::string section = "\\g{oals}\r\n";
      for (const std::string& goal : goals) section += goal + "\r\n";
      text.insert(text.find("\\p{arts"), section);
    }
    const fs::path path = dir / "DESIGN.MIV";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  int optimise(const fs::path& path, std::string& printed, bool global = false,
               std::optional<std::string> output = std::nullopt) {
    OptimiseRequest request;
    request.file = path.string();
    request.global = global;
    request.output = std::move(output);
    std::ostringstream out, err;
    const int status = run_batch_optimise(request, out, err);
    printed = out.str() + err.str();
    return status;
  }

  // z_value of part index after loading the file.
  static double impedance_of(const fs::path& path, int part) {
    Circuit circuit;
    std::vector<std::string> message;
    EXPECT_TRUE(load_circuit(circuit, path.string(), message));
    return circuit.parts.parts[static_cast<std::size_t>(part)].z_value;
  }

  fs::path dir;
};

// A quarter-wave line matches 50 to 100 ohms when Z = sqrt(50 x 100) = 70.711.
TEST_F(DesignBatch, QuarterWaveTransformerOptimisesToTheGeometricMean) {
  const fs::path path =
      design("QWAVE.MIV", {{"t 70.71O 90D", "t 60O~40:90 90D"}}, {"S11 < -40 dB 1 1"});
  const std::string before = read_text(path);
  std::string printed;
  EXPECT_EQ(optimise(path, printed), kGoalsMet) << printed;
  EXPECT_NE(printed.find("a t 70.71\xCE\xA9~40:90 90\xC2\xB0  was 60\xCE\xA9"), std::string::npos)
      << printed;
  EXPECT_NEAR(impedance_of(path, 0), std::sqrt(5000.0), 0.001 * std::sqrt(5000.0));
  // Written in place through the backup; the marks, range and goals kept.
  EXPECT_EQ(read_text(dir / "DESIGN.BAK"), before);
  const std::string after = read_text(path);
  EXPECT_NE(after.find("\r\nt 70.71O~40:90 90D\r\n"), std::string::npos);
  EXPECT_NE(after.find("\\g{oals}\r\nS11 < -40 dB 1 1\r\n\\p{arts"), std::string::npos);
}

// The stepped-impedance low-pass of the examples reflects -11 dB at 1.5 GHz;
// its three line lengths can bring the whole band under -20 dB.
TEST_F(DesignBatch, ThreeSectionLowPassMeetsItsReturnLossBand) {
  const fs::path path = design("STEPLPF.MIV",
                               {{"t 100O 8.85D", "t 100O 8.85D~"},
                                {"t 20O 18.5D", "t 20O 18.5D~"},
                                {"t 100O 28.6D", "t 100O 28.6D~"}},
                               {"S11 < -20 dB 0.1 1.5"});
  std::string printed;
  EXPECT_EQ(optimise(path, printed, false, (dir / "OUT.MIV").string()), kGoalsMet) << printed;
  Circuit circuit;
  std::vector<std::string> message;
  ASSERT_TRUE(load_circuit(circuit, (dir / "OUT.MIV").string(), message));
  BatchSweep sweep;
  ASSERT_TRUE(sweep_all_ports(circuit, sweep, message));
  for (std::size_t k = 0; k < sweep.frequencies.size(); ++k) {
    const double f = sweep.frequencies[k];
    if (f < 0.1 || f > 1.5) continue;
    const Complex s11 = sweep.s[k][0];
    EXPECT_LE(20 * std::log10(std::hypot(s11.re, s11.im)), -20.0 + 1e-9) << "at " << f;
  }
}

// Behind a matched 50 ohm line the attenuator alone sets |S21|: the target
// -3 dB needs 3 dB.
TEST_F(DesignBatch, TargetGoalSetsTheAttenuation) {
  const fs::path path =
      design("QWAVE.MIV", {{"t 70.71O 90D", "t 50O 90D"}, {"x 1.4142", "a 1dB~0.5:10"}},
             {"S21 = -3 dB 1 1"});
  std::string printed;
  EXPECT_EQ(optimise(path, printed), kGoalsMet) << printed;
  EXPECT_NE(printed.find("b a 3dB~0.5:10  was 1dB"), std::string::npos) << printed;
}

// |S11| cannot be both below -40 dB and above -10 dB: the best compromise is
// written and the status says a goal is not met.
TEST_F(DesignBatch, ConflictingGoalsEndWithStatusThree) {
  for (const bool global : {false, true}) {
    const fs::path path = design("QWAVE.MIV", {{"t 70.71O 90D", "t 60O~40:90 90D"}},
                                 {"S11 < -40 dB 1 1", "S11 > -10 dB 1 1"});
    std::string printed;
    EXPECT_EQ(optimise(path, printed, global, (dir / "OUT.MIV").string()), kGoalsNotMet) << printed;
    EXPECT_NE(printed.find("a goal is not met"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "OUT.MIV"));
  }
}

TEST_F(DesignBatch, RefusesACircuitWithoutVariablesOrGoals) {
  struct Case {
    std::string line;
    std::vector<std::string> goals;
    std::string said;
  };
  const Case cases[] = {
      {"t 70.71O 90D", {"S11 < -40 dB 1 1"}, "No design variables"},
      {"t 60O~ 90D", {}, "No goals"},
      {"t 60O~ 90D", {"S11 < -40 dB"}, "the band is two frequencies"},
      {"t 60O~ 90D", {"S33 < -40 dB 1 1"}, "needs ports"},  // QWAVE joins ports 1 and 2
      {"t 60O~90:100 90D", {"S11 < -40 dB 1 1"}, "must hold the value"},
  };
  for (const Case& c : cases) {
    const fs::path path = design("QWAVE.MIV", {{"t 70.71O 90D", c.line}}, c.goals);
    const std::string before = read_text(path);
    std::string printed;
    EXPECT_EQ(optimise(path, printed), kNoDesign) << c.line;
    EXPECT_NE(printed.find(c.said), std::string::npos) << printed;
    EXPECT_EQ(read_text(path), before) << "a refused circuit is not rewritten";
  }
  std::string printed;
  EXPECT_EQ(optimise(dir / "MISSING.MIV", printed), kNoDesign);
}

// Near the match |S11| = |d| for Z = 70.71 (1 + d), so -34 dB holds within
// about +-2 %: a uniform +-10 % puts a fifth of the samples there, +-0.1 %
// all of them.
TEST_F(DesignBatch, YieldFollowsTheToleranceAndTheSeed) {
  const fs::path path =
      design("QWAVE.MIV", {{"t 70.71O 90D", "t 70.71O~ 90D"}}, {"S11 < -34 dB 1 1"});
  Circuit circuit;
  std::vector<Goal> goals;
  std::vector<DesignVariable> variables;
  std::vector<std::string> message;
  ASSERT_TRUE(load_design(circuit, path.string(), goals, variables, message));
  auto load = [&path](Circuit& c, std::vector<std::string>& m) {
    return load_circuit(c, path.string(), m);
  };
  YieldSettings settings;
  settings.samples = 1000;
  settings.tolerance = 0.10;
  settings.seed = 7;
  settings.threads = 1;
  const YieldOutcome wide = estimate_yield(load, variables, goals, settings);
  ASSERT_TRUE(wide.ok);
  EXPECT_NEAR(static_cast<double>(wide.passed) / wide.samples, 0.2, 0.05);  // 4 sigma of 1000
  EXPECT_LE(wide.low, 0.2);
  EXPECT_GE(wide.high, 0.2);

  settings.threads = 4;
  const YieldOutcome threaded = estimate_yield(load, variables, goals, settings);
  EXPECT_EQ(threaded.passed, wide.passed);
  EXPECT_EQ(threaded.goal_passed, wide.goal_passed);

  settings.tolerance = 0.001;
  settings.samples = 100;
  EXPECT_EQ(estimate_yield(load, variables, goals, settings).passed, 100);

  // The command prints the figure and each goal's.
  YieldRequest request{path.string(), settings};
  std::ostringstream out, err;
  EXPECT_EQ(run_batch_yield(request, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("yield 100.0 %"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("S11 < -34 dB 1 1: 100.0 %"), std::string::npos) << out.str();
}

// Wilson's interval: 0 of 10 still allows up to 27.8 %; 50 of 100 is 40.4 to
// 59.6 % (textbook values for z = 1.96).
TEST(YieldInterval, MatchesWilsonScoreValues) {
  double low = 0, high = 0;
  wilson_interval(0, 10, 1.96, low, high);
  EXPECT_DOUBLE_EQ(low, 0.0);
  EXPECT_NEAR(high, 0.2775, 1e-4);
  wilson_interval(50, 100, 1.96, low, high);
  EXPECT_NEAR(low, 0.4038, 1e-4);
  EXPECT_NEAR(high, 0.5962, 1e-4);
}

}  // namespace
}  // namespace mivo
