// SPDX-License-Identifier: GPL-3.0-or-later
// Circuit files end to end: the real mivo reads a file, the user changes the
// circuit, and saves through the exit offer, the PLOT window or before
// reading another file; backups, questions, failures and the settings file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "harness.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;

// A proper circuit: the shipped board with a comment line and two parts.
std::string circuit(const std::string& comment, const std::string& part_a) {
  std::string text = settings_with_parts({part_a, "l 10nH"});
  text = text.substr(text.find("\r\n") + 2);  // no settings header
  return comment.empty() ? text : comment + "\r\n" + text;
}

void write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool holds(const fs::path& path, const std::string& part) {
  return contains(file_text(path), part);
}

// Files in the folder apart from those named.
std::vector<std::string> other_files(const fs::path& dir, std::vector<std::string> known) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) found.push_back(name);
  }
  return found;
}

TEST(CircuitFiles, NamedFileIsReadIntoTheWindows) {
  const auto dir = fresh_dir("read");
  write(dir / "AMP.MIV", circuit("a 50 ohm line", "t 50O 90D"));
  const RunResult run = run_mivo({.args = {"AMP"}, .work_dir = dir});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(contains(run.row(15), "File : AMP")) << run.dump;
  EXPECT_EQ(left_window_row(run, 12), "a t 50\u03A9 90\u00B0");
  EXPECT_EQ(left_window_row(run, 13), "b l 10nH");
  EXPECT_EQ(left_window_row(run, 14), "c");
  // The comment line is the circuit's note.
  const RunResult note = run_mivo({.args = {"AMP"}, .keys = "{Ctrl+N}", .work_dir = dir});
  EXPECT_TRUE(contains(note.dump, "a 50 ohm line")) << note.dump;
  fs::remove_all(dir);
}

TEST(CircuitFiles, ExitOffersToSaveAndTheOldFileBecomesTheBackup) {
  const auto dir = fresh_dir("exit-save");
  const std::string before = circuit("", "t 50O 90D");
  write(dir / "AMP.MIV", before);
  // Part a becomes a 75 ohm line; Esc offers to save; y, Enter on the empty
  // name saves to the current file; Esc confirms the exit.
  const RunResult offer = run_mivo({.args = {"AMP"}, .keys = "{Home}t 75{Esc}", .work_dir = dir});
  EXPECT_TRUE(contains(offer.dump, "AMP.MIV")) << offer.dump;
  EXPECT_TRUE(contains(offer.dump, "has been changed"));
  EXPECT_TRUE(contains(offer.dump, "Save?  Press Y/N"));
  const RunResult prompt = run_mivo({.args = {"AMP"}, .keys = "{Home}t 75{Esc}y", .work_dir = dir});
  EXPECT_TRUE(contains(prompt.dump, "Save to <AMP.MIV>")) << prompt.dump;
  EXPECT_EQ(file_text(dir / "AMP.MIV"), before);  // nothing written yet

  const RunResult saved =
      run_mivo({.args = {"AMP"}, .keys = "{Home}t 75{Esc}y{Enter}{Esc}", .work_dir = dir});
  EXPECT_EQ(saved.status, 0);
  EXPECT_TRUE(holds(dir / "AMP.MIV", "\r\nt 75O 90D\r\n")) << file_text(dir / "AMP.MIV");
  EXPECT_EQ(file_text(dir / "AMP.BAK"), before);
  EXPECT_TRUE(other_files(dir, {"AMP.MIV", "AMP.BAK"}).empty());
  // Read again, the saved file gives the changed circuit; saved unchanged it
  // is written back byte for byte.
  const std::string after = file_text(dir / "AMP.MIV");
  const RunResult again =
      run_mivo({.args = {"AMP"}, .keys = "{F4}{Tab}{Tab}{Tab}{Esc}y{Enter}{Esc}", .work_dir = dir});
  EXPECT_EQ(left_window_row(again, 12), "a t 75\u03A9 90\u00B0");
  EXPECT_EQ(file_text(dir / "AMP.MIV"), after);
  EXPECT_EQ(file_text(dir / "AMP.BAK"), after);
  fs::remove_all(dir);
}

