// SPDX-License-Identifier: GPL-3.0-or-later
// The fabrication outputs read back by the tools a user checks them with:
// the HP-GL plot drawn by hp2xx at true size, the Gerber set read by gerbv.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "harness.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;

std::string read_example(const std::string& name) {
  return file_text(fs::path(MIVO_SOURCE_DIR) / "examples" / name);
}

// The example with one of its board lines ("o  ", "p  ") replaced.
std::string with_line(std::string text, const std::string& start, const std::string& line) {
  const std::size_t at = text.find("\r\n" + start);
  if (at == std::string::npos) return text;
  const std::size_t end = text.find("\r\n", at + 2);
  text.replace(at + 2, end - at - 2, line);
  return text;
}

// Standard output and error of a shell command, with its status.
struct Shell {
  int status = -1;
  std::string output;
};
Shell shell(const std::string& command) {
  Shell result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  result.status = ::pclose(pipe);
  return result;
}

bool have(const std::string& tool) {
  return shell("command -v " + tool + " >/dev/null").status == 0;
}

class FabE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_dir(std::string("fab-") +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// The extents of the pen-down strokes of an HP-GL file of PA and ER moves, in
// plotter units.
struct Extents {
  long x1 = LONG_MAX, y1 = LONG_MAX, x2 = LONG_MIN, y2 = LONG_MIN;
  void add(long x, long y) {
    x1 = std::min(x1, x);
    y1 = std::min(y1, y);
    x2 = std::max(x2, x);
    y2 = std::max(y2, y);
  }
};
Extents stroke_extents(const std::string& text) {
  Extents e;
  const std::regex move(
      "PUPA(-?\\d+),(-?\\d+);PD(?:;\\r\\nER(-?\\d+),(-?\\d+)|PA(-?\\d+),(-?\\d+))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), move); it != std::sregex_iterator();
       ++it) {
    const long x = std::stol((*it)[1]), y = std::stol((*it)[2]);
    e.add(x, y);
    if ((*it)[3].matched) {
      e.add(x + std::stol((*it)[3]), y + std::stol((*it)[4]));
    } else {
      e.add(std::stol((*it)[5]), std::stol((*it)[6]));
    }
  }
  return e;
}

TEST_F(FabE2e, Hp2xxDrawsTheHpglPlotAtTheBoardsSize) {
  if (!have("hp2xx")) GTEST_SKIP() << "hp2xx is not installed (tools/install-deps.sh installs it)";
  // ARTWORK's feed lines cross its 100 mm board: the drawing is p 100 mm
  // along the plotter's Y axis; its other side is the strokes' own extent at
  // 0.025 mm a plotter unit. The EPS bounding box is in points of 25.4/72 mm.
  for (const char* p : {"1.000", "2.000"}) {
    std::string text = with_line(read_example("ARTWORK.MIV"), "o  ", "o      2");
    text = with_line(text, "p  ", std::string("p     ") + p);
    std::ofstream(dir / "ART.MIV", std::ios::binary) << text;
    const RunResult r =
        run_mivo({.args = {"ART.MIV"}, .keys = "{F2}{Ctrl+A}plot{Enter}b{Enter}", .work_dir = dir});
    ASSERT_TRUE(contains(r.dump, "written to file")) << r.dump;
    const std::string plot = file_text(dir / "plot.hpg");
    const Extents e = stroke_extents(plot);
    ASSERT_LT(e.x1, e.x2) << plot;
    const Shell drawn = shell("cd " + dir.string() + " && hp2xx -t -m eps -f plot.eps plot.hpg");
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    const std::regex box("%%BoundingBox: (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)");
    const std::string eps = file_text(dir / "plot.eps");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(eps, m, box)) << eps.substr(0, 400);
    const double mm_per_point = 25.4 / 72;
    const double width = (std::stod(m[3]) - std::stod(m[1])) * mm_per_point;
    const double height = (std::stod(m[4]) - std::stod(m[2])) * mm_per_point;
    // hp2xx's X is the plotter's X; a point of rounding and the pen's width.
    EXPECT_NEAR(width, (e.x2 - e.x1) * 0.025, 1.0) << p;
    EXPECT_NEAR(height, (e.y2 - e.y1) * 0.025, 1.0) << p;
    EXPECT_NEAR(height, std::stod(p) * 100, 1.0) << p;
    fs::remove(dir / "plot.hpg");
    fs::remove(dir / "plot.eps");
  }
}

