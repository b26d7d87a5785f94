// SPDX-License-Identifier: GPL-3.0-or-later
// The fabrication set: pads and vias where the layout puts parts and grounded
// nodes, every file read by gerbv without a word, the copper area and the
// drill holes read back, and the warnings a board house user must hear.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>

#include "artwork/gerber_artwork.h"
#include "artwork/kicad_board.h"
#include "board/board_params.h"
#include "layout_builder.h"

namespace mivo {
namespace {

using test::LayoutBuilder;

// A 50 mm board, ports 1 and 2 at y = 10. Port 1 feeds node A (10, 10);
// lumped part a (2 mm gap) runs right to B (12, 10); line c (20 x 2) to
// C (32, 10), which port 2 feeds; from C the grounded stub d (10 x 1) runs
// down to D (32, 20); lumped part b (2.5 mm gap) runs down from B to the
// grounded node E (12, 12.5).
void two_parts_and_a_stub(LayoutBuilder& b, double gap_a = 2, double gap_b = 2.5) {
  b.board.s = 50;
  b.board.c = 30;
  b.board.port_line_width = 2;
  b.make_ports();
  PartRecord& a = b.part('l', gap_a, 0);
  a.text = "a l 10nH";
  PartRecord& lb = b.part('l', gap_b, 0);
  lb.text = "b l 2pF";
  PartRecord& c = b.part('t', 20, 2);
  c.text = "c t 50O 90D";
  PartRecord& d = b.part('t', 10, 1);
  d.text = "d t 80O 45D";
  Net& na = b.node(10, 10);
  Net& nb = b.node(12, 10);
  Net& nc = b.node(32, 10);
  Net& nd = b.node(32, 20);
  Net& ne = b.node(12, 12.5);
  nd.grounded = true;
  ne.grounded = true;
  b.join(na, 1, kLeft);
  b.line(a, na, nb, kRight);
  b.line(c, nb, nc, kRight);
  b.join(nc, 2, kRight);
  b.line(d, nc, nd, kDown);
  b.line(lb, nb, ne, kDown);
}

// Counted once, in mm2: feed 1 (10 x 2) 20; pads of a at A and B, each
// 0.8 long and as wide as the 2 mm lines there, 1.6 + 1.6; line c 40; feed 2
// (18 x 2) 36; stub d 10 less the 1 mm2 it shares with c and feed 2, 9; b's
// pad at B (2 x 0.8) only its 0.2 x 0.8 strip beyond c and a's pad, 0.16;
// b's pad at E (0.9 x 0.8, no wider line there) 0.72; the two via pads
// (0.8 mm) each half inside the copper they end, pi 0.4^2.
const double kCopperArea = 20 + 1.6 + 1.6 + 40 + 36 + 9 + 0.16 + 0.72 + std::numbers::pi * 0.16;

bool have_gerbv() { return std::system("gerbv --version >/dev/null 2>&1") == 0; }

// Everything the command printed, standard error included.
std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return "(popen failed)";
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = ::pclose(pipe);
  if (status != 0) out += "(status " + std::to_string(status) + ")";
  return out;
}

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FabSet : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("mivo-fab-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  FabricationFiles write_set(const LayoutBuilder& b) {
    FabricationFiles files = fabrication_files((folder / "fab").string(), true);
    std::string failed;
    EXPECT_TRUE(write_fabrication_files(b.board, b.layout, files, true, "FAB.MIV", failed,
                                        b.board.footprint))
        << failed;
    return files;
  }

  std::filesystem::path folder;
};