TEST(CircuitFiles, CtrlSInThePlotWindowSaves) {
  const auto dir = fresh_dir("ctrl-s");
  const std::string before = circuit("", "t 50O 90D");
  write(dir / "AMP.MIV", before);
  for (const char* key : {"{Ctrl+S}", "{Alt+A}"}) {
    const RunResult run = run_mivo(
        {.args = {"AMP"}, .keys = std::string("{F2}") + key + "COPY{Enter}", .work_dir = dir});
    EXPECT_TRUE(contains(run.row(15), "File : COPY")) << key << "\n" << run.dump;
    EXPECT_TRUE(holds(dir / "COPY.MIV", "\r\nt 50O 90D\r\n")) << key;
    fs::remove(dir / "COPY.MIV");
    fs::remove(dir / "COPY.BAK");
  }
  EXPECT_EQ(file_text(dir / "AMP.MIV"), before);
  fs::remove_all(dir);
}

TEST(CircuitFiles, UnchangedCircuitIsNotOfferedAndDecliningKeepsTheFile) {
  const auto dir = fresh_dir("no-offer");
  const std::string before = circuit("", "t 50O 90D");
  write(dir / "AMP.MIV", before);
  const RunResult plain = run_mivo({.args = {"AMP"}, .keys = "{Esc}", .work_dir = dir});
  EXPECT_TRUE(contains(plain.dump, "Exit? Type Esc to")) << plain.dump;
  const RunResult declined =
      run_mivo({.args = {"AMP"}, .keys = "{Home}t 75{Esc}n{Esc}", .work_dir = dir});
  EXPECT_EQ(declined.status, 0);
  EXPECT_EQ(file_text(dir / "AMP.MIV"), before);
  EXPECT_FALSE(fs::exists(dir / "AMP.BAK"));
  fs::remove_all(dir);
}

TEST(CircuitFiles, AnotherExistingNameAsksBeforeOverwriting) {
  const auto dir = fresh_dir("overwrite");
  write(dir / "AMP.MIV", circuit("", "t 50O 90D"));
  const std::string other = circuit("the other one", "t 60O 90D");
  write(dir / "OTHER.MIV", other);
  const std::string change = "{Home}t 75{Esc}yOTHER{Enter}";
  const RunResult asked = run_mivo({.args = {"AMP"}, .keys = change, .work_dir = dir});
  EXPECT_TRUE(contains(asked.dump, "File exists!")) << asked.dump;
  EXPECT_TRUE(contains(asked.dump, "OTHER.MIV"));
  EXPECT_TRUE(contains(asked.dump, "Over write? Y/N"));
  // n leaves it untouched; y replaces it and keeps the old one as OTHER.BAK.
  run_mivo({.args = {"AMP"}, .keys = change + "n{Esc}", .work_dir = dir});
  EXPECT_EQ(file_text(dir / "OTHER.MIV"), other);
  EXPECT_FALSE(fs::exists(dir / "OTHER.BAK"));
  const RunResult replaced =
      run_mivo({.args = {"AMP"}, .keys = change + "y{Esc}", .work_dir = dir});
  EXPECT_TRUE(contains(replaced.row(15), "File : OTHER")) << replaced.dump;
  EXPECT_TRUE(holds(dir / "OTHER.MIV", "\r\nt 75O 90D\r\n"));
  EXPECT_EQ(file_text(dir / "OTHER.BAK"), other);
  // A new name needs no question; lower case gets a lower-case extension.
  run_mivo({.args = {"AMP"}, .keys = "{Home}t 75{Esc}yfresh{Enter}{Esc}", .work_dir = dir});
  EXPECT_TRUE(holds(dir / "fresh.miv", "\r\nt 75O 90D\r\n"));
  fs::remove_all(dir);
}

