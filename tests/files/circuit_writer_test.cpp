// SPDX-License-Identifier: GPL-3.0-or-later
// The canonical form a save writes, compared byte for byte with reference
// files, and the round trip: what is read and written back is the same file.
#include "files/circuit_writer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "board/board_params.h"
#include "circuit_fixture.h"
#include "files/circuit_reader.h"

namespace mivo::test {
namespace {

std::string written(const CircuitContents& contents, const std::string& first_line) {
  PartsList parts;
  for (int k = 0; k < kPartCount; ++k) {
    parts.parts[static_cast<std::size_t>(k)].text =
        contents.part_texts[static_cast<std::size_t>(k)];
  }
  return circuit_file_text({first_line, contents.board, contents.plot_key, parts, contents.results,
                            contents.plot_valid, contents.keystrokes, &contents.goal_lines});
}

CircuitContents read_back(const std::string& text) {
  CircuitContents contents = fresh_contents();
  EXPECT_EQ(parse_circuit_text(text, 501, contents), ReadOutcome::read);
  return contents;
}

// A circuit that uses every section: a board with changed values, a plot
// key with two selections, parts with every file symbol, results at three
// points (magnitudes 0 and 1000000 among them) and keystrokes of every name.
CircuitContents sample_circuit() {
  CircuitContents c = read_back(board_then({
      "\\k",
      "du 0",
      "dl -30",
      "fl 0.5",
      "fu 1.5",
      "pts 3",
      "sr 1",
      "S 21",
      "S 11",
      "\\p",
      "t 50O 90D",
      "l 10nH|1.5pF+2O",
      "c 100Um 30D",
      "x 3:2",
      "a 3dB",
  }));
  Board& board = c.board;
  BoardEditState window;
  MessageState messages;
  parse_board_line(board, window, messages, kParamFd, BoardParseMode::file, "d 2.4 GHz");
  parse_board_line(board, window, messages, kParamSr, BoardParseMode::file, "r 1.5 Um");
  parse_board_line(board, window, messages, kParamEr, BoardParseMode::file, "r 3.38");

  c.plot_key.selection_active = {true, true, false, false};
  c.results.start = 0.5;
  c.results.step = 0.5;
  c.results.last_index = 2;
  const double magnitudes[2][3] = {{0.5, 0, 1000000}, {0.00005, 0.9, 1}};
  const double degrees[2][3] = {{-90, 0, 180}, {45, 12.3, -0.04}};
  for (int k = 0; k < 2; ++k) {
    c.results.lines[static_cast<std::size_t>(k)].resize(4);
    for (int n = 0; n < 3; ++n) {
      const double a = degrees[k][n] * 3.141592653589793 / 180;
      c.results.lines[static_cast<std::size_t>(k)][static_cast<std::size_t>(n)] = {
          true, magnitudes[k][n] * std::cos(a), magnitudes[k][n] * std::sin(a)};
    }
  }
  c.plot_valid = true;
  for (std::uint8_t key :
       {205, 203, 208, 200, 182, 180, 178, 184, 33, 64, 35, 36, 43, 14, 49, 97}) {
    c.keystrokes.push_back({key, static_cast<std::int16_t>(c.keystrokes.size() + 1)});
  }
  return c;
}

TEST(CircuitWriter, NewSettingsFileIsTheShippedOne) {
  EXPECT_EQ(new_settings_file_text(), read_text(std::string(MIVO_SOURCE_DIR) + "/data/SETUP.MIV"));
}

TEST(CircuitWriter, EverySectionInItsCanonicalForm) {
  expect_reference("sample_circuit.MIV", written(sample_circuit(), "A sample of every section"));
}

TEST(CircuitWriter, SettingsHeaderLine) {
  const std::string line = settings_header_line("/home/me/circuits", 3);
  EXPECT_EQ(line.size(), 79u);
  EXPECT_EQ(line.substr(0, 18), "{/home/me/circuits");
  EXPECT_EQ(line.substr(68), " Colour  3}");
  // A path longer than 67 characters is cut.
  EXPECT_EQ(settings_header_line(std::string(90, 'p'), 0),
            "{" + std::string(67, 'p') + " Colour  0}");
}

TEST(CircuitWriter, RoundTripGivesTheSameFileAndRecords) {
  const std::string first = written(sample_circuit(), "A sample of every section");
  const CircuitContents again = read_back(first);
  EXPECT_EQ(again.comment_line, "A sample of every section");
  EXPECT_EQ(written(again, again.comment_line), first);
  const CircuitContents third = read_back(written(again, again.comment_line));
  for (int i = kParamO; i <= kParamM; ++i) {
    EXPECT_EQ(third.board.board_line[static_cast<std::size_t>(i)],
              again.board.board_line[static_cast<std::size_t>(i)]);
    EXPECT_DOUBLE_EQ(third.board.value(i), again.board.value(i)) << i;
  }
  EXPECT_EQ(third.plot_key.text, again.plot_key.text);
  EXPECT_EQ(third.part_texts, again.part_texts);
  EXPECT_EQ(third.keystrokes.size(), again.keystrokes.size());
  for (std::size_t k = 0; k < 2; ++k) {
    for (std::size_t n = 0; n < 3; ++n) {
      EXPECT_DOUBLE_EQ(third.results.lines[k][n].re, again.results.lines[k][n].re);
      EXPECT_DOUBLE_EQ(third.results.lines[k][n].im, again.results.lines[k][n].im);
    }
  }
  // The shipped settings file, once read and saved, is stable from then on.
  const CircuitContents settings = read_back(new_settings_file_text());
  const std::string saved = written(settings, settings_header_line("", 0));
  EXPECT_EQ(written(read_back(saved), settings_header_line("", 0)), saved);
}

// The file name of a d or i part is a name: the letters that stand for the
// symbols (O D U |) and the symbols themselves come back as typed, while the
// rest of the line (a length in Um) is written in the file form as ever.
TEST(CircuitWriter, DeviceFileNamesKeepTheirLetters) {
  struct Case {
    std::string text;       // the part's text
    std::string file_line;  // as written
  };
  const Case cases[] = {
      {"a d IDEAL_OPEN.s2p", "d IDEAL_OPEN.s2p"},
      {"b i DUO|X.DEV 100\xE6m", "i DUO|X.DEV 100Um"},
      {"c D  LOAD.S1P", "D  LOAD.S1P"},
      {"d d \xEA\xF8.DEV", "d \xEA\xF8.DEV"},  // symbols typed into a name stay symbols
      {"e t 50\xEA 90\xF8", "t 50O 90D"},      // any other part: the file form
  };
  CircuitContents contents = fresh_contents();
  for (std::size_t k = 0; k < std::size(cases); ++k) contents.part_texts[k] = cases[k].text;
  const std::string text = written(contents, "");
  const CircuitContents again = read_back(text);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_NE(text.find("\r\n" + cases[k].file_line + "\r\n"), std::string::npos) << cases[k].text;
    EXPECT_EQ(again.part_texts[k], cases[k].text);
  }
}

// A note that begins like a section or a header line is written after a
// blank, so the file still reads and the note comes back (with the blank).
TEST(CircuitWriter, NoteThatLooksLikeASectionStillReads) {
  for (const std::string note : {"\\hello", "{braced note", "plain note"}) {
    const std::string text = written(sample_circuit(), comment_first_line(note));
    CircuitContents again;
    EXPECT_EQ(parse_circuit_text(text, 501, again), ReadOutcome::read) << note;
    const std::string expected = note == "plain note" ? note : " " + note;
    EXPECT_EQ(again.comment_line, expected);
    EXPECT_EQ(again.part_texts, read_back(written(sample_circuit(), "")).part_texts) << note;
  }
}

// A part line typed with a backslash as its type (refused as an unknown part)
// is not written as a line that would open a section: the file still reads.
TEST(CircuitWriter, PartLineBeginningWithABackslashKeepsTheFileReadable) {
  CircuitContents circuit = sample_circuit();
  circuit.part_texts[4] = "e \\zz";
  circuit.part_texts[5] = "f  \\c";
  const std::string text = written(circuit, "note");
  CircuitContents again;
  EXPECT_EQ(parse_circuit_text(text, 501, again), ReadOutcome::read);
  EXPECT_EQ(again.part_texts[4], "e ");
  EXPECT_EQ(again.part_texts[5], "f ");
  EXPECT_EQ(again.part_texts[0], circuit.part_texts[0]);
  EXPECT_EQ(again.keystrokes.size(), circuit.keystrokes.size());
}

TEST(CircuitWriter, MagnitudesAtTheEdgesOfTheFixedForm) {
  const std::string text = written(sample_circuit(), "");
  // point 0.5: S21 0.5 at -90 degrees, S11 0.00005 at 45 degrees
  EXPECT_NE(text.find("0.500000  0.5000000  -90.0  5.000E-05   45.0\r\n"), std::string::npos)
      << text;
  // a magnitude of 0 is written as 1E-25, one of 1000000 in exponent form
  EXPECT_NE(text.find("1.000000  1.000E-25    0.0"), std::string::npos) << text;
  EXPECT_NE(text.find("1.500000  1.000E+06  180.0"), std::string::npos) << text;
}

TEST(CircuitWriter, SectionsAndLinesLeftOut) {
  CircuitContents c = sample_circuit();
  c.plot_valid = false;
  c.plot_key.text[kEntryS2] = "S";
  const std::string text = written(c, "");
  EXPECT_EQ(text.find("\\s"), std::string::npos);  // no results, no \s section
  EXPECT_TRUE(text.starts_with("\\b{oard}"));      // no comment, no first line
  EXPECT_NE(text.find("S   21    {subscripts must be 1, 2, 3, or 4}\r\n\\p"), std::string::npos)
      << "selections without subscripts at the end are not written";
  // One before a later selection keeps its place; an empty value is not written.
  c.plot_key.text[kEntryS3] = "S22";
  c.plot_key.text[kEntryDu] = "";
  const std::string kept = written(c, "");
  EXPECT_NE(kept.find("S   21    {subscripts must be 1, 2, 3, or 4}\r\nS   \r\nS   22\r\n\\p"),
            std::string::npos)
      << kept;
  EXPECT_EQ(kept.find("du  "), std::string::npos);
  const CircuitContents back = read_back(kept);
  EXPECT_EQ(back.plot_key.text, c.plot_key.text);
  EXPECT_NE(text.find("{Blank at Part r }\r\n"), std::string::npos);
}

TEST(CircuitWriter, LongPartLineIsWrittenWithItsTwentyCharacters) {
  const CircuitContents c = read_back(board_then({"\\p", "abcdefghijklmnopqrstuvwxy"}));
  const std::string text = written(c, "");
  EXPECT_NE(text.find("\r\nabcdefghijklmnopqrst\r\n{Blank at Part b }"), std::string::npos) << text;
}

TEST(CircuitWriter, KeyNames) {
  struct Case {
    std::uint8_t key;
    const char* name;
  };
  const Case cases[] = {
      {205, "right"},       {203, "left"},       {208, "down"},       {200, "up"},
      {182, "shift-right"}, {180, "shift-left"}, {178, "shift-down"}, {184, "shift-up"},
      {33, "shift-1"},      {64, "shift-2"},     {35, "shift-3"},     {36, "shift-4"},
      {43, "shift-="},      {14, "Ctrl-n"},      {49, "1"},           {97, "a"}};
  for (const Case& c : cases) EXPECT_EQ(key_name(c.key), c.name) << int{c.key};
  std::string out;
  write_circuit_section(out, {{205, 3}});
  EXPECT_EQ(out, "\\c{ircuit}\r\n 205   3  right\r\n");
  // A node number too wide for its columns keeps a blank before it.
  out.clear();
  write_circuit_section(out, {{36, 1236}, {36, -123}});
  EXPECT_EQ(out, "\\c{ircuit}\r\n  36 1236  shift-4\r\n  36 -123  shift-4\r\n");
}

}  // namespace
}  // namespace mivo::test