TEST_F(FabSet, PadsSitAtTheTerminalsAndViasAtGroundedNodes) {
  LayoutBuilder b;
  two_parts_and_a_stub(b);
  const Mounting m = mounting(b.layout, b.board, Footprint::f0603);
  struct Case {
    BoxMm box;
  };
  // From each terminal's node into its part; as wide as the widest line at
  // the node, at least the footprint's 0.9 mm.
  const Case want[] = {
      {{10, 9, 10.8, 11}}, {{11.2, 9, 12, 11}}, {{11, 10, 13, 10.8}}, {{11.55, 11.7, 12.45, 12.5}}};
  ASSERT_EQ(m.pads.size(), std::size(want));
  for (std::size_t i = 0; i < m.pads.size(); ++i) {
    EXPECT_NEAR(m.pads[i].box.x1, want[i].box.x1, 1e-9) << i;
    EXPECT_NEAR(m.pads[i].box.y1, want[i].box.y1, 1e-9) << i;
    EXPECT_NEAR(m.pads[i].box.x2, want[i].box.x2, 1e-9) << i;
    EXPECT_NEAR(m.pads[i].box.y2, want[i].box.y2, 1e-9) << i;
  }
  ASSERT_EQ(m.vias.size(), 2u);
  EXPECT_DOUBLE_EQ(m.vias[0].x, 32);
  EXPECT_DOUBLE_EQ(m.vias[0].y, 20);
  EXPECT_DOUBLE_EQ(m.vias[0].drill, 0.4);
  EXPECT_DOUBLE_EQ(m.vias[0].pad, 0.8);
  EXPECT_EQ(m.misfits, "");
}

TEST_F(FabSet, GerbvReadsEveryFileWithoutAWord) {
  if (!have_gerbv()) GTEST_SKIP() << "gerbv is not installed (tools/install-deps.sh installs it)";
  LayoutBuilder b;
  two_parts_and_a_stub(b);
  const FabricationFiles files = write_set(b);
  for (const std::string& path :
       {files.copper, files.ground, files.mask, files.silk, files.outline, files.drill}) {
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const std::string said =
        output_of("gerbv -x png -o '" + (folder / "x.png").string() + "' '" + path + "'");
    EXPECT_EQ(said, "") << path;
  }
  // The job file names the six others by their file names.
  const std::string job = read_all(files.job);
  for (const char* name : {"fab.gtl", "fab.gbl", "fab.gts", "fab.gto", "fab.gko", "fab.drl"}) {
    EXPECT_NE(job.find(std::string("\"Path\": \"") + name + "\""), std::string::npos) << name;
  }
  EXPECT_EQ(output_of("python3 -m json.tool '" + files.job + "' >/dev/null"), "") << job;
}

TEST_F(FabSet, CopperAreaCountsLinesFeedsPadsAndViaPadsOnce) {
  if (!have_gerbv()) GTEST_SKIP() << "gerbv is not installed (tools/install-deps.sh installs it)";
  LayoutBuilder b;
  two_parts_and_a_stub(b);
  const FabricationFiles files = write_set(b);
  // 1270 dpi is 50 pixels a millimetre over the 50 mm board.
  const double ppm = 50;
  const std::string inches = std::to_string(50 / 25.4);
  const auto png = folder / "top.png";
  ASSERT_EQ(
      output_of("gerbv -x png -D 1270 -B 0 -O 0x0 -W " + inches + "x" + inches +
                " -b '#000000' -f '#FFFFFFFF' -o '" + png.string() + "' '" + files.copper + "'"),
      "");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, png.c_str()), 0);
  image.format = PNG_FORMAT_GRAY;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0);
  long copper = 0;
  for (const std::uint8_t p : pixels) copper += p > 127 ? 1 : 0;
  // Rounding at the edges (gerbv's drawing measured 0.018 mm2 short): within
  // 0.05 mm2, a third of the smallest piece of pad, b's 0.16 mm2 strip.
  EXPECT_NEAR(static_cast<double>(copper), kCopperArea * ppm * ppm, 0.05 * ppm * ppm);
}