TEST(CircuitFiles, EscInTheNameEntryWritesNothingAndEndsTheOffer) {
  const auto dir = fresh_dir("esc-name");
  const std::string before = circuit("", "t 50O 90D");
  write(dir / "AMP.MIV", before);
  // After the cancelled save the exit is resumed with x; the next Esc asks
  // only whether to exit.
  const RunResult run =
      run_mivo({.args = {"AMP"}, .keys = "{Home}t 75{Esc}y{Esc}x{Esc}", .work_dir = dir});
  EXPECT_TRUE(contains(run.dump, "Exit? Type Esc to")) << run.dump;
  EXPECT_FALSE(contains(run.dump, "has been changed"));
  EXPECT_EQ(file_text(dir / "AMP.MIV"), before);
  EXPECT_TRUE(other_files(dir, {"AMP.MIV"}).empty());
  fs::remove_all(dir);
}

TEST(CircuitFiles, BackupRules) {
  const auto dir = fresh_dir("backup");
  const std::string before = circuit("", "t 50O 90D");
  // An old backup that its owner may not write is kept: no new backup.
  write(dir / "AMP.MIV", before);
  write(dir / "AMP.BAK", "an old backup\r\n");
  fs::permissions(dir / "AMP.BAK", fs::perms::owner_read | fs::perms::group_read);
  run_mivo({.args = {"AMP"}, .keys = "{Home}t 75{Esc}y{Enter}{Esc}", .work_dir = dir});
  EXPECT_TRUE(holds(dir / "AMP.MIV", "\r\nt 75O 90D\r\n"));
  EXPECT_EQ(file_text(dir / "AMP.BAK"), "an old backup\r\n");
  // A writable one is replaced by the file saved over.
  fs::permissions(dir / "AMP.BAK", fs::perms::owner_write, fs::perm_options::add);
  const std::string saved = file_text(dir / "AMP.MIV");
  run_mivo({.args = {"AMP"}, .keys = "{Home}t 60{Esc}y{Enter}{Esc}", .work_dir = dir});
  EXPECT_EQ(file_text(dir / "AMP.BAK"), saved);
  // Saving to a .BAK name makes no backup of it.
  write(dir / "OLD.BAK", before);
  run_mivo({.args = {"AMP"}, .keys = "{Home}t 40{Esc}yOLD.BAK{Enter}y{Esc}", .work_dir = dir});
  EXPECT_TRUE(holds(dir / "OLD.BAK", "\r\nt 40O 90D\r\n"));
  EXPECT_TRUE(other_files(dir, {"AMP.MIV", "AMP.BAK", "OLD.BAK"}).empty());
  fs::remove_all(dir);
}

TEST(CircuitFiles, FailedSaveKeepsTheFileAndTheCircuit) {
  const auto dir = fresh_dir("save-fails");
  // A circuit with stored results is larger than the file-size limit of the
  // run (16 blocks of 512 bytes), so its save cannot be written.
  std::string text = circuit("", "t 50O 90D");
  text = text.substr(0, text.find("\\p"));
  text =
      text.substr(0, text.find("\\k")) +
      "\\k\r\ndu 0\r\ndl -50\r\nfl 0\r\nfu 2\r\npts 201\r\nsr 1\r\nS 21\r\nS 11\r\nS 12\r\nS 22\r\n"
      "\\p\r\nt 50O 90D\r\n\\s\r\n";
  for (int n = 0; n < 201; ++n) {
    text += std::to_string(n * 0.01) + " 0.5 10.0 0.5 20.0 0.5 30.0 0.5 40.0\r\n";
  }
  write(dir / "BIG.MIV", text);
  const RunResult run = run_mivo({.args = {"BIG"},
                                  .keys = "{Wait}{Home}t 75{Esc}y{Enter}",
                                  .work_dir = dir,
                                  .file_size_blocks = 16});
  EXPECT_TRUE(contains(run.dump, "Invalid filename")) << run.dump;
  EXPECT_TRUE(contains(run.dump, "or disc error"));
  EXPECT_TRUE(contains(run.dump, "DOS Error 27"));  // EFBIG
  EXPECT_EQ(file_text(dir / "BIG.MIV"), text);
  EXPECT_TRUE(other_files(dir, {"BIG.MIV"}).empty());  // no backup, no temporary file
  // The program did not end: the window goes on, and the next Esc offers
  // the changed circuit again.
  const RunResult again = run_mivo({.args = {"BIG"},
                                    .keys = "{Wait}{Home}t 75{Esc}y{Enter}{Enter}{Esc}",
                                    .work_dir = dir,
                                    .file_size_blocks = 16});
  EXPECT_TRUE(contains(again.dump, "has been changed")) << again.dump;
  fs::remove_all(dir);
}

