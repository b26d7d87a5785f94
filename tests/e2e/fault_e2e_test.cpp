// SPDX-License-Identifier: GPL-3.0-or-later
// Run-time faults reach the crash screen through the real signal path.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "harness.h"

namespace mivo::test {
namespace {

struct Probe {
  int status;
  std::string dump;
};

Probe run_probe(const std::string& fault) {
  const auto dir = fresh_dir("fault-" + fault);
  const std::string dump = (dir / "dump.txt").string();
  const std::string command = std::string(MIVO_FAULT_PROBE) + " " + fault + " " + dump;
  const int raw = std::system(command.c_str());
  std::ifstream in(dump);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

TEST(Faults, EachReachesItsCrashScreen) {
  struct Case {
    const char* fault;
    int status;
    const char* shown;
  };
  const Case cases[] = {{"divide", 200, "    Divide by zero"},
                        {"stack", 202, "    Stack overflow"},
                        {"memory", 203, "Mivo out of memory!"},
                        {"segv", 216, "Mivo has crashed!"}};
  for (const Case& c : cases) {
    const Probe probe = run_probe(c.fault);
    if (probe.status == 77) GTEST_SKIP() << "the sanitizers take these faults themselves";
    EXPECT_EQ(probe.status, c.status) << c.fault;
    EXPECT_NE(probe.dump.find("Mivo has crashed!"), std::string::npos) << c.fault << probe.dump;
    EXPECT_NE(probe.dump.find(c.shown), std::string::npos) << c.fault << probe.dump;
    EXPECT_NE(probe.dump.find("Press a key"), std::string::npos) << c.fault;
  }
}

}  // namespace
}  // namespace mivo::test