TEST_F(FabSet, DrillFileHasOneHolePerGroundedNodeAtItsVia) {
  LayoutBuilder b;
  two_parts_and_a_stub(b);
  const FabricationFiles files = write_set(b);
  const std::string drill = read_all(files.drill);
  EXPECT_NE(drill.find("T1C0.400\n"), std::string::npos) << drill;
  const std::regex hole("X(-?[0-9.]+)Y(-?[0-9.]+)");
  std::vector<std::pair<double, double>> holes;
  std::istringstream lines(drill);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, hole)) holes.emplace_back(std::stod(m[1]), std::stod(m[2]));
  }
  // D (32, 20) and E (12, 12.5), y measured up from the bottom edge.
  ASSERT_EQ(holes.size(), 2u) << drill;
  EXPECT_DOUBLE_EQ(holes[0].first, 32);
  EXPECT_DOUBLE_EQ(holes[0].second, 30);
  EXPECT_DOUBLE_EQ(holes[1].first, 12);
  EXPECT_DOUBLE_EQ(holes[1].second, 37.5);
}

// The board's fp, vd and vp make the set: 1206 pads are 1.6 mm long (half the
// 3.2 mm body) and 2 mm wide at A (the line there is wider than the chip's
// 1.7); the via's hole is the drill in the tool table, its pad the circle
// flashed on both copper layers.
TEST_F(FabSet, PadsAndViasFollowTheBoardsSettings) {
  LayoutBuilder b;
  two_parts_and_a_stub(b);
  b.board.footprint = Footprint::f1206;
  b.board.via_drill = 0.3;
  b.board.via_pad = 0.7;
  const FabricationFiles files = write_set(b);
  const std::string copper = read_all(files.copper);
  EXPECT_NE(copper.find("%ADD11R,1.600000X2.000000*%"), std::string::npos) << copper;
  EXPECT_EQ(copper.find("X0.800000"), std::string::npos);  // no 0603 pad is left
  EXPECT_NE(copper.find("%ADD10C,0.700000*%"), std::string::npos);
  EXPECT_NE(read_all(files.ground).find("%ADD10C,0.700000*%"), std::string::npos);
  const std::string drill = read_all(files.drill);
  EXPECT_NE(drill.find("T1C0.300\n"), std::string::npos) << drill;
  const Mounting m = mounting(b.layout, b.board, b.board.footprint);
  ASSERT_EQ(m.vias.size(), 2u);
  EXPECT_DOUBLE_EQ(m.vias[1].drill, 0.3);
  EXPECT_DOUBLE_EQ(m.vias[1].pad, 0.7);
  // a's 2 mm and b's 2.5 mm gaps are shorter than a 1206 body.
  EXPECT_EQ(m.misfits, "ab");
}

TEST_F(FabSet, MaskOpensOverPadsAndFeedEndsAndSilkNamesPartsAndPorts) {
  LayoutBuilder b;
  two_parts_and_a_stub(b);
  const FabricationFiles files = write_set(b);
  const std::string mask = read_all(files.mask);
  int flashes = 0, regions = 0;
  for (std::size_t at = 0; (at = mask.find("D03*", at)) != std::string::npos; ++at) ++flashes;
  for (std::size_t at = 0; (at = mask.find("G36*", at)) != std::string::npos; ++at) ++regions;
  EXPECT_EQ(flashes, 4);  // the four pads
  EXPECT_EQ(regions, 2);  // the two joined ports' feed ends
  // Letters A B C D (2, 2, 1, 1 strokes) and port numbers 1 and 2 (2, 1).
  const std::string silk = read_all(files.silk);
  int strokes = 0;
  for (std::size_t at = 0; (at = silk.find("D02*", at)) != std::string::npos; ++at) ++strokes;
  EXPECT_EQ(strokes, 9) << silk;
}

