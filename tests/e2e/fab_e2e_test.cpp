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
  const std::regex move("PUPA(-?\\d+),(-?\\d+);PD(?:;\\r\\nER(-?\\d+),(-?\\d+)|PA(-?\\d+),(-?\\d+))");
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

}  // namespace
}  // namespace mivo::test
