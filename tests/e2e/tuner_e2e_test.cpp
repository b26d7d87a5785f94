// SPDX-License-Identifier: GPL-3.0-or-later
// The PLOT window's tuner end to end: a step rewrites the part line and the
// read-outs as the same value typed by hand; Esc puts the values back;
// Enter keeps them and marks the circuit changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "harness.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;

// QWAVE with its line as given, in a fresh folder.
fs::path quarter_wave(const std::string& name, const std::string& line) {
  std::string text = file_text(fs::path(MIVO_SOURCE_DIR) / "examples" / "QWAVE.MIV");
  text.replace(text.find("t 70.71O 90D"), 12, line);
  const fs::path path = fresh_dir("tuner-" + name) / "Q.MIV";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(Tuner, StepsReadAsTheSameValuesTyped) {
  // Two 1 % steps of 60 ohms: 60 x 1.01 x 1.01 = 61.206.
  const fs::path tuned = quarter_wave("tuned", "t 60O~40:90 90D");
  const RunResult run =
      run_mivo({.args = {tuned.string()},
                .keys = "{F2}{Ctrl+T}{Wait}{Right}{Wait}{Right}{Wait}{Enter}{Wait}p{Wait}",
                .work_dir = tuned.parent_path()});
  const fs::path typed = quarter_wave("typed", "t 61.206O~40:90 90D");
  const RunResult by_hand =
      run_mivo({.args = {typed.string()}, .keys = "{F2}p{Wait}", .work_dir = typed.parent_path()});
  EXPECT_EQ(left_window_row(run, 12), "a t 61.206\xCE\xA9~40:90 90\xC2\xB0") << run.dump;
  for (int r = 1; r <= 9; ++r) EXPECT_EQ(run.row(r), by_hand.row(r)) << "row " << r;
  EXPECT_TRUE(contains(left_window_row(run, 5), "S11 -16.87dB")) << run.dump;
  fs::remove_all(tuned.parent_path());
  fs::remove_all(typed.parent_path());
}

TEST(Tuner, CtrlArrowsStepATenthOfAPercent) {
  // 60 x 1.001 x 1.001 = 60.12006 (60.1201 in six digits) and 60 x 0.999 =
  // 59.94; `>` and `<` do the same. Outside the tuner the PLOT window ignores
  // Ctrl with an arrow.
  struct Case {
    const char* keys;
    const char* part_row;
  };
  const Case cases[] = {
      {"{Ctrl+Right}{Wait}{Ctrl+Right}", "a t 60.1201\xCE\xA9~40:90 90\xC2\xB0"},
      {">{Wait}>", "a t 60.1201\xCE\xA9~40:90 90\xC2\xB0"},
      {"{Ctrl+Left}", "a t 59.94\xCE\xA9~40:90 90\xC2\xB0"},
  };
  for (const Case& c : cases) {
    const fs::path tuned = quarter_wave("fine", "t 60O~40:90 90D");
    const RunResult run = run_mivo({.args = {tuned.string()},
                                    .keys = std::string("{F2}{Ctrl+T}{Wait}") + c.keys +
                                            "{Wait}{Enter}{Wait}{Ctrl+Left}{Ctrl+Right}",
                                    .work_dir = tuned.parent_path()});
    EXPECT_EQ(left_window_row(run, 12), c.part_row) << c.keys << "\n" << run.dump;
    EXPECT_EQ(run.beeps, 0) << c.keys;
    fs::remove_all(tuned.parent_path());
  }
}

TEST(Tuner, EscPutsBackAndEnterKeepsAsAChange) {
  struct Case {
    const char* ending;
    const char* part_row;
    const char* asked;  // what the Esc of the window then asks
  };
  const Case cases[] = {
      {"{Esc}", "a t 60\xCE\xA9~40:90 90\xC2\xB0", "Exit? Type Esc to"},
      {"{Enter}", "a t 66\xCE\xA9~40:90 90\xC2\xB0", "has been changed"},  // 60 x 1.1
  };
  for (const Case& c : cases) {
    const fs::path path = quarter_wave("ending", "t 60O~40:90 90D");
    const RunResult run = run_mivo(
        {.args = {path.string()},
         .keys = std::string("{F2}{Ctrl+T}{Wait}{Shift+Right}{Wait}") + c.ending + "{Wait}{Esc}",
         .work_dir = path.parent_path()});
    EXPECT_EQ(left_window_row(run, 12), c.part_row) << c.ending << "\n" << run.dump;
    EXPECT_TRUE(contains(run.dump, c.asked)) << c.ending << "\n" << run.dump;
    fs::remove_all(path.parent_path());
  }
}

// Keys typed faster than a redraw: each is taken before the next sweep, so a
// burst of them redraws once, and the screen and part lines come out as the
// same keys one at a time. Enter and Esc in the burst end the tuner where they
// stand: the keys after them belong to the window.
TEST(Tuner, KeysFasterThanARedrawAreAllTakenInOrder) {
  const std::string match = std::string(MIVO_SOURCE_DIR) + "/examples/MATCH.MIV";
  const char* keys[] = {"{Right}", "{Right}", "{Shift+Right}", "{Down}", "{Left}", ">",
                        "{Up}",    "<",       "{Right}"};
  std::string burst = "{F2}{Ctrl+T}{Wait}";
  std::string one_by_one = burst;
  for (const char* key : keys) {
    burst += key;
    one_by_one += std::string(key) + "{Wait}";
  }
  const RunResult fast = run_mivo({.args = {match}, .keys = burst + "{Wait}", .screenshot = true});
  const RunResult slow = run_mivo({.args = {match}, .keys = one_by_one, .screenshot = true});
  // b: 6 x 1.01 x 1.01 x 1.1 x 0.999 x 1.01 = 6.79319; c: 2.2 x 0.99 x 1.001 = 2.18018.
  EXPECT_EQ(left_window_row(fast, 13), "b l 6.79319nH~") << fast.dump;
  EXPECT_EQ(left_window_row(fast, 14), "c l 2.18018pF~") << fast.dump;
  EXPECT_EQ(fast.dump, slow.dump);
  EXPECT_EQ(read_screenshot(fast.screenshot), read_screenshot(slow.screenshot));
  EXPECT_EQ(fast.beeps, slow.beeps);

  struct Ending {
    const char* keys;
    const char* b_row;
    const char* says;
  };
  const Ending endings[] = {
      // Esc after three steps puts back the start, and its own redraw shows it.
      {"{Right}{Right}{Right}{Esc}", "b l 6nH~", "Exit? Type Esc to"},
      // Enter keeps one step; the Right after it moves the window's cursor.
      {"{Right}{Enter}{Right}", "b l 6.06nH~", "has been changed"},
  };
  for (const Ending& e : endings) {
    const RunResult run = run_mivo(
        {.args = {match}, .keys = std::string("{F2}{Ctrl+T}{Wait}") + e.keys + "{Wait}{Esc}"});
    EXPECT_EQ(left_window_row(run, 13), e.b_row) << e.keys << "\n" << run.dump;
    EXPECT_TRUE(contains(run.dump, e.says)) << e.keys << "\n" << run.dump;
  }
}

// The = read-out of a line with a design variable gives its range.
TEST(Tuner, ReadOutGivesTheVariablesRange) {
  const fs::path marked = quarter_wave("readout", "t 60O~40:90 90D");
  const RunResult run =
      run_mivo({.args = {marked.string()}, .keys = "{F3}=", .work_dir = marked.parent_path()});
  EXPECT_TRUE(contains(run.dump, "Variable 40 to 90 \xCE\xA9")) << run.dump;
  fs::remove_all(marked.parent_path());
}

TEST(Tuner, CircuitWithoutVariablesSaysSo) {
  const fs::path path = quarter_wave("none", "t 70.71O 90D");
  const RunResult run =
      run_mivo({.args = {path.string()}, .keys = "{F2}{Ctrl+T}", .work_dir = path.parent_path()});
  EXPECT_TRUE(contains(run.dump, "No design variables")) << run.dump;
  fs::remove_all(path.parent_path());
}

// Ctrl+Z optimises the shipped L-section in the window as --optimise does
// (7.951 nH and 1.577 pF meet S11 < -20 dB from 0.9 to 1.1 GHz); h halts
// and keeps the best values found so far (the start values, after a few).
TEST(Optimiser, CtrlZMeetsTheGoalsAndHHalts) {
  const std::string match = std::string(MIVO_SOURCE_DIR) + "/examples/MATCH.MIV";
  const RunResult run = run_mivo({.args = {match}, .keys = "{F2}{Ctrl+Z}{Wait}"});
  EXPECT_TRUE(contains(run.dump, "Goals met")) << run.dump;
  EXPECT_EQ(left_window_row(run, 13), "b l 7.951nH~") << run.dump;
  EXPECT_EQ(left_window_row(run, 14), "c l 1.577pF~") << run.dump;
  const RunResult halted = run_mivo({.args = {match}, .keys = "{F2}{Ctrl+Z}h{Wait}"});
  EXPECT_TRUE(contains(halted.dump, "Goal error")) << halted.dump;
  EXPECT_EQ(left_window_row(halted, 13), "b l 6nH~") << halted.dump;
  // The global search first: Alt+Z, or Ctrl+Shift+Z, which the window takes
  // as the same key.
  const RunResult global = run_mivo({.args = {match}, .keys = "{F2}{Alt+Z}{Wait}"});
  EXPECT_TRUE(contains(global.dump, "Goals met")) << global.dump;
  const RunResult shifted = run_mivo({.args = {match}, .keys = "{F2}{Ctrl+Shift+Z}{Wait}"});
  EXPECT_EQ(shifted.dump, global.dump);
  const RunResult none = run_mivo(
      {.args = {std::string(MIVO_SOURCE_DIR) + "/examples/QWAVE.MIV"}, .keys = "{F2}{Ctrl+Z}"});
  EXPECT_TRUE(contains(none.dump, "No design variables")) << none.dump;
}

}  // namespace
}  // namespace mivo::test
