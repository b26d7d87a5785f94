// SPDX-License-Identifier: GPL-3.0-or-later
// Artwork end to end: the real program prints the example circuit to the
// destination of MIVO_PRINTER, writes the HP-GL file, the Gerber files and
// the preview from the PLOT window, and the same from the command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "harness.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;

const std::string kEsc(1, '\x1B');

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The example circuit with its artwork format o and reduction ratio p.
std::string example(int o, const std::string& p) {
  std::string text = read_all(fs::path(MIVO_SOURCE_DIR) / "examples" / "ARTWORK.MIV");
  auto replace_line = [&text](const std::string& start, const std::string& line) {
    const std::size_t at = text.find("\r\n" + start);
    ASSERT_NE(at, std::string::npos) << start;
    const std::size_t end = text.find("\r\n", at + 2);
    text.replace(at + 2, end - at - 2, line);
  };
  replace_line("o  ", "o      " + std::to_string(o) + "   {artwork output}");
  replace_line("p  ", "p     " + p + "       {photographic reduction ratio}");
  return text;
}

// Sets MIVO_PRINTER for the runs of one test and puts back what was there.
class PrinterSetting {
 public:
  explicit PrinterSetting(const std::optional<std::string>& value) {
    if (const char* old = std::getenv("MIVO_PRINTER")) saved_ = old;
    if (value) {
      ::setenv("MIVO_PRINTER", value->c_str(), 1);
    } else {
      ::unsetenv("MIVO_PRINTER");
    }
  }
  ~PrinterSetting() {
    if (saved_) {
      ::setenv("MIVO_PRINTER", saved_->c_str(), 1);
    } else {
      ::unsetenv("MIVO_PRINTER");
    }
  }
  PrinterSetting(const PrinterSetting&) = delete;
  PrinterSetting& operator=(const PrinterSetting&) = delete;

 private:
  std::optional<std::string> saved_;
};

class ArtworkE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_dir(std::string("artwork-") +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { fs::remove_all(dir); }

  RunResult run(int o, const std::string& p, const std::string& keys) {
    write_all(dir / "ART.MIV", example(o, p));
    return run_mivo({.args = {"ART.MIV"}, .keys = keys, .work_dir = dir});
  }

  fs::path dir;
};

// The LaserJet stream after its labels: rows of ESC *b n W and n bytes, in
// bands of eight, then the reset. Returns the number of rows, -1 when the
// stream breaks the pattern; copper is set when a row holds a dot.
int laser_rows(const std::string& stream, std::size_t at, bool& copper) {
  int rows = 0;
  copper = false;
  while (stream.compare(at, 3, kEsc + "*b") == 0) {
    std::size_t end = 0;
    const int n = std::stoi(stream.substr(at + 3), &end);
    at += 3 + end;
    if (stream[at] != 'W' || n < 1 || n > 151) return -1;
    for (int i = 0; i < n; ++i) copper = copper || stream[at + 1 + i] != 0;
    at += 1 + static_cast<std::size_t>(n);
    ++rows;
  }
  if (stream.substr(at) != kEsc + "E") return -1;
  return rows % 8 == 0 ? rows : -1;
}

TEST_F(ArtworkE2e, LaserJetPrintGoesToTheFileOfMivoPrinter) {
  const fs::path out = dir / "laser.prn";
  PrinterSetting setting(out.string());
  const RunResult r = run(1, "2.000", "{F2}{Ctrl+A}TEST BOARD{Enter}rev 1{Enter}");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.dump, "Artwork completed")) << r.dump;
  const std::string stream = read_all(out);
  // art_width = round(2 * 100 * 5.9055) = 1181: the labels are centred on
  // x = 1200, the raster starts at (1200 - 1181, 1600 - 1181).
  const std::string head = kEsc + "E" + kEsc + "&l0O" + kEsc + "&l2A" + kEsc + "(0U" + kEsc +
                           "(s0p10h12v0s3b3T" + kEsc + "*p1050x269YTEST BOARD" + kEsc +
                           "*p1125x319Yrev 1\r" + kEsc + "(s0B" + kEsc + "*p19x419Y" + kEsc +
                           "*t150R" + kEsc + "*r1A";
  ASSERT_EQ(stream.substr(0, head.size()), head);
  bool copper = false;
  EXPECT_GT(laser_rows(stream, head.size(), copper), 0);
  EXPECT_TRUE(copper);
}