TEST(FabWarnings, SchematicPartsAndGapsThatDoNotFitTheFootprint) {
  struct Case {
    const char* what;
    double gap_a, gap_b;
    Footprint footprint;
    const char* text_b;  // part b's line
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"both fit 0603 (1.6 to 3.2 mm)", 2, 2.5, Footprint::f0603, "b l 2pF", {}},
      {"shorter than the body",
       1.5,
       2.5,
       Footprint::f0603,
       "b l 2pF",
       {"parts a: the gap does not fit 0603 (1.6 to 3.2 mm)"}},
      {"longer than twice the body",
       2,
       3.3,
       Footprint::f0603,
       "b l 2pF",
       {"parts b: the gap does not fit 0603 (1.6 to 3.2 mm)"}},
      {"0402 takes exactly twice its 1 mm",
       2,
       2.5,
       Footprint::f0402,
       "b l 2pF",
       {"parts b: the gap does not fit 0402 (1.0 to 2.0 mm)"}},
      {"1206 needs 3.2 mm",
       2,
       2.5,
       Footprint::f1206,
       "b l 2pF",
       {"parts ab: the gap does not fit 1206 (3.2 to 6.4 mm)"}},
      {"Manhattan part",
       2,
       2.5,
       Footprint::f0603,
       "b l 2pF M",
       {"parts b are drawn at schematic (Manhattan) size, not as built"}},
  };
  for (const Case& c : cases) {
    LayoutBuilder b;
    two_parts_and_a_stub(b, c.gap_a, c.gap_b);
    b.parts[1].text = c.text_b;
    EXPECT_EQ(fabrication_warnings(b.layout, b.board, c.footprint), c.warnings) << c.what;
  }
  // The fixture's grounded nodes have vias. 0.4 mm plates through 8 x 0.4 =
  // 3.2 mm; a 3.2 mm board with its two 35 um copper layers is thicker.
  struct Thickness {
    double h, drill;
    std::vector<std::string> warnings;
  };
  const Thickness boards[] = {
      {1.6, 0.4, {}},
      {3.13, 0.4, {}},  // 3.2 mm in all
      {3.2, 0.4, {"the 0.4 mm via drill is less than 1/8 of the 3.27 mm board: set vd"}},
      {1.6, 0.2, {"the 0.2 mm via drill is less than 1/8 of the 1.67 mm board: set vd"}},
  };
  for (const Thickness& t : boards) {
    LayoutBuilder b;
    two_parts_and_a_stub(b);
    b.board.h = t.h;
    b.board.mt = 0.035;
    b.board.via_drill = t.drill;
    EXPECT_EQ(fabrication_warnings(b.layout, b.board, Footprint::f0603), t.warnings) << t.h;
  }
}

// KiCad's own Python module (Debian's kicad package) loads the board and
// runs its design-rule check; prints "footprints F nets N violations V
// unconnected U".
constexpr const char* kKicadCheck = R"(
import os, re, sys, pcbnew
board = pcbnew.LoadBoard(sys.argv[1])
report = sys.argv[1] + ".rpt"
pcbnew.WriteDRCReport(board, report, pcbnew.EDA_UNITS_MILLIMETRES, True)
text = open(report).read()
os.remove(report)
found = dict((m.group(2), m.group(1)) for m in re.finditer(r"\*\* Found (\d+) (.*) \*\*", text))
print("footprints", len(board.GetFootprints()), "nets", board.GetNetCount() - 1,
      "violations", found.get("DRC violations"), "unconnected", found.get("unconnected pads"))
)";

bool have_pcbnew() {
  return std::system("/usr/bin/python3 -c 'import pcbnew' >/dev/null 2>&1") == 0;
}

TEST_F(FabSet, KicadBoardLoadsAndPassesItsDesignRuleCheck) {
  if (!have_pcbnew()) GTEST_SKIP() << "KiCad's pcbnew module is not installed (package kicad)";
  LayoutBuilder b;
  two_parts_and_a_stub(b);
  // A's node with port 1 is PORT1; the stub grounds B, C, D, and E is
  // grounded: GND.
  EXPECT_EQ(kicad_net_names(b.layout), (std::vector<std::string>{"PORT1", "GND"}));
  const auto board = folder / "fab.kicad_pcb";
  const auto script = folder / "check.py";
  std::ofstream(board) << kicad_board_text(b.layout, b.board, Footprint::f0603, "FAB.MIV");
  std::ofstream(script) << kKicadCheck;
  // Parts a and b and the two ports' connectors.
  EXPECT_EQ(output_of("/usr/bin/python3 '" + script.string() + "' '" + board.string() + "'"),
            "footprints 4 nets 2 violations 0 unconnected 0\n");
}

