// SPDX-License-Identifier: GPL-3.0-or-later
// The export keys (the PLOT window's Touchstone and PNG keys, Print Screen)
// and the batch options, each against the same circuit analysed through its
// own plot key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;
const fs::path kExamples = fs::path(MIVO_SOURCE_DIR) / "examples";

std::string example_text(const std::string& name) { return file_text(kExamples / name); }

void write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The circuit text with one plot-key line ("fl  0 ") given another value.
std::string with_key_line(std::string text, const std::string& line_start,
                          const std::string& value) {
  const std::size_t at = text.find("\n" + line_start);
  EXPECT_NE(at, std::string::npos) << line_start;
  const std::size_t value_at = text.find_first_not_of(' ', at + 1 + line_start.size());
  const std::size_t value_end = text.find(' ', value_at);
  text.replace(value_at, value_end - value_at, value);
  return text;
}

class ExportKeys : public testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_dir("export-keys");
    write(dir / "LCL.MIV", example_text("LCL.MIV"));
  }
  void TearDown() override { fs::remove_all(dir); }
  RunResult run(const std::string& keys, int file_size_blocks = 0) {
    return run_mivo(
        {.args = {"LCL.MIV"}, .keys = keys, .work_dir = dir, .file_size_blocks = file_size_blocks});
  }
  std::string batch(const std::vector<std::string>& args) {
    const RunResult r = run_mivo({.args = args, .dump = false, .work_dir = dir});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  fs::path dir;
};

TEST_F(ExportKeys, TouchstoneKeyWritesWhatAnalyseWrites) {
  const RunResult r = run("{F2}{Alt+T}{Enter}");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.dump, "Touchstone written:")) << r.dump;
  EXPECT_TRUE(contains(r.dump, "LCL.S2P"));
  const std::string written = file_text(dir / "LCL.S2P");
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written, batch({"--analyse", "LCL.MIV"}));
  // A typed name in lower case gets the extension in lower case.
  run("{F2}{Alt+T}lcl2{Enter}");
  EXPECT_EQ(file_text(dir / "lcl2.s2p"), written);
}

TEST_F(ExportKeys, AnExistingFileIsReplacedOnlyOnYes) {
  write(dir / "LCL.S2P", "old");
  const RunResult asked = run("{F2}{Alt+T}{Enter}");
  EXPECT_TRUE(contains(asked.dump, "File exists!")) << asked.dump;
  EXPECT_TRUE(contains(asked.dump, "Over write? Y/N"));
  run("{F2}{Alt+T}{Enter}n");
  EXPECT_EQ(file_text(dir / "LCL.S2P"), "old");
  // The PNG key asks the same; any key but Y keeps the file.
  write(dir / "LCL.PNG", "old picture");
  const RunResult png = run("{F2}{Alt+N}{Enter}");
  EXPECT_TRUE(contains(png.dump, "Over write? Y/N")) << png.dump;
  run("{F2}{Alt+N}{Enter}x");
  EXPECT_EQ(file_text(dir / "LCL.PNG"), "old picture");
  run("{F2}{Alt+T}{Enter}y");
  EXPECT_TRUE(file_text(dir / "LCL.S2P").starts_with("! LCL.MIV"));
}

