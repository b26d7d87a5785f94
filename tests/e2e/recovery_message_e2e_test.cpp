// SPDX-License-Identifier: GPL-3.0-or-later
// "Recovery file exists:" at the start of a circuit that has one: it stays
// on the screen until a key, also when the circuit's layout is rebuilt first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "harness.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;

TEST(RecoveryMessage, StaysUntilAKeyWithOrWithoutALayout) {
  std::string no_layout = settings_with_parts({"t 50O 90D"});
  no_layout = no_layout.substr(no_layout.find("\r\n") + 2);  // no settings header
  struct Case {
    const char* what;
    std::string circuit;
  };
  const Case cases[] = {
      {"no layout", no_layout},
      // Its layout is rebuilt from the keystrokes before the window shows.
      {"a layout", file_text(fs::path(MIVO_SOURCE_DIR) / "examples" / "QWAVE.MIV")},
  };
  for (const Case& c : cases) {
    const fs::path dir = fresh_dir("recovery-message");
    std::ofstream(dir / "AMP.MIV", std::ios::binary) << c.circuit;
    std::ofstream(dir / "AMP.MIV.recover", std::ios::binary) << c.circuit;
    const RunResult shown = run_mivo({.args = {"AMP"}, .work_dir = dir});
    EXPECT_EQ(shown.status, 0) << c.what;
    EXPECT_TRUE(contains(shown.dump, "Recovery file exists:")) << c.what << "\n" << shown.dump;
    EXPECT_TRUE(contains(shown.dump, "AMP.MIV.recover")) << c.what;
    const RunResult after_key = run_mivo({.args = {"AMP"}, .keys = "{Down}", .work_dir = dir});
    EXPECT_FALSE(contains(after_key.dump, "Recovery file exists:")) << c.what << "\n"
                                                                    << after_key.dump;
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace mivo::test
