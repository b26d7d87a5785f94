// SPDX-License-Identifier: GPL-3.0-or-later
// Where an installed Mivo finds its settings, data folder and window module,
// and where it writes settings it may not write in place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "files/files_state.h"
#include "files/paths.h"
#include "frame/options.h"
#include "platform/os.h"

namespace mivo {
namespace {

namespace fs = std::filesystem;

struct Scratch {
  fs::path root = fs::temp_directory_path() / ("mivo-install-" + std::to_string(::getpid()));
  Scratch() {
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~Scratch() { fs::remove_all(root); }
};

// Sets an environment variable for one test and puts the old value back.
class EnvValue {
 public:
  EnvValue(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvValue() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

void touch(const fs::path& path) { std::ofstream(path) << "s"; }

TEST(InstallPaths, PersonalSettingsFolderFollowsXdg) {
  EnvValue home("HOME", "/home/someone");
  {
    EnvValue xdg("XDG_CONFIG_HOME", "/elsewhere/config");
    EXPECT_EQ(personal_settings_folder(), "/elsewhere/config/mivo");
  }
  {
    EnvValue xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(personal_settings_folder(), "/home/someone/.config/mivo");
  }
  {
    // A relative value is not a valid base folder and is ignored.
    EnvValue xdg("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(personal_settings_folder(), "/home/someone/.config/mivo");
  }
}

TEST(InstallPaths, PersonalCopyIsSearchedFirst) {
  const Scratch scratch;
  const fs::path personal = scratch.root / "config" / "mivo";
  const fs::path here = scratch.root / "here";
  const fs::path prog = scratch.root / "prog";
  fs::create_directories(personal);
  fs::create_directories(here);
  fs::create_directories(prog);
  touch(here / "SETUP.MIV");
  touch(prog / "SETUP.MIV");
  const std::string old_dir = os::current_dir();
  ASSERT_TRUE(os::change_dir(here.string()));
  FilesState files;
  files.program_dir = prog.string();
  EXPECT_EQ(find_settings_file(files, "", "/nonexistent", personal.string()), "SETUP.MIV");
  touch(personal / "SETUP.MIV");
  EXPECT_EQ(find_settings_file(files, "", "/nonexistent", personal.string()),
            (personal / "SETUP.MIV").string());
  ASSERT_TRUE(os::change_dir(old_dir));
}

TEST(InstallPaths, SettingsWrittenInPlaceOrToThePersonalCopy) {
  const Scratch scratch;
  EnvValue xdg("XDG_CONFIG_HOME", (scratch.root / "config").c_str());
  FilesState files;
  // A settings file the user may write is written where it is.
  files.settings_path = (scratch.root / "SETUP.MIV").string();
  touch(files.settings_path);
  EXPECT_EQ(settings_write_path(files, true), files.settings_path);
  // One in a folder that cannot be written goes to the personal copy, whose
  // folder is made only when asked.
  files.settings_path = (scratch.root / "no-such-folder" / "SETUP.MIV").string();
  const std::string personal = (scratch.root / "config" / "mivo" / "SETUP.MIV").string();
  EXPECT_EQ(settings_write_path(files, false), personal);
  EXPECT_FALSE(fs::exists(scratch.root / "config"));
  EXPECT_EQ(settings_write_path(files, true), personal);
  EXPECT_TRUE(fs::is_directory(scratch.root / "config" / "mivo"));
  // A folder in place of the file cannot be written either.
  fs::create_directories(scratch.root / "dir" / "SETUP.MIV");
  files.settings_path = (scratch.root / "dir" / "SETUP.MIV").string();
  EXPECT_EQ(settings_write_path(files, false), personal);
  if (::geteuid() != 0) {
    // A read-only installed file (root may write any file, so only for others).
    fs::create_directories(scratch.root / "share");
    files.settings_path = (scratch.root / "share" / "SETUP.MIV").string();
    touch(files.settings_path);
    fs::permissions(files.settings_path, fs::perms::owner_read);
    EXPECT_EQ(settings_write_path(files, false), personal);
  }
}

TEST(InstallPaths, DataFolderBesideTheInstalledProgram) {
  const Scratch scratch;
  fs::create_directories(scratch.root / "bin");
  // Without <prefix>/share/mivo the folder fixed at build time is used.
  EXPECT_EQ(installed_data_folder((scratch.root / "bin").string()), MIVO_DATA_DIR);
  fs::create_directories(scratch.root / "share" / "mivo");
  EXPECT_EQ(installed_data_folder((scratch.root / "bin").string()),
            (scratch.root / "share" / "mivo").string());
}

TEST(InstallPaths, DefaultDataPath) {
  FilesState files;
  files.program_dir = "/opt/build";
  files.start_dir = "/home/someone/circuits";
  // The folder it was started in, whether the settings lie beside the
  // program (a build tree) or elsewhere (installed).
  files.settings_path = "/opt/build/SETUP.MIV";
  EXPECT_EQ(default_data_path(files), "/home/someone/circuits");
  files.settings_path = "/usr/share/mivo/SETUP.MIV";
  EXPECT_EQ(default_data_path(files), "/home/someone/circuits");
  files.start_dir.clear();  // started in /
  EXPECT_EQ(default_data_path(files), "/");
}

// Every option that --help lists is described in the manual.
TEST(Manual, ListsEveryHelpOption) {
  std::ifstream file(std::string(MIVO_SOURCE_DIR) + "/data/mivo.1");
  ASSERT_TRUE(file);
  std::stringstream text;
  text << file.rdbuf();
  // groff writes a minus as "\-".
  const std::string manual = std::regex_replace(text.str(), std::regex(R"(\\-)"), "-");
  const std::string help = usage_text();
  const std::regex option(R"((^|[\s\[|])(--?[a-z][a-z-]*))");
  std::set<std::string> options;
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.insert((*it)[2]);
  }
  ASSERT_GE(options.size(), 5u) << help;
  for (const std::string& name : options) {
    // An option's own entry in OPTIONS starts a line with .B or .BI.
    const std::regex entry("\n\\.B[IR]? " + name + "([ ,\n])");
    EXPECT_TRUE(std::regex_search(manual, entry)) << name << " has no entry in the manual";
  }
}

}  // namespace
}  // namespace mivo