TEST_F(ArtworkE2e, DotMatrixPrintInterleavesItsBands) {
  const fs::path out = dir / "matrix.prn";
  PrinterSetting setting(out.string());
  const RunResult r = run(0, "2.000", "{F2}{Ctrl+A}AB{Enter}{Enter}");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.dump, "Artwork completed")) << r.dump;
  const std::string stream = read_all(out);
  const std::string labels = kEsc + "E" + kEsc + "G" + std::string(25, ' ') + "AB\r\n" +
                             std::string(26, ' ') + "\r\n" + kEsc + "F" + kEsc + "H";
  ASSERT_EQ(stream.substr(0, labels.size()), labels);
  // Bands: ESC L n1 n2, n column bytes, CR, ESC J and 11 / 13 in turn; at
  // most art_width + 1 = round(200 * 4.7244) + 1 = 946 columns.
  std::size_t at = labels.size();
  int bands = 0;
  int last_feed = 0;
  bool copper = false;
  while (at < stream.size()) {
    ASSERT_EQ(stream.compare(at, 2, kEsc + "L"), 0) << "band " << bands;
    const int n = static_cast<unsigned char>(stream[at + 2]) +
                  256 * static_cast<unsigned char>(stream[at + 3]);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 946);
    for (int i = 0; i < n; ++i) copper = copper || stream[at + 4 + i] != 0;
    at += 4 + static_cast<std::size_t>(n);
    ASSERT_EQ(stream.compare(at, 3, "\r" + kEsc + "J"), 0);
    const int feed = stream[at + 3];
    ASSERT_TRUE(feed == 11 || feed == 13);
    if (last_feed != 0) {
      EXPECT_NE(feed, last_feed) << "band " << bands;
    }
    last_feed = feed;
    at += 4;
    ++bands;
  }
  EXPECT_GT(bands, 10);
  EXPECT_TRUE(copper);
}

TEST_F(ArtworkE2e, WithoutMivoPrinterThePrintIsArtworkPrnInTheDataFolder) {
  PrinterSetting setting(std::nullopt);
  const RunResult r = run(1, "2.000", "{F2}{Ctrl+A}{Enter}{Enter}");
  EXPECT_TRUE(contains(r.dump, "Artwork completed")) << r.dump;
  const std::string stream = read_all(dir / "ARTWORK.PRN");
  EXPECT_TRUE(stream.starts_with(kEsc + "E" + kEsc + "&l0O"));
  EXPECT_TRUE(stream.ends_with(kEsc + "E"));
}

TEST_F(ArtworkE2e, SpoolerCommandGetsTheSameBytes) {
  const fs::path file = dir / "file.prn";
  const fs::path spooled = dir / "spooled.prn";
  {
    PrinterSetting setting(file.string());
    run(1, "2.000", "{F2}{Ctrl+A}X{Enter}{Enter}");
  }
  PrinterSetting setting("|cat > '" + spooled.string() + "'");
  const RunResult r = run(1, "2.000", "{F2}{Ctrl+A}X{Enter}{Enter}");
  EXPECT_TRUE(contains(r.dump, "Artwork completed")) << r.dump;
  EXPECT_FALSE(read_all(file).empty());
  EXPECT_EQ(read_all(spooled), read_all(file));
}

TEST_F(ArtworkE2e, DestinationThatDoesNotOpenIsOfflineAndAbandoned) {
  for (const std::string& destination :
       {(dir / "missing" / "out.prn").string(), std::string("|mivo-no-such-spooler -x")}) {
    PrinterSetting setting(destination);
    const RunResult r = run(1, "2.000", "{F2}{Ctrl+A}");
    EXPECT_EQ(r.status, 0) << destination;
    // Ten "Printer Offline" and the "Abandoning Print".
    EXPECT_EQ(r.beeps, 11) << destination;
    EXPECT_FALSE(contains(r.dump, "Artwork completed")) << destination;
    EXPECT_FALSE(fs::exists(dir / "missing")) << destination;
  }
}

TEST_F(ArtworkE2e, HaltKeyStopsThePrint) {
  const fs::path out = dir / "halted.prn";
  PrinterSetting setting(out.string());
  const RunResult r = run(1, "2.000", "{F2}{Ctrl+A}{Enter}{Enter}h");
  EXPECT_TRUE(contains(r.dump, "HALT")) << r.dump;
  EXPECT_FALSE(contains(r.dump, "Artwork completed"));
  const std::string stream = read_all(out);
  EXPECT_FALSE(stream.ends_with("\x1B*r1A" + kEsc + "E"));
}