TEST_F(FabE2e, GerberSetOfEveryExampleIsReadByGerbvWithoutAWord) {
  if (!have("gerbv")) GTEST_SKIP() << "gerbv is not installed (tools/install-deps.sh installs it)";
  const char* const kinds[] = {".GTL", ".GBL", ".GTS", ".GTO", ".GKO", ".DRL", ".GBRJOB"};
  int examples = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(MIVO_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() != ".MIV") continue;
    ++examples;
    const std::string stem = entry.path().stem().string();
    const RunResult r = run_mivo(
        {.args = {"--gerber", entry.path().string(), "--output-dir", (dir / "set").string()},
         .dump = false,
         .work_dir = dir});
    ASSERT_EQ(r.status, 0) << stem << ": " << r.err;
    std::string layers;
    for (const char* kind : kinds) {
      const fs::path path = dir / "set" / (stem + kind);
      EXPECT_TRUE(contains(r.out, path.string() + "\n")) << stem << kind << "\n" << r.out;
      EXPECT_TRUE(fs::exists(path)) << path;
      if (std::string(kind) != ".GBRJOB") layers += " '" + path.string() + "'";
    }
    // All six layers at once, as a user looks at them.
    const Shell read = shell("gerbv -x png -o '" + (dir / "set.png").string() + "'" + layers);
    EXPECT_EQ(read.status, 0) << stem;
    EXPECT_EQ(read.output, "") << stem;
    const Shell job = shell("python3 -m json.tool '" + (dir / "set" / (stem + ".GBRJOB")).string() +
                            "' >/dev/null");
    EXPECT_EQ(job.output, "") << stem;
  }
  EXPECT_GT(examples, 0);  // the folder was found and read
}

TEST_F(FabE2e, PartsAFabCannotBuildAsDrawnAreNamedAndTheSetIsWritten) {
  // BRANCH's two branch lines are marked M on its microstrip board.
  const fs::path branch = fs::path(MIVO_SOURCE_DIR) / "examples" / "BRANCH.MIV";
  const RunResult cli =
      run_mivo({.args = {"--gerber", branch.string(), "--output-dir", dir.string()},
                .dump = false,
                .work_dir = dir});
  EXPECT_EQ(cli.status, 0) << cli.err;
  EXPECT_TRUE(contains(cli.err, "warning: parts ab are drawn at schematic (Manhattan) size"))
      << cli.err;
  EXPECT_TRUE(fs::exists(dir / "BRANCH.GTL"));

  std::ofstream(dir / "BRANCH.MIV", std::ios::binary) << read_example("BRANCH.MIV");
  const RunResult key =
      run_mivo({.args = {"BRANCH.MIV"}, .keys = "{F2}{Ctrl+G}board{Enter}", .work_dir = dir});
  EXPECT_TRUE(contains(key.dump, "Gerber set written")) << key.dump;
  EXPECT_TRUE(contains(key.dump, "Schematic size: ab")) << key.dump;
  EXPECT_TRUE(fs::exists(dir / "board.gtl"));
  EXPECT_TRUE(fs::exists(dir / "board.drl"));

  // A footprint the set does not know is refused before anything is written.
  const RunResult bad = run_mivo({.args = {"--gerber", branch.string(), "--output-dir",
                                           (dir / "none").string(), "--footprint", "2512"},
                                  .dump = false,
                                  .work_dir = dir});
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(contains(bad.err, "--footprint takes 0402, 0603, 0805 or 1206, not 2512")) << bad.err;
  EXPECT_FALSE(fs::exists(dir / "none"));
}

TEST_F(FabE2e, FootprintSetsThePadsOfTheChipParts) {
  // LCLPF's lumped parts sit on 2.84 mm lines: the pads are that wide
  // and half the chip's body long, 0.8 mm for 0603 (the default), 1.6 for
  // 1206; the pad beside no line is the chip's own width, 0.9 or 1.7 mm.
  const fs::path lclpf = fs::path(MIVO_SOURCE_DIR) / "examples" / "LCLPF.MIV";
  struct Case {
    std::vector<std::string> option;
    const char* pad;
  };
  const Case cases[] = {{{}, "%ADD12R,0.900000X0.800000*%"},
                        {{"--footprint", "1206"}, "%ADD12R,1.700000X1.600000*%"},
                        {{"--footprint=0805"}, "%ADD12R,1.300000X1.000000*%"}};
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--gerber", lclpf.string(), "--output-dir", dir.string()};
    args.insert(args.end(), c.option.begin(), c.option.end());
    const RunResult r = run_mivo({.args = args, .dump = false, .work_dir = dir});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(file_text(dir / "LCLPF.GTL"), c.pad)) << c.pad;
  }
  // The board's fp line chooses the footprint; --footprint overrides it for
  // the run. The file has no via lines: the drill stays 0.4 mm.
  std::string text = read_example("LCLPF.MIV");
  const std::size_t after_m = text.find("\r\n", text.find("\r\nm ") + 2) + 2;
  text.insert(after_m, "fp  0805\r\n");
  std::ofstream(dir / "FP.MIV", std::ios::binary) << text;
  const Case by_board[] = {{{}, "%ADD12R,1.300000X1.000000*%"},
                           {{"--footprint", "1206"}, "%ADD12R,1.700000X1.600000*%"}};
  for (const Case& c : by_board) {
    std::vector<std::string> args = {"--gerber", (dir / "FP.MIV").string(), "--output-dir",
                                     dir.string()};
    args.insert(args.end(), c.option.begin(), c.option.end());
    const RunResult r = run_mivo({.args = args, .dump = false, .work_dir = dir});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(file_text(dir / "FP.GTL"), c.pad)) << c.pad;
    EXPECT_TRUE(contains(file_text(dir / "FP.DRL"), "T1C0.400\n"));
  }
  // Ctrl+G takes the board's fp too.
  const RunResult key =
      run_mivo({.args = {"FP.MIV"}, .keys = "{F2}{Ctrl+G}win{Enter}", .work_dir = dir});
  EXPECT_TRUE(contains(file_text(dir / "win.gtl"), by_board[0].pad)) << key.dump;
  // A 0.15 mm drill does not plate through LCLPF's 1.67 mm board (8:1 at most): the set is
  // written and the drill named beside LCLPF's short gaps.
  text.insert(text.find("fp  0805\r\n") + 10, "vd 0.15 mm\r\n");
  std::ofstream(dir / "VD.MIV", std::ios::binary) << text;
  const RunResult thin =
      run_mivo({.args = {"VD.MIV"}, .keys = "{F2}{Ctrl+G}vd{Enter}", .work_dir = dir});
  EXPECT_TRUE(contains(thin.dump, "Via drill < h/8")) << thin.dump;
  EXPECT_TRUE(contains(file_text(dir / "vd.drl"), "T1C0.150\n"));
  const RunResult cli =
      run_mivo({.args = {"--gerber", (dir / "VD.MIV").string()}, .dump = false, .work_dir = dir});
  EXPECT_TRUE(contains(cli.err, "the 0.15 mm via drill is less than 1/8 of the 1.67 mm board"))
      << cli.err;
}

