// SPDX-License-Identifier: GPL-3.0-or-later
// The fabrication output: the Gerber files' text, the copper read back by an
// independent reader (gerbv), and the preview picture of the same copper.
#include "artwork/gerber_artwork.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "layout_builder.h"

namespace mivo {
namespace {

using test::LayoutBuilder;

// A 50 mm board: port 1 at (0, 10) feeds a node at (10, 10), from which a
// 2 mm line runs 25 mm right and turns down for 20 mm, mitred with m.
// Copper: the feed bar 10 x 2, the lines (25 + 20) x 2 with the corner square
// filling the bend's outer quarter (where the lines overlap in the inner
// one), less the mitre's triangle of legs 4 m mm: 110 - 8 m^2 mm2, spanning
// x 0 .. 36 and y 9 .. 30. The bend's outer corner is (36, 9).
double copper_area(double m) { return 110 - 8 * m * m; }
constexpr double kX1 = 0, kX2 = 36, kY1 = 9, kY2 = 30;

void bend_circuit(LayoutBuilder& b, double m = 0.6) {
  b.board.s = 50;
  b.board.c = 30;
  b.board.m = m;
  b.board.port_line_width = 2;
  b.make_ports();
  PartRecord& t = b.part('t', 25, 2);
  PartRecord& u = b.part('t', 20, 2);
  Net& start = b.node(10, 10);
  Net& corner = b.node(35, 10);
  Net& end = b.node(35, 30);
  b.join(start, 1, kLeft);
  b.line(t, start, corner, kRight);
  b.line(u, corner, end, kDown);
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

TEST(GerberArtwork, CopperFileCarriesItsAttributesRegionsAndCuts) {
  LayoutBuilder b;
  bend_circuit(b);
  const CopperPattern copper = copper_pattern(artwork_shapes(b.layout, b.board), b.board);
  ASSERT_EQ(copper.boxes.size(), 4u);  // feed bar, corner square, two lines
  ASSERT_EQ(copper.mitres.size(), 1u);
  const std::string text = gerber_copper_text(copper, b.board, "BEND.MIV");
  // The attributes in their comment form, which readers without X2 pass over.
  for (const char* line : {"G04 #@! TF.FileFunction,Copper,L1,Top*", "G04 #@! TF.Part,Single*",
                           "%MOMM*%", "%FSLAX46Y46*%", "G04 #@! TF.FilePolarity,Positive*",
                           "%ADD10C,0.800000*%", "%LPD*%", "%LPC*%"}) {
    EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line;
  }
  EXPECT_EQ(count(text, "G36*"), 5);
  EXPECT_EQ(count(text, "G37*"), 5);
  EXPECT_LT(text.find("%LPD*%"), text.find("%LPC*%"));
  EXPECT_TRUE(text.ends_with("M02*\n"));
  // The feed bar in micrometres, y measured up from the board's bottom edge
  // (50 - 9 = 41, 50 - 11 = 39).
  EXPECT_NE(text.find("G36*\nX0Y41000000D02*\nX10000000Y41000000D01*\nX10000000Y39000000D01*\n"
                      "X0Y39000000D01*\nX0Y41000000D01*\nG37*\n"),
            std::string::npos)
      << text;

  const std::string outline = gerber_profile_text(b.board, "BEND.MIV");
  EXPECT_NE(outline.find("G04 #@! TF.FileFunction,Profile,NP*\n"), std::string::npos);
  EXPECT_NE(outline.find("X50000000Y50000000D01*\n"), std::string::npos);
  EXPECT_EQ(count(outline, "D01*"), 4);
}

TEST(GerberArtwork, CommentNeverEndsABlock) {
  LayoutBuilder b;
  bend_circuit(b);
  const std::string text = gerber_copper_text({}, b.board, "A*B%C\n");
  EXPECT_NE(text.find("G04 Mivo artwork: copper of A_B_C_*\n"), std::string::npos);
}

TEST(GerberArtwork, CopperBeyondTheBoardIsClipped) {
  // With c = s the ports sit on the board's top and bottom edges; half of
  // each feed bar would lie off the board.
  LayoutBuilder b;
  b.board.s = 50;
  b.board.c = 50;
  b.board.port_line_width = 2;
  b.make_ports();
  Net& n = b.node(10, 0);
  b.join(n, 1, kLeft);
  const CopperPattern copper = copper_pattern(artwork_shapes(b.layout, b.board), b.board);
  ASSERT_EQ(copper.boxes.size(), 1u);
  EXPECT_DOUBLE_EQ(copper.boxes[0].y1, 0);
  EXPECT_DOUBLE_EQ(copper.boxes[0].y2, 1);
}

struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  bool bright(int x, int y) const {
    return rgb[(static_cast<std::size_t>(y) * width + x) * 3] > 127;
  }
};

Pixels read_png(const std::filesystem::path& path) {
  Pixels p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return p;
  image.format = PNG_FORMAT_RGB;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr) == 0) return {};
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  return p;
}