namespace mivo::test {
namespace {

// Goals are written after the key section, as typed; a file without them
// has no goal section at all (so it reads and writes as before goals).
TEST(CircuitWriter, GoalSectionRoundTrip) {
  CircuitContents c = sample_circuit();
  const std::string without = written(c, "goals");
  EXPECT_EQ(without.find("\\g"), std::string::npos);
  for (const std::string line :
       {"S11 < -20 dB 0.9 1.1", "S21 > -0.5 dB 0.9 1.1", "S21 = -3 dB 1 1 w 10"}) {
    Goal goal;
    std::string why;
    ASSERT_TRUE(parse_goal_line(line, goal, why)) << line;
    c.goal_lines.push_back(line);
  }
  c.part_texts[0] = "a t 60O~40:90 90D";
  const std::string text = written(c, "goals");
  const std::size_t key = text.find("\\k{ey");
  const std::size_t goals = text.find(
      "\\g{oals}\r\nS11 < -20 dB 0.9 1.1\r\nS21 > -0.5 dB 0.9 1.1\r\n"
      "S21 = -3 dB 1 1 w 10\r\n\\p{arts");
  ASSERT_NE(goals, std::string::npos) << text;
  EXPECT_LT(key, goals);
  EXPECT_NE(text.find("\r\nt 60O~40:90 90D\r\n"), std::string::npos);
  const CircuitContents again = read_back(text);
  EXPECT_TRUE(again.goals_read);
  ASSERT_EQ(again.goals.size(), 3u);
  EXPECT_EQ(again.goals[2].weight, 10);
  EXPECT_EQ(again.part_texts[0], "a t 60\xEA~40:90 90\xF8");
  EXPECT_EQ(written(again, "goals"), text);
}

TEST(CircuitReader, GoalLinesThatDoNotReadAreKeptAsFaults) {
  std::vector<std::string> lines = {"\\g", "S11 < -20 dB 1 1", "S11 < -20 dB", "S51 < -1 dB 1 1"};
  for (int k = 0; k < 8; ++k) lines.push_back("S21 > -1 dB 1 2");
  const CircuitContents c = read_back(board_then(lines));
  EXPECT_EQ(c.goals.size(), kMaxGoals);
  ASSERT_EQ(c.goal_faults.size(), 3u);
  EXPECT_EQ(c.goal_faults[0], "S11 < -20 dB: the band is two frequencies");
  EXPECT_EQ(c.goal_faults[1], "S51 < -1 dB 1 1: a goal starts with S11 to S44");
  EXPECT_EQ(c.goal_faults[2], "S21 > -1 dB 1 2: more than 8 goals");
}

// A save writes every goal line as it was read, the faulty ones and the
// blanks round a line too, so that mending a line is left to the user.
TEST(CircuitWriter, GoalLinesAreWrittenAsRead) {
  CircuitContents c = sample_circuit();
  const std::vector<std::string> typed = {"S11 < -20 dB 0.9 1.1", "S11 << -20 dB 1 1",
                                          "  S21 > -1 dB 1 2  ", "S44 = -3 dB 1 1 w"};
  c.goal_lines = typed;
  const std::string text = written(c, "goals");
  const CircuitContents again = read_back(text);
  EXPECT_EQ(again.goal_lines, typed);
  ASSERT_EQ(again.goals.size(), 2u);
  EXPECT_EQ(again.goals[1].text, "S21 > -1 dB 1 2");
  EXPECT_EQ(again.goal_faults,
            (std::vector<std::string>{"S11 << -20 dB 1 1: relation must be <, > or =",
                                      "S44 = -3 dB 1 1 w: a weight is w and a positive number"}));
  EXPECT_EQ(written(again, "goals"), text);
}

TEST(CircuitWriter, ExamplesAreInTheCanonicalForm) {
  const std::filesystem::path folder = std::filesystem::path(MIVO_SOURCE_DIR) / "examples";
  int examples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".MIV") continue;
    ++examples;
    const std::string text = read_text(entry.path());
    const CircuitContents contents = read_back(text);
    EXPECT_FALSE(contents.comment_line.empty()) << entry.path();  // each says what it is
    EXPECT_TRUE(contents.circuit_read) << entry.path();
    EXPECT_TRUE(contents.plot_valid) << entry.path();
    EXPECT_EQ(written(contents, contents.comment_line), text) << entry.path();
  }
  EXPECT_GE(examples, 6);
}

}  // namespace
}  // namespace mivo::test