TEST(CircuitFiles, FolderThatDoesNotExistHasNoRoom) {
  const auto dir = fresh_dir("no-room");
  const std::string before = circuit("", "t 50O 90D");
  write(dir / "AMP.MIV", before);
  const RunResult run = run_mivo(
      {.args = {"AMP"}, .keys = "{Home}t 75{Esc}y/no/such/folder/X{Enter}", .work_dir = dir});
  EXPECT_TRUE(contains(run.dump, "Full, bad, or")) << run.dump;
  EXPECT_TRUE(contains(run.dump, "non existant disc"));
  EXPECT_EQ(file_text(dir / "AMP.MIV"), before);
  EXPECT_TRUE(other_files(dir, {"AMP.MIV"}).empty());
  fs::remove_all(dir);
}

TEST(CircuitFiles, CtrlROffersToSaveAndReadsAnotherFile) {
  const auto dir = fresh_dir("ctrl-r");
  write(dir / "AMP.MIV", circuit("", "t 50O 90D"));
  write(dir / "OTHER.MIV", circuit("", "t 60O 90D"));
  const RunResult run =
      run_mivo({.args = {"AMP"}, .keys = "{Home}t 75{Ctrl+R}nOTHER{Enter}", .work_dir = dir});
  EXPECT_TRUE(contains(run.row(15), "File : OTHER")) << run.dump;
  EXPECT_EQ(left_window_row(run, 12), "a t 60\u03A9 90\u00B0");
  const RunResult asked =
      run_mivo({.args = {"AMP"}, .keys = "{Home}t 75{Ctrl+R}", .work_dir = dir});
  EXPECT_TRUE(contains(asked.dump, "has been changed")) << asked.dump;
  const RunResult prompt = run_mivo({.args = {"AMP"}, .keys = "{Ctrl+R}", .work_dir = dir});
  EXPECT_TRUE(contains(prompt.dump, "File to read:")) << prompt.dump;
  // A name that is not there: the message, and the circuit stays.
  const RunResult missing =
      run_mivo({.args = {"AMP"}, .keys = "{Ctrl+R}NOSUCH{Enter}", .work_dir = dir});
  EXPECT_TRUE(contains(missing.dump, "File not found")) << missing.dump;
  EXPECT_TRUE(contains(missing.dump, "NOSUCH.MIV"));
  EXPECT_TRUE(contains(missing.row(15), "File : AMP"));
  EXPECT_EQ(left_window_row(missing, 12), "a t 50\u03A9 90\u00B0");
  fs::remove_all(dir);
}