// KiCad loads the project beside the board with it, and its check then
// applies the project's rules. Port 1 feeds A (10, 10); the chip a on a
// 1.75 mm gap runs right to B (11.75, 10); line c (20 x 2) to the grounded
// C (31.75, 10), which port 2 feeds. a's 0603 pads, 0.8 mm from each node,
// are 0.15 mm apart, and the via has a 0.25 mm drill in a 0.6 mm pad:
// KiCad's own defaults (0.2 mm clearance, 0.3 mm least hole) refuse both,
// the rules of the project pass them.
TEST_F(FabSet, KicadProjectHoldsTheRulesTheBoardMeets) {
  LayoutBuilder b;
  b.board.s = 50;
  b.board.c = 30;
  b.board.port_line_width = 2;
  b.board.via_drill = 0.25;
  b.board.via_pad = 0.6;
  b.make_ports();
  PartRecord& a = b.part('l', 1.75, 0);
  a.text = "a l 10nH";
  PartRecord& c = b.part('t', 20, 2);
  c.text = "c t 50O 90D";
  Net& na = b.node(10, 10);
  Net& nb = b.node(11.75, 10);
  Net& nc = b.node(31.75, 10);
  nc.grounded = true;
  b.join(na, 1, kLeft);
  b.line(a, na, nb, kRight);
  b.line(c, nb, nc, kRight);
  b.join(nc, 2, kRight);
  const KicadRules rules = kicad_rules(b.layout, b.board, Footprint::f0603);
  EXPECT_NEAR(rules.clearance, 0.15, 1e-12);
  EXPECT_NEAR(rules.track_width, 0.2, 1e-12);  // KiCad's: every strip is wider
  EXPECT_NEAR(rules.via_drill, 0.25, 1e-12);
  EXPECT_NEAR(rules.via_diameter, 0.6, 1e-12);
  EXPECT_NEAR(rules.via_annular_width, 0.175, 1e-12);
  EXPECT_NEAR(rules.route_width, 2, 1e-12);  // the port lines' width
  if (!have_pcbnew()) GTEST_SKIP() << "KiCad's pcbnew module is not installed (package kicad)";
  const auto board = folder / "fab.kicad_pcb";
  const auto project = folder / "fab.kicad_pro";
  const auto script = folder / "check.py";
  std::ofstream(board) << kicad_board_text(b.layout, b.board, Footprint::f0603, "FAB.MIV");
  std::ofstream(script) << kKicadCheck << R"(
d = board.GetDesignSettings()
print("rules", pcbnew.ToMM(d.m_MinClearance), pcbnew.ToMM(d.m_MinThroughDrill),
      pcbnew.ToMM(d.GetNetClasses().GetDefault().GetClearance()))
)";
  const std::string check = "/usr/bin/python3 '" + script.string() + "' '" + board.string() + "'";
  const std::string without = output_of(check);
  EXPECT_TRUE(without.starts_with("footprints 3 nets 2 violations ")) << without;
  EXPECT_EQ(without.find("violations 0 "), std::string::npos) << without;
  std::ofstream(project) << kicad_project_text(rules, b.board, "fab.kicad_pro");
  // Part a and the two ports' connectors.
  EXPECT_EQ(output_of(check),
            "footprints 3 nets 2 violations 0 unconnected 0\nrules 0.15 0.25 0.15\n");
}

TEST(FabFootprint, CodesAndSizes) {
  Footprint f = Footprint::f0402;
  for (const char* code : {"0402", "0603", "0805", "1206"}) {
    ASSERT_TRUE(parse_footprint(code, f)) << code;
    EXPECT_STREQ(footprint_size(f).name, code);
    // A chip on a gap of one to two body lengths touches both pads.
    EXPECT_DOUBLE_EQ(footprint_size(f).pad_length, footprint_size(f).body_length / 2) << code;
  }
  for (const char* bad : {"", "603", "0603 ", "2512"}) EXPECT_FALSE(parse_footprint(bad, f)) << bad;
}

}  // namespace
}  // namespace mivo