TEST_F(FabE2e, KicadBoardOfEveryExamplePassesKicadsDesignRuleCheck) {
  if (shell("/usr/bin/python3 -c 'import pcbnew'").status != 0) {
    GTEST_SKIP() << "KiCad's pcbnew module is not installed (tools/install-deps.sh installs kicad)";
  }
  std::ofstream(dir / "check.py") << R"(
import os, re, sys, pcbnew
board = pcbnew.LoadBoard(sys.argv[1])
report = sys.argv[1] + ".rpt"
pcbnew.WriteDRCReport(board, report, pcbnew.EDA_UNITS_MILLIMETRES, True)
text = open(report).read()
os.remove(report)
found = dict((m.group(2), m.group(1)) for m in re.finditer(r"\*\* Found (\d+) (.*) \*\*", text))
print(len(board.GetFootprints()), board.GetNetCount() - 1, found.get("DRC violations"),
      found.get("unconnected pads"))
# The rules came from the project beside the board.
print(pcbnew.ToMM(board.GetDesignSettings().m_MinThroughDrill))
)";
  for (const auto& entry : fs::directory_iterator(fs::path(MIVO_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() != ".MIV") continue;
    const std::string stem = entry.path().stem().string();
    const RunResult r =
        run_mivo({.args = {"--kicad", entry.path().string(), "--output-dir", dir.string()},
                  .dump = false,
                  .work_dir = dir});
    ASSERT_EQ(r.status, 0) << stem << ": " << r.err;
    const fs::path board = dir / (stem + ".kicad_pcb");
    EXPECT_TRUE(contains(r.out, board.string() + "\n" + (dir / (stem + ".kicad_pro")).string()))
        << r.out;
    // What KiCad loaded is what the file holds: its footprints and nets.
    const std::string text = file_text(board);
    int footprints = 0, nets = 0;
    for (std::size_t at = 0; (at = text.find("\n  (footprint ", at)) != std::string::npos; ++at)
      ++footprints;
    for (std::size_t at = 0; (at = text.find("\n  (net ", at)) != std::string::npos; ++at) ++nets;
    const Shell checked =
        shell("/usr/bin/python3 '" + (dir / "check.py").string() + "' '" + board.string() + "'");
    // Every example's board has the default via, 0.4 mm drilled; KiCad's own
    // least hole would be 0.3.
    EXPECT_EQ(checked.output,
              std::to_string(footprints) + " " + std::to_string(nets - 1) + " 0 0\n0.4\n")
        << stem;
  }
  // Ctrl+K in the PLOT window writes the same board.
  std::ofstream(dir / "LCLPF.MIV", std::ios::binary) << read_example("LCLPF.MIV");
  const std::string cli = file_text(dir / "LCLPF.kicad_pcb");
  fs::remove(dir / "LCLPF.kicad_pcb");
  const RunResult key =
      run_mivo({.args = {"LCLPF.MIV"}, .keys = "{F2}{Ctrl+K}board{Enter}", .work_dir = dir});
  // Written all the same, with the lumped parts whose gaps a 0603 chip does
  // not bridge named as Ctrl+G names them.
  EXPECT_TRUE(contains(key.dump, "KiCad board written")) << key.dump;
  EXPECT_TRUE(contains(key.dump, "Gap not 0603: ab")) << key.dump;
  EXPECT_EQ(file_text(dir / "board.kicad_pcb"), cli);
  EXPECT_TRUE(contains(file_text(dir / "board.kicad_pro"), "\"filename\": \"board.kicad_pro\""));
}

}  // namespace
}  // namespace mivo::test
