// SPDX-License-Identifier: GPL-3.0-or-later
// Goals in the PLOT window end to end: the goals box (Ctrl+O) edits the goal
// lines and a save writes them; the status row (the plot key box's bottom
// edge) gives the goal error of the sweep just plotted; the dB plot shows each goal as a bar; a
// goal line that does not read survives a window save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;

// QWAVE with its line as given and these goal lines, in a fresh folder;
// keep_s21 false drops S21 from the plot key.
fs::path quarter_wave(const std::string& name, const std::string& line,
                      const std::vector<std::string>& goals, bool keep_s21 = true) {
  std::string text = file_text(fs::path(MIVO_SOURCE_DIR) / "examples" / "QWAVE.MIV");
  text.replace(text.find("t 70.71O 90D"), 12, line);
  if (!keep_s21) text.erase(text.find("S   21\r\n"), 8);
  if (!goals.empty()) {
    std::string section = "\\g{oals}\r\n";
    for (const std::string& goal : goals) section += goal + "\r\n";
    text.insert(text.find("\\p{arts"), section);
  }
  const fs::path path = fresh_dir("goals-" + name) / "Q.MIV";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The goal section of a circuit file, "" when it has none.
std::string goal_section(const std::string& text) {
  const std::size_t start = text.find("\\g{oals}\r\n");
  if (start == std::string::npos) return "";
  const std::size_t end = text.find("\\p{arts", start);
  return text.substr(start + 10, end - start - 10);
}

// The first 24 cells of row 9, the plot key box's bottom edge ('#' for its
// frame characters), with the status set in it as a title.
std::string edge_with(const std::string& status) {
  std::string cells = "###";
  if (!status.empty()) cells += " " + status + " ";
  cells.resize(24, '#');
  return cells;
}

// The goal error --optimise reports before it starts: the same goals judged
// on a sweep of every joined port over the same plot key.
std::string batch_goal_error(const fs::path& path) {
  const fs::path out = path.parent_path() / "OUT.MIV";
  const RunResult run =
      run_mivo({.args = {"--optimise", path.string(), "--output", out.string()}, .dump = false});
  fs::remove(out);
  std::smatch match;
  if (!std::regex_search(run.out, match, std::regex("goal error (\\S+) before"))) return run.err;
  return match[1];
}

TEST(GoalsWindow, StatusRowGivesTheGoalErrorOfThePlot) {
  struct Case {
    const char* name;
    std::vector<std::string> goals;
    bool keep_s21;
    const char* keys;
    const char* expected = nullptr;  // else the error --optimise starts from
  };
  const std::vector<std::string> s11 = {"S11 < -20 dB 0.9 1.1"};
  const std::vector<std::string> both = {"S11 < -20 dB 0.9 1.1", "S21 > -0.05 dB 0.5 1.5 w 3"};
  const Case cases[] = {
      {"mismatched", s11, true, "{F2}p{Wait}"},
      {"fast", s11, true, "{F2}f{Wait}"},
      {"over-previous", s11, true, "{F2}p{Wait}{Ctrl+F}{Wait}"},
      // S21 not plotted: the sweep measures it for the goal all the same.
      {"unplotted", both, false, "{F2}p{Wait}"},
      {"plotted", both, true, "{F2}p{Wait}"},
      // A halted plot, or goals changed since the plot, leave the bare edge.
      {"halted", s11, true, "{F2}p{Wait}ph{Wait}", ""},
      {"changed", s11, true, "{F2}p{Wait}{Ctrl+O}{Down}S21 > -1 dB 1 2{Enter}{Wait}", ""},
  };
  for (const Case& c : cases) {
    const fs::path path = quarter_wave(c.name, "t 60O~40:90 90D", c.goals, c.keep_s21);
    const std::string expected =
        c.expected != nullptr ? c.expected : "Goal error " + batch_goal_error(path);
    const RunResult run =
        run_mivo({.args = {path.string()}, .keys = c.keys, .work_dir = path.parent_path()});
    EXPECT_EQ(run.cells(9).substr(0, 24), edge_with(expected)) << c.name << "\n" << run.dump;
    fs::remove_all(path.parent_path());
  }
}

TEST(GoalsWindow, GoalsMetAndNoGoalsAtAll) {
  // The file's own sweep has |S11| = 0.0552 (-25.2 dB) at 0.9 and 1.1 GHz,
  // the band's worst points: met.
  const fs::path met = quarter_wave("met", "t 70.71O 90D", {"S11 < -20 dB 0.9 1.1"});
  const RunResult with =
      run_mivo({.args = {met.string()}, .keys = "{F2}p{Wait}", .work_dir = met.parent_path()});
  EXPECT_EQ(with.cells(9).substr(0, 24), edge_with("Goals met")) << with.dump;
  EXPECT_TRUE(contains(with.row(10), "    Time ")) << with.dump;  // the time stays
  // Without goals: the bare edge and the time, as always.
  const fs::path none = quarter_wave("none", "t 70.71O 90D", {});
  const RunResult without =
      run_mivo({.args = {none.string()}, .keys = "{F2}p{Wait}", .work_dir = none.parent_path()});
  EXPECT_EQ(without.cells(9).substr(0, 24), edge_with("")) << without.dump;
  EXPECT_TRUE(contains(without.row(10), "    Time ")) << without.dump;
  EXPECT_FALSE(contains(without.dump, "Goal")) << without.dump;
  fs::remove_all(met.parent_path());
  fs::remove_all(none.parent_path());
}

TEST(GoalsWindow, TunerStepsAndTheOptimiserEndShowTheGoalError) {
  const fs::path path = quarter_wave("tuned", "t 60O~40:90 90D", {"S11 < -20 dB 0.9 1.1"});
  const RunResult step = run_mivo({.args = {path.string()},
                                   .keys = "{F2}{Ctrl+T}{Wait}{Right}{Wait}",
                                   .work_dir = path.parent_path()});
  EXPECT_TRUE(step.cells(9).starts_with("### Goal error ")) << step.dump;
  // The optimiser's progress on the same edge gives way to the status.
  const RunResult optimised = run_mivo(
      {.args = {path.string()}, .keys = "{F2}{Ctrl+Z}{Wait}", .work_dir = path.parent_path()});
  EXPECT_EQ(optimised.cells(9).substr(0, 24), edge_with("Goals met")) << optimised.dump;
  fs::remove_all(path.parent_path());
}

TEST(GoalsWindow, GoalsBoxAddsEditsAndDeletesAndASaveWritesThem) {
  struct Case {
    const char* name;
    std::string keys;  // in the box
    const char* section;
    bool changed;
  };
  std::string clear_line = "{End}";
  for (int k = 0; k < 20; ++k) clear_line += "{Bksp}";
  const Case cases[] = {
      {"add", "{Down}S21 > -0.5 dB 0.9 1.1{Enter}",
       "S11 < -20 dB 0.9 1.1\r\nS21 > -0.5 dB 0.9 1.1\r\n", true},
      // Up from the first row goes round to the eighth; its line comes last.
      {"add-last", "{Up}S22 < -15 dB 1 1 w 10{Enter}",
       "S11 < -20 dB 0.9 1.1\r\nS22 < -15 dB 1 1 w 10\r\n", true},
      {"edit", "{End}{Bksp}{Bksp}{Bksp}1.2{Enter}", "S11 < -20 dB 0.9 1.2\r\n", true},
      {"delete", clear_line + "{Enter}", "", true},
      {"put-back", "{Down}S21 > -0.5 dB 0.9 1.1{Esc}", "S11 < -20 dB 0.9 1.1\r\n", false},
      {"same", "{End}{Bksp}1{Enter}", "S11 < -20 dB 0.9 1.1\r\n", false},
  };
  for (const Case& c : cases) {
    const fs::path path = quarter_wave(c.name, "t 60O~40:90 90D", {"S11 < -20 dB 0.9 1.1"});
    const std::string keys = "{F2}{Ctrl+O}" + c.keys + "{Wait}";
    const RunResult asked =
        run_mivo({.args = {path.string()}, .keys = keys + "{Esc}", .work_dir = path.parent_path()});
    EXPECT_EQ(contains(asked.dump, "has been changed"), c.changed) << c.name << "\n" << asked.dump;
    const RunResult saved = run_mivo({.args = {path.string()},
                                      .keys = keys + "{Ctrl+S}{Enter}{Wait}",
                                      .work_dir = path.parent_path()});
    const std::string text = file_text(path);
    EXPECT_EQ(goal_section(text), c.section) << c.name << "\n" << saved.dump;
    if (std::string(c.section).empty()) {
      EXPECT_EQ(text.find("\\g"), std::string::npos) << c.name;
    }
    fs::remove_all(path.parent_path());
  }
}

TEST(GoalsWindow, GoalsBoxRefusesALineWithWhy) {
  struct Case {
    const char* keys;
    const char* why;
  };
  const Case cases[] = {
      // Left with the arrow or confirmed with Enter, the line is checked.
      {"{Down}S21 >> -1 dB 1 2{Down}", "relation must be <, >"},
      {"{Down}S21 > -1 dB 1{Enter}", "the band is two"},
      {"{Down}S31 < -10 dB 1 2{Up}", "its ports are not"},
      {"{Down}S44 < -10 dB 1 2{Enter}", "joined in the layout"},
  };
  for (const Case& c : cases) {
    const fs::path path = quarter_wave("refused", "t 60O~40:90 90D", {"S11 < -20 dB 0.9 1.1"});
    const RunResult run = run_mivo({.args = {path.string()},
                                    .keys = std::string("{F2}{Ctrl+O}") + c.keys,
                                    .work_dir = path.parent_path()});
    EXPECT_TRUE(contains(run.dump, c.why)) << c.keys << "\n" << run.dump;
    EXPECT_TRUE(contains(run.dump, "Enter keeps")) << "the box stays\n" << run.dump;
    // The refused line is still being edited: Esc puts the goals back.
    const RunResult back =
        run_mivo({.args = {path.string()},
                  .keys = std::string("{F2}{Ctrl+O}") + c.keys + "{Esc}{Wait}{Esc}",
                  .work_dir = path.parent_path()});
    EXPECT_TRUE(contains(back.dump, "Exit? Type Esc to")) << c.keys << "\n" << back.dump;
    fs::remove_all(path.parent_path());
  }
}

TEST(GoalsWindow, FaultyGoalLineSurvivesAWindowSave) {
  const std::vector<std::string> goals = {"S11 < -20 dB 0.9 1.1", "  S21 >> -1 dB 1 2  ",
                                          "S21 > -0.5 dB 0.9 1.1 w 2"};
  const fs::path path = quarter_wave("faulty", "t 60O~40:90 90D", goals);
  const std::string before = file_text(path);
  // Shown in the box to be mended; passing over it unchanged says nothing.
  const RunResult shown = run_mivo({.args = {path.string()},
                                    .keys = "{F2}{Ctrl+O}{Down}{Down}",
                                    .work_dir = path.parent_path()});
  EXPECT_TRUE(contains(shown.dump, "S21 >> -1 dB 1 2")) << shown.dump;
  EXPECT_FALSE(contains(shown.dump, "relation must")) << shown.dump;
  // Saved by the window, read again and saved once more: the same bytes.
  for (int round = 0; round < 2; ++round) {
    run_mivo({.args = {path.string()},
              .keys = "{F2}{Ctrl+O}{Enter}{Wait}{Ctrl+S}{Enter}{Wait}",
              .work_dir = path.parent_path()});
    EXPECT_EQ(file_text(path), before) << "round " << round;
  }
  // The optimiser judges only sound goals, and the batch names the faulty line.
  const RunResult batch = run_mivo({.args = {"--optimise", path.string()}, .dump = false});
  EXPECT_NE(batch.status, 0);
  EXPECT_TRUE(contains(batch.err, "S21 >> -1 dB 1 2")) << batch.err;
  fs::remove_all(path.parent_path());
}

// QWAVE's key: du 0, dl -40, fl 0, fu 2 GHz; 5.375 pixels a dB up from row
// 460 and 185 pixels a GHz from column 248. S11 < -16 dB from 0.8 to 1.2
// GHz is a bar at row 460 - 24 x 5.375 = 331 over columns 396 to 470; the
// S11 curve is below -19 dB there, so the bar's pixels are its own.
TEST(GoalsWindow, BarsComeBackWithEveryRedrawOfTheDbPlot) {
  struct Case {
    const char* keys;
    bool bar;
  };
  const Case cases[] = {
      {"{F2}p{Wait}", true},
      {"{F2}p{Wait}{Tab}{Wait}", true},          // the grid
      {"{F2}p{Wait}{PgUp}{PgUp}{PgDn}", true},   // markers
      {"{F2}p{Wait}{Ctrl+O}{Esc}{Wait}", true},  // the goals box closed
      {"{F2}p{Wait}g{Wait}", false},             // group delay
      {"{F2}p{Wait}g{Wait}g{Wait}", true},       // and back
  };
  const fs::path path = quarter_wave("bars", "t 70.71O 90D", {"S11 < -16 dB 0.8 1.2"});
  for (const Case& c : cases) {
    const RunResult run = run_mivo({.args = {path.string()},
                                    .keys = c.keys,
                                    .screenshot = true,
                                    .work_dir = path.parent_path()});
    const std::vector<std::uint32_t> screen = read_screenshot(run.screenshot);
    ASSERT_EQ(screen.size(), 640u * 480u) << c.keys;
    int red = 0;
    for (int y = 330; y <= 332; ++y) {
      for (int x = 396; x <= 470; ++x)
        red += screen[static_cast<std::size_t>(y) * 640 + x] == kLightRed;
    }
    if (c.bar) {
      EXPECT_EQ(red, 75 * 3) << c.keys;
    } else {
      EXPECT_LT(red, 75) << c.keys;  // only where the delay curve crosses the rows
    }
    fs::remove_all(run.screenshot.parent_path());
  }
  fs::remove_all(path.parent_path());
}

}  // namespace
}  // namespace mivo::test