TEST(CircuitFiles, ImproperFileFallsBackToThePreviousOne) {
  const auto dir = fresh_dir("improper");
  write(dir / "AMP.MIV", circuit("", "t 50O 90D"));
  write(dir / "BAD.MIV", "\\k{ey}\r\ndu 0\r\n" + circuit("", "t 60O 90D"));
  const RunResult run =
      run_mivo({.args = {"AMP"}, .keys = "{Home}t 75{Ctrl+R}nBAD{Enter}", .work_dir = dir});
  EXPECT_TRUE(contains(run.row(15), "File : AMP")) << run.dump;
  EXPECT_EQ(left_window_row(run, 12), "a t 50\u03A9 90\u00B0");  // read again from the file
  // At start-up the previous file is the settings file.
  const RunResult shown = run_mivo({.args = {"BAD"}, .work_dir = dir});
  EXPECT_EQ(shown.status, 0);
  EXPECT_TRUE(contains(shown.row(15), "File : SETUP")) << shown.dump;
  EXPECT_EQ(left_window_row(shown, 12), "a l 50 \u03A9");
  fs::remove_all(dir);
}

TEST(CircuitFiles, FaultyBoardAndBadUnits) {
  const auto dir = fresh_dir("faulty");
  std::string sixteen = circuit("", "t 50O 90D");
  const auto m_line = sixteen.find("m     0.600");
  sixteen.erase(m_line, sixteen.find("\r\n", m_line) + 2 - m_line);
  write(dir / "SHORT.MIV", sixteen);
  const RunResult faulty = run_mivo({.args = {"SHORT"}, .work_dir = dir});
  EXPECT_EQ(faulty.status, 8);
  EXPECT_TRUE(contains(faulty.dump, "SHORT.MIV")) << faulty.dump;
  EXPECT_TRUE(contains(faulty.dump, "has a faulty line"));
  EXPECT_TRUE(contains(faulty.dump, "for unit p"));

  std::string bad_unit = circuit("", "t 50O 90D");
  bad_unit.replace(bad_unit.find("zd   50.000  Ohms"), 17, "zd   50Ohms");
  write(dir / "UNIT.MIV", bad_unit);
  const RunResult report = run_mivo({.args = {"UNIT"}, .work_dir = dir});
  EXPECT_TRUE(contains(report.dump, ".MIV has bad unit")) << report.dump;
  EXPECT_TRUE(contains(report.dump, "zd number. Default"));
  EXPECT_TRUE(contains(report.dump, "used. Press a key"));
  // A key goes on with zd at its default.
  const RunResult after = run_mivo({.args = {"UNIT"}, .keys = "x", .work_dir = dir});
  EXPECT_EQ(left_window_row(after, 23), "zd   50.000  \u03A9");
  fs::remove_all(dir);
}

TEST(SettingsFile, MissingEverywhereIsMadeAndEndsWithCodeTen) {
  const auto dir = fresh_dir("no-settings");
  const RunResult run = run_mivo(
      {.keys = "x", .work_dir = dir, .settings = nullopt_settings(), .env = {"PATH=/nonexistent"}});
  EXPECT_EQ(run.status, 10);
  EXPECT_TRUE(contains(run.dump, "Made SETUP.MIV")) << run.dump;
  EXPECT_EQ(file_text(dir / "SETUP.MIV"), file_text(MIVO_SETUP_FILE));
  // Started again, it runs on the settings file it made.
  fs::remove_all(dir);
}

TEST(SettingsFile, FoundInTheCurrentFolderOrOnThePath) {
  const auto dir = fresh_dir("settings-path");
  const auto bin = dir / "bin";
  fs::create_directories(bin);
  write(bin / "SETUP.MIV", settings_with_parts({"t 33O 90D"}));
  const RunResult on_path = run_mivo({.keys = "x",
                                      .work_dir = dir,
                                      .settings = nullopt_settings(),
                                      .env = {"PATH=/nonexistent:" + bin.string()}});
  EXPECT_EQ(on_path.status, 0);
  EXPECT_EQ(left_window_row(on_path, 12), "a t 33\u03A9 90\u00B0") << on_path.dump;
  write(dir / "SETUP.MIV", settings_with_parts({"t 44O 90D"}));
  const RunResult here = run_mivo({.keys = "x",
                                   .work_dir = dir,
                                   .settings = nullopt_settings(),
                                   .env = {"PATH=" + bin.string()}});
  EXPECT_EQ(left_window_row(here, 12), "a t 44\u03A9 90\u00B0") << here.dump;
  fs::remove_all(dir);
}