// The copper's pixel count and the extents of the copper pixels.
struct Measure {
  long pixels = 0;
  int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
};
template <typename IsCopper>
Measure measure(int width, int height, IsCopper is_copper) {
  Measure m;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!is_copper(x, y)) continue;
      ++m.pixels;
      m.x1 = std::min(m.x1, x), m.x2 = std::max(m.x2, x);
      m.y1 = std::min(m.y1, y), m.y2 = std::max(m.y2, y);
    }
  }
  return m;
}

// The pixels along the shapes' edges may go either way; half of them bounds
// what rounding does there, and is well below a missing mitre or square.
long edge_tolerance(const CopperPattern& copper, double ppm) {
  double perimeter = 0;
  for (const BoxMm& b : copper.boxes) perimeter += 2 * (b.x2 - b.x1 + b.y2 - b.y1);
  for (const MitreMm& t : copper.mitres) perimeter += std::hypot(t.lx, t.ly);
  return static_cast<long>(perimeter * ppm / 2) + 4;
}

// Points near the bend and whether they are copper for the mitre fraction:
// just inside the outer corner, inside the outer quarter beyond a short cut,
// and just inside the inner corner.
struct Probe {
  double x, y;
  bool copper;
};
struct BendCase {
  double m;
  std::vector<Probe> probes;
};
const std::vector<BendCase>& bend_cases() {
  static const std::vector<BendCase> cases = {
      {0.6, {{35.9, 9.1, false}, {35.2, 9.8, false}, {34.1, 10.9, true}}},
      {0.3, {{35.9, 9.1, false}, {35.2, 9.8, true}, {34.1, 10.9, true}}},
      {0.0, {{35.9, 9.1, true}, {35.2, 9.8, true}, {34.1, 10.9, true}}},
  };
  return cases;
}

bool have_gerbv() { return std::system("gerbv --version >/dev/null 2>&1") == 0; }

