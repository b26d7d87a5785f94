// SPDX-License-Identifier: GPL-3.0-or-later
// A layout drawn in the window and the same circuit replayed by the batch
// runs: keys near the node limit take the Shift of their own key, so the
// saved file rebuilds the session's copper; layouts that use parts j to r
// analyse and make artwork as the same layout drawn with part a does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "harness.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;

// The settings file less its header line, as a circuit of its own.
void write_circuit(const fs::path& path, const std::vector<std::string>& part_lines,
                   const std::string& keystrokes = "") {
  const std::string settings = settings_with_parts(part_lines);
  std::ofstream(path, std::ios::binary) << "layout replay test\r\n"
                                        << settings.substr(settings.find("\r\n") + 2) << keystrokes;
}

// The text after a file's first line, which names the file.
std::string after_first_line(const std::string& text) {
  const std::size_t end = text.find('\n');
  return end == std::string::npos ? std::string() : text.substr(end + 1);
}

std::string repeated(const std::string& key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += key;
  return keys;
}

TEST(LayoutReplay, KeysAtTheNodeLimitAreRefusedAsTheyAreReplayed) {
  // From port 1, 101 one-degree lines make node 102, where a key without
  // Shift gives "Parts >100"; the key after it holds Shift and must not lend
  // it. The session's Gerber copper (Ctrl+G) and the one that --gerber
  // rebuilds from the saved file are then the same. With the Shift lent, the
  // second case joined port 2 to node 104 (a line drawn from port 3) in the
  // session, while the replay, whose limit is node 103, refused the join: a
  // port 2 feed in the window's copper only.
  struct Case {
    const char* what;
    std::string keys_at_limit;
    std::string saved_end;     // the last keystroke lines saved
    std::string refused_line;  // the keystroke line that must not be saved
  };
  const Case cases[] = {
      {"Right, then Shift+Right", "{Right}{Shift+Right}",
       " 205 102  right\r\n 182   0  shift-right\r\n", " 205 103  right"},
      {"port 3, a line, then 2 and Shift+Right", "#{Right}2{Shift+Right}",
       " 205 102  right\r\n  35   0  shift-3\r\n 205 104  right\r\n 182   0  shift-right\r\n",
       "  50 104  2"},
  };
  for (const Case& c : cases) {
    const fs::path dir = fresh_dir("layout_limit");
    write_circuit(dir / "LIM.MIV", {"t 50O 1D"});
    const RunResult session =
        run_mivo({.args = {"LIM.MIV"},
                  .keys = "{F1}!" + repeated("{Right}", 101) + c.keys_at_limit +
                          "{F2}{Ctrl+S}{Enter}{Ctrl+G}SESSION{Enter}",
                  .work_dir = dir});
    EXPECT_EQ(session.beeps, 1) << c.what << ": the Parts >100 refusal";
    const std::string saved = file_text(dir / "LIM.MIV");
    EXPECT_TRUE(saved.ends_with(c.saved_end)) << c.what << "\n" << saved.substr(saved.size() - 200);
    EXPECT_FALSE(contains(saved, c.refused_line)) << c.what;

    const RunResult batch = run_mivo(
        {.args = {"--gerber", "LIM.MIV", "--output-dir", "out"}, .dump = false, .work_dir = dir});
    ASSERT_EQ(batch.status, 0) << c.what << batch.err;
    const std::string from_session = file_text(dir / "SESSION.GTL");
    ASSERT_FALSE(from_session.empty()) << c.what;
    const std::string rebuilt = file_text(dir / "out" / "LIM.GTL");
    EXPECT_TRUE(after_first_line(rebuilt) == after_first_line(from_session))
        << c.what << ": " << rebuilt.size() << " bytes rebuilt, " << from_session.size()
        << " in the session";
    fs::remove_all(dir);
  }
}

TEST(LayoutReplay, TheThousandthKeyIsRefusedAndTheSavedFileRebuildsTheSession) {
  // '!' and 997 grounds (at no node: they change nothing but are recorded)
  // fill 998 entries, a line from port 1 the 999th; the ground at its end is
  // one key too many. It is refused ("Too many keystrokes", a beep), so the
  // file saved holds every key the layout was drawn with and --gerber
  // rebuilds the session's copper; replacing entry 999 with it lost the line.
  const fs::path dir = fresh_dir("layout_full");
  write_circuit(dir / "FULL.MIV", {"t 50O 90D"});
  const RunResult session = run_mivo(
      {.args = {"FULL.MIV"},
       .keys = "{F1}!" + repeated("=", 997) + "{Right}={F2}{Ctrl+S}{Enter}{Ctrl+G}SESSION{Enter}",
       .work_dir = dir});
  EXPECT_EQ(session.beeps, 1);
  const std::string saved = file_text(dir / "FULL.MIV");
  EXPECT_TRUE(saved.ends_with("  61   0  =\r\n 205   2  right\r\n"))
      << saved.substr(saved.size() - 80);
  const RunResult batch = run_mivo(
      {.args = {"--gerber", "FULL.MIV", "--output-dir", "out"}, .dump = false, .work_dir = dir});
  ASSERT_EQ(batch.status, 0) << batch.err;
  const std::string from_session = file_text(dir / "SESSION.GTL");
  ASSERT_FALSE(from_session.empty());
  EXPECT_TRUE(after_first_line(file_text(dir / "out" / "FULL.GTL")) ==
              after_first_line(from_session));
  fs::remove_all(dir);
}