TEST(SettingsFile, ImproperSettingsEndWithCodeNine) {
  const RunResult run = run_mivo({.keys = "x", .settings = "no sections here\r\n"});
  EXPECT_EQ(run.status, 9);
  EXPECT_TRUE(contains(run.dump, "or is invalid")) << run.dump;
}

TEST(SettingsFile, SavingToSetupRecordsPathAndColour) {
  const auto dir = fresh_dir("save-setup");
  fs::create_directories(dir / "work");
  // F6 changes the colour, which changes the settings circuit; the path
  // entry sets the data path; "SETUP" saves to the program's folder.
  const RunResult run = run_mivo(
      {.keys = "x{F6}{Ctrl+P}" + (dir / "work").string() + "{Enter}{Esc}ySETUP{Enter}y{Esc}",
       .work_dir = dir,
       .settings = settings_with_parts({})});
  EXPECT_EQ(run.status, 0) << run.dump;
  std::string header = "{" + (dir / "work").string();
  header.resize(68, ' ');
  EXPECT_TRUE(run.settings_after.starts_with(header + " Colour  1}\r\n\\b{oard}"))
      << run.settings_after.substr(0, 200);
  fs::remove_all(dir);
}

TEST(DataPath, EnteredPathMustExist) {
  const auto dir = fresh_dir("data-path");
  fs::create_directories(dir / "work");
  write(dir / "AMP.MIV", circuit("", "t 50O 90D"));
  const RunResult missing =
      run_mivo({.args = {"AMP"}, .keys = "{Ctrl+P}nowhere{Enter}", .work_dir = dir});
  EXPECT_TRUE(contains(missing.dump, "Path does")) << missing.dump;
  EXPECT_TRUE(contains(missing.dump, "not exist!"));
  EXPECT_TRUE(contains(missing.dump, "nowhere"));
  // An entered folder (its trailing / dropped) is where names are saved.
  run_mivo({.args = {"AMP"},
            .keys = "{Ctrl+P}work/{Enter}{Home}t 75{Esc}yCOPY{Enter}{Esc}",
            .work_dir = dir});
  EXPECT_TRUE(holds(dir / "work" / "COPY.MIV", "\r\nt 75O 90D\r\n"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mivo::test

namespace mivo::test {
namespace {

TEST(Examples, OpenWithTheirLayoutAndSaveBackUnchanged) {
  const auto examples = std::filesystem::path(MIVO_SOURCE_DIR) / "examples";
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    if (entry.path().extension() != ".MIV") continue;
    const std::string name = entry.path().stem().string();
    const auto dir = fresh_dir("example-" + name);
    std::filesystem::copy_file(entry.path(), dir / entry.path().filename());
    // Opened, the layout is rebuilt from its keystrokes without a complaint.
    const RunResult opened = run_mivo({.args = {name}, .work_dir = dir});
    EXPECT_EQ(opened.status, 0) << name;
    EXPECT_TRUE(contains(opened.row(15), "File : " + name)) << opened.dump;
    EXPECT_FALSE(contains(opened.dump, "Circuit changed")) << opened.dump;
    EXPECT_FALSE(contains(opened.dump, "Improper")) << opened.dump;
    // The board type round and back marks the circuit changed; saved, it
    // is the same file again.
    run_mivo({.args = {name},
              .keys = "{Wait}{F4}{Tab}{Tab}{Tab}{F3}{Wait}{Esc}y{Enter}{Esc}",
              .work_dir = dir});
    EXPECT_TRUE(std::filesystem::exists(dir / (name + ".BAK"))) << name;
    EXPECT_EQ(file_text(dir / entry.path().filename()), file_text(entry.path())) << name;
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
}  // namespace mivo::test