TEST_F(ExportKeys, EscAtTheNameWritesNothing) {
  for (const char* keys : {"{F2}{Alt+T}{Esc}", "{F2}{Alt+N}{Esc}", "{F3}{PrtSc}shot{Esc}"}) {
    const RunResult r = run(keys);
    EXPECT_EQ(r.status, 0) << keys;
    EXPECT_FALSE(contains(r.dump, "written")) << keys;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
      << "only LCL.MIV";
}

TEST_F(ExportKeys, PngKeyAndPrintScreenWriteTheScreenBeforeTheQuestion) {
  const RunResult plot =
      run_mivo({.args = {"LCL.MIV"}, .keys = "{F2}p{Wait}", .screenshot = true, .work_dir = dir});
  const RunResult r = run("{F2}p{Wait}{Alt+N}{Enter}");
  EXPECT_TRUE(contains(r.dump, "Screen written:")) << r.dump;
  EXPECT_TRUE(contains(r.dump, "LCL.PNG"));
  const auto picture = read_screenshot(dir / "LCL.PNG");
  ASSERT_EQ(picture.size(), 640u * 480u);
  // The picture is the plot as it was when the key came: no entry box in it.
  EXPECT_EQ(picture, read_screenshot(plot.screenshot));
  // Print Screen in the PARTS window, under a typed name.
  const RunResult parts = run("{F3}{PrtSc}parts{Enter}");
  EXPECT_TRUE(contains(parts.dump, "parts.png")) << parts.dump;
  EXPECT_EQ(read_screenshot(dir / "parts.png").size(), 640u * 480u);
  // No file of a half-written picture is left beside it.
  for (const auto& entry : fs::directory_iterator(dir)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

TEST_F(ExportKeys, BadTargetsGiveAMessageAndLoseNothing) {
  // A folder of the name.
  fs::create_directory(dir / "LCL.S2P");
  const RunResult folder = run("{F2}{Alt+T}{Enter}");
  EXPECT_TRUE(contains(folder.dump, "is a folder:")) << folder.dump;
  EXPECT_TRUE(fs::is_directory(dir / "LCL.S2P"));
  // A folder that does not exist.
  const RunResult missing = run("{F2}{Alt+N}nowhere/x{Enter}");
  EXPECT_TRUE(contains(missing.dump, "Cannot write")) << missing.dump;
  EXPECT_TRUE(contains(missing.dump, "No such file"));
  // A full disc (here a file-size limit of 4 KiB, above the screen dump's
  // size and below the file's) keeps the old file.
  write(dir / "OLD.S2P", "old");
  const RunResult full = run("{F2}{Alt+T}OLD{Enter}y", 8);
  EXPECT_TRUE(contains(full.dump, "Cannot write")) << full.dump;
  EXPECT_EQ(file_text(dir / "OLD.S2P"), "old");
  const RunResult full_png = run("{F2}{Alt+N}OLD{Enter}", 8);
  EXPECT_TRUE(contains(full_png.dump, "Cannot write")) << full_png.dump;
  EXPECT_FALSE(fs::exists(dir / "OLD.PNG"));
}

TEST_F(ExportKeys, PlotKeyErrorsStopTheExportWithThePlotMessage) {
  write(dir / "LCL.MIV", with_key_line(example_text("LCL.MIV"), "pts ", "2"));
  const RunResult r = run("{F2}{Alt+T}{Enter}");
  EXPECT_TRUE(contains(r.dump, "Invalid points")) << r.dump;
  EXPECT_FALSE(fs::exists(dir / "LCL.S2P"));
}

// --- batch options ---------------------------------------------------------

TEST_F(ExportKeys, BatchOptionsGiveWhatTheEditedPlotKeyGives) {
  // The same circuit with its plot key set to 0.5 .. 1.5 in 5 points.
  std::string edited = example_text("LCL.MIV");
  edited = with_key_line(edited, "fl  ", "0.5");
  edited = with_key_line(edited, "fu  ", "1.5");
  edited = with_key_line(edited, "pts ", "5");
  write(dir / "EDITED.MIV", edited);
  const std::string by_options =
      batch({"--analyse", "LCL.MIV", "--points", "5", "--from", "0.5", "--to", "1.5"});
  const std::string by_key = batch({"--analyse", "EDITED.MIV"});
  auto rows = [](const std::string& text) { return text.substr(text.find("\n#")); };
  EXPECT_EQ(rows(by_options), rows(by_key));
  EXPECT_EQ(std::count(by_options.begin(), by_options.end(), '\n'), 3 + 5);
  // And the window's own key on the edited circuit.
  run_mivo({.args = {"EDITED.MIV"}, .keys = "{F2}{Alt+T}{Enter}", .work_dir = dir});
  EXPECT_EQ(rows(file_text(dir / "EDITED.S2P")), rows(by_options));
}

// The divider's connector 2 is not joined: the window writes the same 3-port
// file as the batch, with the comment naming connectors 1, 3 and 4.
TEST_F(ExportKeys, AConnectorNotJoinedIsLeftOutByTheWindowAsByTheBatch) {
  write(dir / "DIVIDER.MIV", example_text("DIVIDER.MIV"));
  const std::string by_batch = batch({"--analyse", "DIVIDER.MIV"});
  run_mivo({.args = {"DIVIDER.MIV"}, .keys = "{F2}{Alt+T}{Enter}", .work_dir = dir});
  const std::string by_window = file_text(dir / "DIVIDER.S3P");
  auto from_comment = [](const std::string& text) { return text.substr(text.find("\n! ports")); };
  ASSERT_TRUE(contains(by_batch, "\n! ports 1 to 3 are the board's connectors 1 3 4 of 4\n"))
      << by_batch;
  EXPECT_EQ(from_comment(by_window), from_comment(by_batch));
}

TEST_F(ExportKeys, BatchOptionsOutOfRangeGiveThePlotWindowsMessage) {
  struct Case {
    const char* option;
    const char* value;
    const char* line;  // plot-key line of the file given the same value
    const char* says;  // as the PLOT window's message box shows it
  };
  const Case cases[] = {
      {"--points", "2", "pts ", "Range 3 to 100001"},
      {"--from", "3", "fl  ", "minimum x"},
      {"--to", "-1", "fu  ", "frequency >= 0"},
      {"--from", "x", "fl  ", ""},
  };
  for (const Case& c : cases) {
    const RunResult batch_run = run_mivo(
        {.args = {"--analyse", "LCL.MIV", c.option, c.value}, .dump = false, .work_dir = dir});
    EXPECT_EQ(batch_run.status, 1) << c.option << " " << c.value;
    write(dir / "KEY.MIV", with_key_line(example_text("LCL.MIV"), c.line, c.value));
    const RunResult window = run_mivo({.args = {"KEY.MIV"}, .keys = "{F2}p", .work_dir = dir});
    // Every line of the batch message is in the window's message box.
    std::size_t start = batch_run.err.find('\n') + 1;
    int lines = 0;
    while (start < batch_run.err.size()) {
      const std::size_t end = batch_run.err.find('\n', start);
      std::string line = batch_run.err.substr(start + 2, end - start - 2);
      // The same message but for the limits: the window plots at most 501 points.
      if (line == "Range 3 to 100001") line = "Range 3 to 501";
      EXPECT_TRUE(contains(window.dump, line)) << c.option << " " << c.value << ": " << line << "\n"
                                               << window.dump;
      ++lines;
      start = end + 1;
    }
    EXPECT_GT(lines, 0) << batch_run.err;
    if (c.says[0] != '\0') {
      EXPECT_TRUE(contains(batch_run.err, c.says)) << batch_run.err;
    }
  }
  // A batch sweep may be finer than the window's: 9999 points are swept, and
  // the batch's own limit is named.
  EXPECT_EQ(run_mivo({.args = {"--analyse", "LCL.MIV", "--points", "9999", "--output", "LCL.S2P"},
                      .dump = false,
                      .work_dir = dir})
                .status,
            0);
  const RunResult too_many = run_mivo(
      {.args = {"--analyse", "LCL.MIV", "--points", "100002"}, .dump = false, .work_dir = dir});
  EXPECT_EQ(too_many.status, 1);
  EXPECT_TRUE(contains(too_many.err, "Range 3 to 100001")) << too_many.err;
}

// fl and fu hold 7 characters, a batch's points 6: a longer value is taken only when a
// shorter text is the same number, never cut.
TEST_F(ExportKeys, BatchPlotKeyValuesAreReadWholeOrRefused) {
  struct Case {
    std::vector<std::string> values;
    const char* first;  // the first frequency row, or the message when refused
    const char* last;
    int rows;
  };
  const Case cases[] = {
      // .000001 and 1.234 are these values in 7 characters.
      {{"--from", "0.000001", "--to", "1.2340000", "--points", "0000003"}, "1e-06 ", "1.234 ", 3},
      {{"--from=+0.50", "--to=001.500", "--points=3"}, "0.5 ", "1.5 ", 3},
      {{"--to", "1.234567"}, "--to 1.234567 does not fit the plot key's 7 characters", "", 0},
      {{"--from", "0.0000001"}, "--from 0.0000001 does not fit", "", 0},
      {{"--points", "1000000"}, "--points 1000000 does not fit the plot key's 6", "", 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--analyse", "LCL.MIV"};
    args.insert(args.end(), c.values.begin(), c.values.end());
    const RunResult r = run_mivo({.args = args, .dump = false, .work_dir = dir});
    if (c.rows == 0) {
      EXPECT_EQ(r.status, 2) << c.first;
      EXPECT_TRUE(contains(r.err, c.first)) << r.err;
      EXPECT_TRUE(r.out.empty());
      continue;
    }
    EXPECT_EQ(r.status, 0) << c.first << r.err;
    std::vector<std::string> rows;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line[0] != '!' && line[0] != '#') rows.push_back(line);
    }
    ASSERT_EQ(static_cast<int>(rows.size()), c.rows) << r.out;
    EXPECT_TRUE(rows.front().starts_with(c.first)) << rows.front();
    EXPECT_TRUE(rows.back().starts_with(c.last)) << rows.back();
  }
}

TEST_F(ExportKeys, ComponentSweepGivesATableOfTheSweptValue) {
  std::string swept = example_text("LCL.MIV");
  swept.replace(swept.find("l 3.2pF"), 7, "l ?pF");
  swept = with_key_line(swept, "fl  ", "1");
  swept = with_key_line(swept, "fu  ", "5");
  swept = with_key_line(swept, "pts ", "5");
  write(dir / "SWEPT.MIV", swept);
  const std::string table = batch({"--analyse", "SWEPT.MIV"});
  EXPECT_TRUE(contains(table, "! Part b swept at fd = 1 GHz; column 1: its value in pF\n"))
      << table;
  EXPECT_FALSE(contains(table, "\n# ")) << "no Touchstone option line";
  // The row of 3 pF is the fixed 3 pF circuit at fd.
  std::string fixed = example_text("LCL.MIV");
  fixed.replace(fixed.find("l 3.2pF"), 7, "l 3pF");
  write(dir / "FIXED.MIV", fixed);
  const std::string at_fd =
      batch({"--analyse", "FIXED.MIV", "--from", "0.5", "--to", "1.5", "--points", "3"});
  auto row_of = [](const std::string& text, const std::string& first) {
    const std::size_t at = text.find("\n" + first + " ");
    return at == std::string::npos ? std::string()
                                   : text.substr(at + first.size() + 1,
                                                 text.find('\n', at + 1) - at - first.size() - 1);
  };
  EXPECT_FALSE(row_of(table, "3").empty()) << table;
  EXPECT_EQ(row_of(table, "3"), row_of(at_fd, "1"));
  // --output-dir names it as a table.
  batch({"--analyse", "SWEPT.MIV", "--output-dir", "out"});
  EXPECT_EQ(file_text(dir / "out" / "SWEPT-sweep.TXT"), table);
  // The PLOT window's key writes the same table under the same name.
  const RunResult r =
      run_mivo({.args = {"SWEPT.MIV"}, .keys = "{F2}{Alt+T}{Enter}", .work_dir = dir});
  EXPECT_TRUE(contains(r.dump, "Sweep table written:")) << r.dump;
  EXPECT_EQ(file_text(dir / "SWEPT-sweep.TXT"), table);
}

TEST_F(ExportKeys, SeveralCircuitsOneOutputEach) {
  write(dir / "BRANCH.MIV", example_text("BRANCH.MIV"));
  write(dir / "lower.miv", example_text("LCL.MIV"));
  write(dir / "BAD.MIV", "not a circuit\r\n");
  const RunResult r = run_mivo({.args = {"--analyse", "LCL.MIV", "BRANCH.MIV", "BAD.MIV",
                                         "lower.miv", "--output-dir", "made/here"},
                                .dump = false,
                                .work_dir = dir});
  EXPECT_EQ(r.status, 1);  // one circuit did not read
  EXPECT_TRUE(contains(r.err, "BAD.MIV")) << r.err;
  EXPECT_EQ(file_text(dir / "made/here/LCL.S2P"), batch({"--analyse", "LCL.MIV"}));
  EXPECT_EQ(file_text(dir / "made/here/BRANCH.S4P"), batch({"--analyse", "BRANCH.MIV"}));
  EXPECT_TRUE(fs::exists(dir / "made/here/lower.s2p"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "made/here"), fs::directory_iterator()), 3);
}

TEST_F(ExportKeys, BatchTargetsThatCannotBeWrittenAreReported) {
  fs::create_directory(dir / "folder.s2p");
  write(dir / "KEEP.S2P", "kept");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--analyse", "LCL.MIV", "--output", "folder.s2p"}, "is a folder"},
      {{"--analyse", "LCL.MIV", "--output", "nowhere/x.s2p"}, "No such file or directory"},
      {{"--analyse", "LCL.MIV", "--output-dir", "KEEP.S2P"}, "cannot make the folder"},
  };
  for (const Case& c : cases) {
    const RunResult r = run_mivo({.args = c.args, .dump = false, .work_dir = dir});
    EXPECT_EQ(r.status, 1) << c.says;
    EXPECT_TRUE(contains(r.err, c.says)) << r.err;
  }
  EXPECT_TRUE(fs::is_directory(dir / "folder.s2p"));
  EXPECT_EQ(file_text(dir / "KEEP.S2P"), "kept");
}

TEST(BatchCommandLine, RefusesCombinationsThatDoNotGoTogether) {
  const std::vector<std::vector<std::string>> refused = {
      {"--analyse", "A.MIV", "B.MIV"},  // several need --output-dir
      {"--analyse", "A.MIV", "--output", "a", "--output-dir", "d"},
      {"--points", "5", "A.MIV"},  // only with --analyse
      {"--analyse", "A.MIV", "--time", "step", "--points", "5"},
      {"--analyse", "A.MIV", "--from"},  // a value is missing
  };
  for (const auto& args : refused) {
    const RunResult r = run_mivo({.args = args, .dump = false});
    EXPECT_EQ(r.status, 2) << args[0] << " " << args[1] << " " << args[2];
    EXPECT_TRUE(contains(r.err, "Try 'mivo --help'")) << r.err;
  }
}

}  // namespace
}  // namespace mivo::test