TEST(LayoutReplay, BatchRunsOfAPartAfterIMatchTheSamePartOnLineA) {
  // One transformer x -2 from port 1 to the right, port 2 joined at its far
  // end; once as part j (the long parts list), once as part a. Every batch
  // result of the two is the same but for the file name it quotes.
  const fs::path dir = fresh_dir("layout_part_j");
  auto circuit = [](char letter) {
    std::vector<std::string> parts;
    for (char blank = 'a'; blank < letter; ++blank) {
      parts.push_back(std::string("{Blank at Part ") + blank + " }");
    }
    parts.push_back("x -2");
    const std::string select = " " + std::to_string(int{letter}) + "   0  " + letter + "\r\n";
    return std::pair{parts, "\\c{ircuit}\r\n  33   0  shift-1\r\n" + select +
                                " 205   2  right\r\n  50   2  2\r\n"};
  };
  for (const char letter : {'j', 'a'}) {
    const auto [parts, keys] = circuit(letter);
    write_circuit(dir / (std::string(1, static_cast<char>(letter - 'a' + 'A')) + ".MIV"), parts,
                  keys);
  }
  struct Mode {
    const char* what;
    std::vector<std::string> args;  // %: the circuit's letter in capitals
    std::string output;             // the file written, with % for the letter
  };
  const Mode modes[] = {
      {"--analyse", {"--analyse", "%.MIV", "--output", "%.s2p"}, "%.s2p"},
      {"--time step", {"--analyse", "%.MIV", "--time", "step", "--output", "%.txt"}, "%.txt"},
      {"--gerber", {"--gerber", "%.MIV", "--output-dir", "%"}, "%/%.GTL"},
      {"--artwork-png", {"--artwork-png", "%.MIV", "--output", "%.png"}, "%.png"},
  };
  auto with_letter = [](std::string text, char letter) {
    for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%')) {
      text[at] = static_cast<char>(letter - 'a' + 'A');
    }
    return text;
  };
  for (const Mode& mode : modes) {
    std::string results[2];
    for (int i = 0; i < 2; ++i) {
      const char letter = i == 0 ? 'j' : 'a';
      RunSpec request{.dump = false, .work_dir = dir};
      for (const std::string& arg : mode.args) request.args.push_back(with_letter(arg, letter));
      const RunResult run = run_mivo(request);
      ASSERT_EQ(run.status, 0) << mode.what << " of part " << letter << ": " << run.err;
      results[i] = file_text(dir / with_letter(mode.output, letter));
      ASSERT_FALSE(results[i].empty()) << mode.what << " of part " << letter;
    }
    // The Touchstone file, the time response and the Gerber copper quote
    // the file on their first line; the picture quotes nothing.
    const bool png = mode.output.ends_with(".png");
    EXPECT_EQ(png ? results[0] : after_first_line(results[0]),
              png ? results[1] : after_first_line(results[1]))
        << mode.what;
  }
  fs::remove_all(dir);
}

// The PARTS window that follows a stopped replay draws its long view where
// the box stood; it shows the box after drawing itself.
TEST(LayoutReplay, CircuitChangedShowsOverTheLongPartsList) {
  // A node number the keys do not give stops the replay at its first key;
  // the box must show whether the part drawn is on line a or on line j.
  for (const char letter : {'a', 'j'}) {
    const fs::path dir = fresh_dir("layout_changed");
    std::vector<std::string> parts;
    for (char blank = 'a'; blank < letter; ++blank) {
      parts.push_back(std::string("{Blank at Part ") + blank + " }");
    }
    parts.push_back("x -2");
    write_circuit(dir / "C.MIV", parts,
                  "\\c{ircuit}\r\n " + std::to_string(int{letter}) + "   0  " + letter +
                      "\r\n 205   7  right\r\n");
    const RunResult run = run_mivo({.args = {"C.MIV"}, .keys = "{F1}", .work_dir = dir});
    EXPECT_TRUE(contains(run.dump, "Circuit changed")) << "part " << letter << "\n" << run.dump;
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace mivo::test