TEST(GerberArtwork, GerbvReadsBackTheCopperAreaAndExtents) {
  if (!have_gerbv()) {
    GTEST_SKIP() << "gerbv is not installed (tools/install-deps.sh installs it); the Gerber "
                    "read-back is not checked";
  }
  const auto folder =
      std::filesystem::temp_directory_path() / ("mivo-gerbv-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // Removed however the test ends.
  const std::unique_ptr<const std::filesystem::path, void (*)(const std::filesystem::path*)>
      cleanup(&folder, [](const std::filesystem::path* f) { std::filesystem::remove_all(*f); });
  for (const BendCase& c : bend_cases()) {
    LayoutBuilder b;
    bend_circuit(b, c.m);
    const CopperPattern copper = copper_pattern(artwork_shapes(b.layout, b.board), b.board);
    const auto gtl = folder / "bend.gtl";
    const auto png = folder / "bend.png";
    {
      std::ofstream out(gtl, std::ios::binary);
      out << gerber_copper_text(copper, b.board, "BEND.MIV");
    }
    // 1270 dpi is 50 pixels a millimetre; the window is the 50 mm board
    // with its lower left corner at the origin.
    const double ppm = 50;
    const std::string inches = std::to_string(50 / 25.4);
    const std::string command = "gerbv -x png -D 1270 -B 0 -O 0x0 -W " + inches + "x" + inches +
                                " -b '#000000' -f '#FFFFFFFF' -o '" + png.string() + "' '" +
                                gtl.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Pixels image = read_png(png);
    ASSERT_GT(image.width, 0) << c.m;
    const Measure m =
        measure(image.width, image.height, [&](int x, int y) { return image.bright(x, y); });
    EXPECT_NEAR(static_cast<double>(m.pixels), copper_area(c.m) * ppm * ppm,
                edge_tolerance(copper, ppm))
        << c.m;
    // Extents: x as it stands, y counted down from the board's top edge.
    const int top = image.height - static_cast<int>(std::lround(50 * ppm));
    EXPECT_NEAR(m.x1, kX1 * ppm, 2) << c.m;
    EXPECT_NEAR(m.x2 + 1, kX2 * ppm, 2) << c.m;
    EXPECT_NEAR(m.y1 - top, kY1 * ppm, 2) << c.m;
    EXPECT_NEAR(m.y2 - top + 1, kY2 * ppm, 2) << c.m;
    for (const Probe& p : c.probes) {
      EXPECT_EQ(image.bright(static_cast<int>(p.x * ppm), top + static_cast<int>(p.y * ppm)),
                p.copper)
          << "m " << c.m << " at (" << p.x << ", " << p.y << ")";
    }
  }
}

TEST(GerberArtwork, PreviewShowsTheSameCopper) {
  const double ppm = 20;
  const int margin = kPreviewMarginPixels;
  for (const BendCase& c : bend_cases()) {
    LayoutBuilder b;
    bend_circuit(b, c.m);
    const CopperPattern copper = copper_pattern(artwork_shapes(b.layout, b.board), b.board);
    const PreviewImage image = render_preview(copper, b.board, ppm);
    ASSERT_EQ(image.width, 1000 + 2 * margin);
    ASSERT_EQ(image.height, image.width);
    auto copper_at = [&](int x, int y) {
      return image.pixels[static_cast<std::size_t>(y) * image.width + x] == kPreviewCopper;
    };
    const Measure m = measure(image.width, image.height, copper_at);
    EXPECT_NEAR(static_cast<double>(m.pixels), copper_area(c.m) * ppm * ppm,
                edge_tolerance(copper, ppm))
        << c.m;
    EXPECT_EQ(m.x1 - margin, 0);
    EXPECT_EQ(m.x2 - margin + 1, 36 * 20);
    EXPECT_EQ(m.y1 - margin, 9 * 20);
    EXPECT_EQ(m.y2 - margin + 1, 30 * 20);
    for (const Probe& p : c.probes) {
      EXPECT_EQ(
          copper_at(margin + static_cast<int>(p.x * ppm), margin + static_cast<int>(p.y * ppm)),
          p.copper)
          << "m " << c.m << " at (" << p.x << ", " << p.y << ")";
    }
  }
  LayoutBuilder b;
  bend_circuit(b);
  const PreviewImage image =
      render_preview(copper_pattern(artwork_shapes(b.layout, b.board), b.board), b.board, ppm);
  // The board around the copper, the margin around the board.
  EXPECT_EQ(image.pixels[static_cast<std::size_t>(margin + 999) * image.width + margin + 999],
            kPreviewBoard);
  EXPECT_EQ(image.pixels[0], kPreviewMargin);

  const auto path = std::filesystem::temp_directory_path() /
                    ("mivo-preview-" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(write_png(path.string(), image));
  const Pixels back = read_png(path);
  std::filesystem::remove(path);
  ASSERT_EQ(back.width, image.width);
  const std::size_t at = (static_cast<std::size_t>(margin + 200) * back.width + margin + 100) * 3;
  EXPECT_EQ((back.rgb[at] << 16) | (back.rgb[at + 1] << 8) | back.rgb[at + 2],
            static_cast<int>(kPreviewCopper));  // on the first line
}

// A picture that cannot be written whole (here: past the process's file
// size limit, as on a full disc) leaves the old file of its name as it was
// and nothing else behind.
TEST(GerberArtwork, PreviewThatCannotBeWrittenKeepsTheOldFile) {
  LayoutBuilder b;
  bend_circuit(b);
  const PreviewImage image =
      render_preview(copper_pattern(artwork_shapes(b.layout, b.board), b.board), b.board, 20);
  const auto folder =
      std::filesystem::temp_directory_path() / ("mivo-preview-limit-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto path = folder / "board.png";
  std::ofstream(path, std::ios::binary) << "old picture";

  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 64;
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = write_png(path.string(), image);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(written);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old picture");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mivo
