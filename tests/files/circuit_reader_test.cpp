// SPDX-License-Identifier: GPL-3.0-or-later
// The circuit-file grammar on small fixture texts: what each section takes,
// and how faulty and improper files are told apart.
#include "files/circuit_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "board/board_params.h"
#include "circuit_fixture.h"

namespace mivo::test {
namespace {

struct Read {
  ReadOutcome outcome;
  CircuitContents contents;
};

Read read(const std::string& text, int max_points = 501) {
  Read result{ReadOutcome::read, fresh_contents()};
  result.outcome = parse_circuit_text(text, max_points, result.contents);
  return result;
}

std::vector<std::string> with_board_line(int index, const std::string& line) {
  std::vector<std::string> lines = default_board_lines();
  lines[static_cast<std::size_t>(index)] = line;  // index 1 is "d", 2 "o", ...
  return lines;
}

TEST(CircuitReader, OutcomeOfTheSectionStructure) {
  struct Case {
    const char* what;
    std::string text;
    ReadOutcome outcome;
    int board_lines;  // lines counted when the board section ended
  };
  std::vector<std::string> comment_inside = default_board_lines();
  comment_inside.insert(comment_inside.begin() + 5, "{ a note on the board }");
  std::vector<std::string> sixteen = default_board_lines();
  sixteen.pop_back();
  std::vector<std::string> eighteen = default_board_lines();
  eighteen.push_back("m     0.600");
  const Case cases[] = {
      {"board only", board_then({}), ReadOutcome::read, 17},
      {"zz is taken as zd", crlf(with_board_line(4, "zz 50 Ohms")), ReadOutcome::read, 17},
      {"a comment line inside the board", crlf(comment_inside), ReadOutcome::faulty_board, 5},
      {"16 board lines", crlf(sixteen), ReadOutcome::faulty_board, 16},
      {"18 board lines", crlf(eighteen), ReadOutcome::faulty_board, 18},
      {"h where er belongs", crlf(with_board_line(kParamEr, "h     1.600 mm")),
       ReadOutcome::faulty_board, 6},
      {"key before board", crlf({"\\k{ey}", "du 0"}) + board_then({}), ReadOutcome::improper, 0},
      {"parts before board", crlf({"\\p"}) + board_then({}), ReadOutcome::improper, 0},
      {"unknown letter after the board", board_then({"\\x{tra}"}), ReadOutcome::improper, 17},
      {"no section at all", crlf({"just a note", "nothing else"}), ReadOutcome::no_section, 0},
      {"empty file", "", ReadOutcome::no_section, 0},
      {"backslash alone at the end", board_then({"\\"}), ReadOutcome::improper, 17},
      {"lower-case letters and repeats",
       board_then({"\\k", "du 5", "\\P", "t 50O 90D", "\\B"}) +
           crlf(default_board_lines()).substr(44),
       ReadOutcome::read, 17},
  };
  for (const Case& c : cases) {
    const Read r = read(c.text);
    EXPECT_EQ(r.outcome, c.outcome) << c.what;
    if (c.board_lines > 0) {
      EXPECT_EQ(r.contents.board_lines, c.board_lines) << c.what;
    }
  }
}

TEST(CircuitReader, FirstLineIsCommentUnlessItOpensWithBraceOrBackslash) {
  EXPECT_EQ(read("my amplifier, rev. 2\r\n" + board_then({})).contents.comment_line,
            "my amplifier, rev. 2");
  const Read braced = read("{C:\\WORK}\r\n" + board_then({}));
  EXPECT_TRUE(braced.contents.header_line);
  EXPECT_EQ(braced.contents.comment_line, "");
  const Read board_first = read(board_then({}));
  EXPECT_TRUE(board_first.contents.header_line);
  EXPECT_EQ(board_first.contents.comment_line, "");
  // A comment is kept to 86 characters.
  EXPECT_EQ(read(std::string(100, 'n') + "\r\n" + board_then({})).contents.comment_line,
            std::string(86, 'n'));
}

TEST(CircuitReader, SettingsHeaderGivesPathAndColour) {
  struct Case {
    std::string line;
    const char* path;
    int colour;
  };
  auto header = [](const std::string& path, const std::string& colour) {
    std::string line = "{" + path;
    line.resize(68, ' ');
    return line + " Colour " + colour + "}";
  };
  const Case cases[] = {
      {header("/home/me/circuits", " 3"), "/home/me/circuits", 3},
      {header("/home/me/circuits/", " 0"), "/home/me/circuits", 0},  // a trailing / goes
      {header("", " 7"), "", 7},
      {header("work", " 8"), "work", -1},  // colours are 0 to 7
      {header("work", " x"), "work", -1},  // not a number
      {header("work", "-1"), "work", -1},
      {"{short}", "short}", -1},  // no colour columns at all
  };
  for (const Case& c : cases) {
    const Read r = read(c.line + "\r\n" + board_then({}));
    EXPECT_EQ(r.contents.header_path, c.path) << c.line;
    EXPECT_EQ(r.contents.header_colour, c.colour) << c.line;
  }
}

TEST(CircuitReader, BoardValuesAndTheirUnits) {
  struct Case {
    const char* what;
    int index;
    std::string line;
    double value;
    bool unit_ok;
    const char* board_line;
  };
  const Case cases[] = {
      {"zz as zd", kParamZd, "zz   75 Ohms", 75, true, "zd       75  \xEA"},
      // Without a blank before the unit the number does not read: default.
      {"50Ohms", kParamZd, "zd 50Ohms", 50, false, "zd   50.000  \xEA"},
      // Only the prefix letter counts in a file: no letter is metres.
      {"h 1.6 without unit", kParamH, "h 1.6", 1600, true, "h       1.6  m"},
      {"h 1.6 in", kParamH, "h 1.6 in", 1600, true, "h       1.6 im"},
      {"h in micrometres", kParamH, "h 1600 Um", 1.6, true, "h      1600 \xE6m"},
      {"fd in MHz", kParamFd, "fd 2400 MHz", 2400, true, "fd     2400 MHz"},
      {"er of 1 becomes 1.001", kParamEr, "er 1", 1.001, false, "er    1.001"},
      {"er unreadable becomes 4.8", kParamEr, "er x", 4.8, false, "er    4.800"},
      {"o of 1.5 rounds to 2", kParamO, "o 1.5", 2, true, "o      2   "},
      {"comma as decimal point", kParamS, "s 50,5 mm", 50.5, true, "s      50.5 mm"},
  };
  for (const Case& c : cases) {
    const Read r = read(crlf(with_board_line(c.index, c.line)));
    ASSERT_EQ(r.outcome, ReadOutcome::read) << c.what;
    EXPECT_NEAR(r.contents.board.value(c.index), c.value, 1e-9) << c.what;
    EXPECT_EQ(r.contents.board.unit_ok[static_cast<std::size_t>(c.index)], c.unit_ok) << c.what;
    EXPECT_EQ(r.contents.board.board_line[static_cast<std::size_t>(c.index)], c.board_line)
        << c.what;
  }
}

TEST(CircuitReader, HInInchesReadsButFailsTheBoardCheck) {
  Read r = read(crlf(with_board_line(kParamH, "h 1.6 in")));
  BoardEditState window;
  MessageState messages;
  EXPECT_FALSE(check_board_lines(r.contents.board, window, messages));
  EXPECT_EQ(messages.message_lines[1], "Bad value or unit");
  EXPECT_EQ(messages.message_lines[2], "in h  ");
}

TEST(CircuitReader, KeySectionValues) {
  const Read r = read(board_then({
      "\\k{ey for plot window}", "du  10   {upper dB-axis limit}", "dl  -40,5",
      "fl  0.5   {lower frequency limit. fl>=0}",
      "fu  (to) 3.5",  // words in parentheses hold no number
      "pts 101",
      "SR  0",  // not above 0: replaced
      "S   21    {subscripts must be 1, 2, 3, or 4}",
      "  s   12",  // leading blanks are skipped one at a time
      "S11", "S   22",
      "S   33",  // a fifth selection is left out
  }));
  const PlotKey& key = r.contents.plot_key;
  const std::vector<std::string> expected = {"10",  "-40,5", "0.5", "3.5", "101",
                                             "1.0", "S21",   "S12", "S11", "S22"};
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(key.text[k], expected[k]) << k;
  EXPECT_DOUBLE_EQ(key.sr, 1.0);
}

TEST(CircuitReader, KeySectionEmptiesWhatItDoesNotGive) {
  const Read r = read(board_then({"\\k", "fu 4", "xyz 12345678901 {no key letter}", "du"}));
  const PlotKey& key = r.contents.plot_key;
  EXPECT_EQ(key.text[kEntryFu], "4");
  EXPECT_EQ(key.text[kEntryDu], "");  // a line without a number
  EXPECT_EQ(key.text[kEntryDl], "");
  EXPECT_EQ(key.text[kEntryPts], "");
  EXPECT_EQ(key.text[kEntrySr], "1.0");
  EXPECT_EQ(key.text[kEntryS1], "S");
  // A value is kept to 8 characters.
  EXPECT_EQ(read(board_then({"\\k", "pts 1234567890"})).contents.plot_key.text[kEntryPts],
            "12345678");
}

TEST(CircuitReader, PartsSectionLines) {
  std::vector<std::string> twenty = {"\\p{arts window}"};
  for (int k = 0; k < 20; ++k) twenty.push_back("t 50O " + std::to_string(k + 10) + "D");
  const Read many = read(board_then(twenty));
  EXPECT_EQ(many.contents.part_texts[0], "a t 50\xEA 10\xF8");
  EXPECT_EQ(many.contents.part_texts[17], "r t 50\xEA 27\xF8");  // the 18th line
  EXPECT_TRUE(many.contents.long_parts_list);

  const Read r = read(board_then({
      "\\p{arts window} {O = Ohms, D = degrees, U = micro, |=parallel}", "l 10nH|1.5pF+2O",
      "{Blank at Part b }",
      "",                           // empty lines are not parts
      "   c 100Um 30D",             // leading blanks are skipped
      "abcdefghijklmnopqrstuvwxy",  // 25 characters: 20 are kept
      "Ot 50O   ",                  // the first character stays as it is; trailing blanks go
      "d  OPEN|D.s2p 10Um",         // a device file's name is kept, its length is not
  }));
  const auto& texts = r.contents.part_texts;
  EXPECT_EQ(texts[0],
            "a l 10nH\xBA"
            "1.5pF+2\xEA");
  EXPECT_EQ(texts[1], "b ");
  EXPECT_EQ(texts[2], "c c 100\xE6m 30\xF8");
  EXPECT_EQ(texts[3], "d abcdefghijklmnopqrst");
  EXPECT_EQ(texts[4], "e Ot 50\xEA");
  EXPECT_EQ(texts[5], "f d  OPEN|D.s2p 10\xE6m");
  EXPECT_EQ(texts[6], "g ");  // reset before the section was read
  EXPECT_FALSE(r.contents.long_parts_list);
}

TEST(CircuitReader, SParameterSection) {
  auto s_file = [](int lines) {
    std::vector<std::string> more = {"\\k", "S 21", "S 11", "\\s{parameters}",
                                     "   f               S21               S11"};
    for (int n = 0; n < lines; ++n) {
      more.push_back(std::to_string(n) + ".000000  0.5000000   90.0  1.000E-25    0.0");
    }
    return board_then(more);
  };
  const Read two = read(s_file(2));
  EXPECT_FALSE(two.contents.plot_valid);
  const Read three = read(s_file(3));
  EXPECT_TRUE(three.contents.plot_valid);
  const PointResults& results = three.contents.results;
  EXPECT_DOUBLE_EQ(results.start, 0);
  EXPECT_DOUBLE_EQ(results.step, 1);
  EXPECT_EQ(results.last_index, 2);
  // magnitude 0.5 at 90 degrees
  EXPECT_NEAR(results.lines[0][1].re, 0, 1e-15);
  EXPECT_NEAR(results.lines[0][1].im, 0.5, 1e-15);
  EXPECT_TRUE(results.lines[1][2].valid);
  EXPECT_TRUE(three.contents.plot_key.selection_active[0]);
  EXPECT_TRUE(three.contents.plot_key.selection_active[1]);
  EXPECT_FALSE(three.contents.plot_key.selection_active[2]);
  // The line at fd (1 GHz) is the design point.
  EXPECT_EQ(results.design_point[0], 1);
  EXPECT_EQ(results.design_point[2], -1);

  // Beyond max_points the lines are ignored; the step comes from the last taken.
  const Read capped = read(s_file(8), 5);
  EXPECT_EQ(capped.contents.results.last_index, 4);
  EXPECT_DOUBLE_EQ(capped.contents.results.step, 1);
  EXPECT_EQ(capped.contents.results.lines[0].size(), 6u);
}

// The heading's labels place the pairs: a selection line that was not
// plotted is not written, so pairs after it belong to later lines.
TEST(CircuitReader, SParameterHeadingPlacesThePairs) {
  struct Case {
    const char* heading;
    std::array<bool, 4> active;
    int second_pair_line;  // where the pair of magnitude 0.2 goes
  };
  const Case cases[] = {
      {"   f               S11               S21", {true, false, true, false}, 2},
      {"   f               S21               S11", {true, false, true, false}, 0},
      {"   f               S11               S44", {true, true, false, false}, 1},  // no S44
      {"{ no heading }", {true, true, false, false}, 1},
  };
  for (const Case& c : cases) {
    const Read r =
        read(board_then({"\\k", "S 11", "S 31", "S 21", "\\s{parameters}", c.heading,
                         "0.5 0.1 0.0 0.2 0.0", "1.0 0.1 0.0 0.2 0.0", "1.5 0.1 0.0 0.2 0.0"}));
    EXPECT_TRUE(r.contents.plot_valid) << c.heading;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(r.contents.plot_key.selection_active[static_cast<std::size_t>(k)],
                c.active[static_cast<std::size_t>(k)])
          << c.heading << " line " << k + 1;
    }
    const auto& cell = r.contents.results.lines[static_cast<std::size_t>(c.second_pair_line)][1];
    EXPECT_TRUE(cell.valid) << c.heading;
    EXPECT_DOUBLE_EQ(cell.re, 0.2) << c.heading;
  }
  // A key section after the results does not name their lines: by position.
  const Read late = read(board_then({"\\s{parameters}", "   f               S11               S21",
                                     "0.5 0.1 0.0 0.2 0.0", "1.0 0.1 0.0 0.2 0.0",
                                     "1.5 0.1 0.0 0.2 0.0", "\\k", "S 11", "S 31", "S 21"}));
  EXPECT_TRUE(late.contents.plot_key.selection_active[1]);
  EXPECT_FALSE(late.contents.plot_key.selection_active[2]);
}

// The x values of a component sweep may be negative; their lines are read.
TEST(CircuitReader, SParameterLinesOfNegativeSweptValues) {
  const Read r =
      read(board_then({"\\s{parameters}", "   f               S11", "-6.000000  0.6000000 -180.0",
                       "-3.000000  0.5000000 -180.0", "0.000000  0.4000000 -180.0"}));
  const PointResults& results = r.contents.results;
  EXPECT_TRUE(r.contents.plot_valid);
  EXPECT_EQ(results.last_index, 2);
  EXPECT_DOUBLE_EQ(results.start, -6);
  EXPECT_DOUBLE_EQ(results.step, 3);
  EXPECT_NEAR(results.lines[0][0].re, -0.6, 1e-15);
}

TEST(CircuitReader, SParameterLinesThatDoNotRead) {
  const Read r = read(board_then({
      "\\s", "Frequency heading", "{ a comment }",
      "1.0 0.1 10 0.2",  // a pair without its angle is not taken
      "2.0x 0.1 10",     // the frequency does not read: the line is left out
      "3,0 0,3 -45,0",   // commas are decimal points
      "4.0 1e999 0",     // out of range: the pair is left out
  }));
  const PointResults& results = r.contents.results;
  EXPECT_EQ(results.last_index, 2);
  EXPECT_EQ(results.write_position[0], 2);
  EXPECT_EQ(results.write_position[1], 0);
  EXPECT_NEAR(std::hypot(results.lines[0][1].re, results.lines[0][1].im), 0.3, 1e-15);
  EXPECT_DOUBLE_EQ(results.step, 1.5);  // (4 - 1) / 2
}

TEST(CircuitReader, CircuitSectionKeystrokes) {
  const Read r = read(board_then({
      "\\c{ircuit}",
      " 205   1  right",
      "x 200   2  up",  // the x is skipped, the line read from its blank
      "205 3 right",    // skipped up to its first blank: "3 right" holds no second number
      " 300 1",         // not a key code
      " 49 -1 1",
      "   14   0  Ctrl-n",
  }));
  const std::vector<Keystroke>& keys = r.contents.keystrokes;
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].key, 205);
  EXPECT_EQ(keys[0].node_number, 1);
  EXPECT_EQ(keys[1].key, 200);
  EXPECT_EQ(keys[2].key, 49);
  EXPECT_EQ(keys[2].node_number, -1);
  EXPECT_EQ(keys[3].key, 14);
  EXPECT_TRUE(r.contents.circuit_read);

  // A second section replaces the first; the list holds 999 keystrokes.
  std::vector<std::string> more = {"\\c", " 205 1", "\\c"};
  for (int k = 0; k < 1005; ++k) more.push_back(" 49 " + std::to_string(k));
  const Read full = read(board_then(more));
  ASSERT_EQ(full.contents.keystrokes.size(), 999u);
  EXPECT_EQ(full.contents.keystrokes[0].node_number, 0);
  EXPECT_EQ(full.contents.keystrokes[998].node_number, 1004);  // the last overwrites entry 999
  EXPECT_TRUE(full.contents.keystrokes_overflowed);
}

TEST(CircuitReader, LineEndsOfEitherKindAndMissingSectionsKeepTheirRecords) {
  std::string text = board_then({"\\p", "t 50O 90D"});
  std::string lf;
  for (char c : text) {
    if (c != '\r') lf += c;
  }
  CircuitContents contents = fresh_contents();
  contents.plot_key.text[kEntryPts] = "77";
  contents.keystrokes = {{205, 1}};
  ASSERT_EQ(parse_circuit_text(lf, 501, contents), ReadOutcome::read);
  EXPECT_EQ(contents.part_texts[0], "a t 50\xEA 90\xF8");
  EXPECT_EQ(contents.board.board_line[kParamZd], "zd   50.000  \xEA");
  EXPECT_EQ(contents.plot_key.text[kEntryPts], "77");  // no key section
  EXPECT_FALSE(contents.circuit_read);
  EXPECT_EQ(contents.keystrokes.size(), 1u);
}

}  // namespace
}  // namespace mivo::test