TEST_F(ArtworkE2e, OversizeReductionIsRefused) {
  const fs::path out = dir / "big.prn";
  PrinterSetting setting(out.string());
  const RunResult r = run(1, "2.100", "{F2}{Ctrl+A}");
  EXPECT_TRUE(contains(r.dump, "Reduction ratio")) << r.dump;
  EXPECT_TRUE(contains(r.dump, "too large"));
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(ArtworkE2e, HpglFileForFormatTwo) {
  const RunResult r = run(2, "1.000", "{F2}{Ctrl+A}plot{Enter}b{Enter}");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.dump, "HP-GL data")) << r.dump;
  EXPECT_TRUE(contains(r.dump, "plot.hpg"));
  const std::string text = read_all(dir / "plot.hpg");
  EXPECT_TRUE(text.starts_with("IN;SP1;\r\n")) << text.substr(0, 40);
  EXPECT_TRUE(text.ends_with("IP;PA0,10365;SP0;\r\n"));
  // Every line is a rectangle's pen-down, its ER or a chamfer.
  std::size_t rectangles = 0;
  for (std::size_t at = 0; (at = text.find("ER", at)) != std::string::npos; ++at) ++rectangles;
  EXPECT_GE(rectangles, 5u);  // three strips and two feed bars at least
  EXPECT_NE(text.find(";PDPA"), std::string::npos);
}

TEST_F(ArtworkE2e, GerberKeyWritesCopperOutlineAndPreview) {
  const RunResult r = run(1, "2.000", "{F2}{Ctrl+G}board{Enter}");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.dump, "Gerber and preview")) << r.dump;
  EXPECT_TRUE(contains(run(1, "2.000", "{F2}{F10}").dump, "Ctrl-a,g art, Gerber"));
  const std::string copper = read_all(dir / "board.gtl");
  EXPECT_TRUE(contains(copper, "G04 #@! TF.FileFunction,Copper,L1,Top*"));
  EXPECT_TRUE(contains(copper, "%LPC*%"));  // the example bends
  EXPECT_TRUE(contains(read_all(dir / "board.gko"), "G04 #@! TF.FileFunction,Profile,NP*"));
  EXPECT_TRUE(read_all(dir / "board.png").starts_with("\x89PNG"));

  // Files of the name are replaced only after Y; any other key keeps them.
  fs::resize_file(dir / "board.gtl", 0);
  EXPECT_TRUE(contains(run(1, "2.000", "{F2}{Ctrl+G}board{Enter}").dump, "Over write? Y/N"));
  run(1, "2.000", "{F2}{Ctrl+G}board{Enter}n");
  EXPECT_TRUE(read_all(dir / "board.gtl").empty());
  run(1, "2.000", "{F2}{Ctrl+G}board{Enter}y");
  EXPECT_EQ(read_all(dir / "board.gtl"), copper);

  // The command line writes the same copper from the file.
  const fs::path out = dir / "cli";
  const RunResult cli = run_mivo({.args = {"--gerber", "ART.MIV", "--output-dir", out.string()},
                                  .dump = false,
                                  .work_dir = dir});
  EXPECT_EQ(cli.status, 0) << cli.err;
  EXPECT_EQ(read_all(out / "ART.GTL"), copper);
  EXPECT_TRUE(contains(cli.out, (out / "ART.GKO").string()));
}

TEST_F(ArtworkE2e, PreviewsOfTheExamplesAreKeptAsBuildArtefacts) {
  // build/<preset>/artefacts/NAME-preview.png for every example, for a person to look at.
  const fs::path artefacts = fs::path(MIVO_EXE).parent_path() / "artefacts";
  fs::create_directories(artefacts);
  int pictures = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(MIVO_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() != ".MIV") continue;
    const fs::path picture = artefacts / (entry.path().stem().string() + "-preview.png");
    fs::remove(picture);
    const RunResult r =
        run_mivo({.args = {"--artwork-png", entry.path().string(), "--output", picture.string()},
                  .dump = false,
                  .work_dir = dir});
    EXPECT_EQ(r.status, 0) << entry.path() << ": " << r.err;
    EXPECT_TRUE(read_all(picture).starts_with("\x89PNG")) << picture;
    ++pictures;
  }
  EXPECT_GE(pictures, 1);
  EXPECT_TRUE(fs::exists(artefacts / "ARTWORK-preview.png"));
}

TEST_F(ArtworkE2e, CommandLineErrorsGoToStandardError) {
  // A circuit without a layout, a file that is not there, a missing --output.
  std::string empty = example(1, "2.000");
  empty = empty.substr(0, empty.find("\\c{ircuit}"));
  write_all(dir / "EMPTY.MIV", empty);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"--gerber", "EMPTY.MIV"}, 1, "no circuit"},
      {{"--artwork-png", "EMPTY.MIV", "--output", "x.png"}, 1, "no circuit"},
      {{"--gerber", "NOWHERE.MIV"}, 1, "File not found"},
      {{"--artwork-png", "EMPTY.MIV"}, 2, "--output"},
  };
  for (const Case& c : cases) {
    const RunResult r = run_mivo({.args = c.args, .dump = false, .work_dir = dir});
    EXPECT_EQ(r.status, c.status) << c.args[1];
    EXPECT_TRUE(contains(r.err, c.says)) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "EMPTY.GTL"));
  EXPECT_FALSE(fs::exists(dir / "x.png"));
}

}  // namespace
}  // namespace mivo::test
