// SPDX-License-Identifier: GPL-3.0-or-later
// The printer back-end: where MIVO_PRINTER sends the bytes, what counts as
// ready, and files, pipes and spoolers that fail.
#include "platform/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/os.h"

namespace mivo {
namespace {

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PrinterDestination, OnlyTheUsersSettingCanBeACommand) {
  struct Case {
    const char* setting;
    const char* fallback;
    bool pipe;
    const char* target;
  };
  const Case cases[] = {
      {nullptr, "/data/ARTWORK.PRN", false, "/data/ARTWORK.PRN"},
      {"", "/data/ARTWORK.PRN", false, "/data/ARTWORK.PRN"},
      {"/dev/usb/lp0", "x", false, "/dev/usb/lp0"},
      {"|lp -o raw", "x", true, "lp -o raw"},
      {"|  lpr  ", "x", true, "lpr"},
      {"~/art.prn", "x", false, nullptr},  // the home folder's file
      // A data folder read from a circuit file is never run.
      {nullptr, "|rm -rf ~/ARTWORK.PRN", false, "|rm -rf ~/ARTWORK.PRN"},
  };
  for (const Case& c : cases) {
    const PrinterDestination d = printer_destination(c.setting, c.fallback);
    EXPECT_EQ(d.pipe, c.pipe) << (c.setting ? c.setting : "(unset)");
    EXPECT_EQ(d.target, c.target != nullptr ? c.target : os::home_dir() + "/art.prn");
  }
}

TEST(PrinterDestination, CommandMustNameAProgram) {
  EXPECT_TRUE(command_available("cat"));
  EXPECT_TRUE(command_available("/bin/sh -c true"));
  EXPECT_TRUE(command_available("LANG=C cat"));
  EXPECT_FALSE(command_available("LANG=C"));
  EXPECT_FALSE(command_available("mivo-no-such-spooler -x"));
  EXPECT_FALSE(command_available("/nonexistent/lp"));
  EXPECT_FALSE(command_available("   "));
}

class StreamPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("mivo-printer-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const char* old = std::getenv("MIVO_PRINTER");
    saved = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
  }
  void TearDown() override {
    if (saved) {
      ::setenv("MIVO_PRINTER", saved->c_str(), 1);
    } else {
      ::unsetenv("MIVO_PRINTER");
    }
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(folder);
  }
  void use(const std::string& setting) { ::setenv("MIVO_PRINTER", setting.c_str(), 1); }

  std::filesystem::path folder;
  std::optional<std::string> saved;
};

TEST_F(StreamPrinterTest, FallbackFileTakesTheBytesAndIsReplacedByTheNextPrint) {
  ::unsetenv("MIVO_PRINTER");
  StreamPrinter printer;
  const auto path = folder / "ARTWORK.PRN";
  printer.set_fallback_file(path.string());
  EXPECT_EQ(printer.status(), kPrinterReady);
  EXPECT_FALSE(std::filesystem::exists(path));  // the check opens nothing new
  ASSERT_TRUE(printer.initialise());
  EXPECT_TRUE(
      printer.send(std::string("\x1B"
                               "E first",
                               8)));
  EXPECT_TRUE(printer.finish());
  EXPECT_EQ(read_all(path), std::string("\x1B"
                                        "E first",
                                        8));
  ASSERT_TRUE(printer.initialise());
  EXPECT_TRUE(printer.send("second"));
  EXPECT_TRUE(printer.finish());
  EXPECT_EQ(read_all(path), "second");
}

TEST_F(StreamPrinterTest, DestinationsThatDoNotOpenAreOffline) {
  StreamPrinter printer;
  const auto locked = folder / "locked";
  std::filesystem::create_directories(locked);
  const auto fifo = folder / "no-reader";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string setting;
  };
  std::vector<Case> cases = {
      {"missing folder", (folder / "none" / "out.prn").string()},
      {"a folder", folder.string()},
      {"a pipe nobody reads", fifo.string()},
      {"unknown spooler", "|mivo-no-such-spooler"},
  };
  if (::geteuid() != 0) {
    // Root writes anywhere, so the folder without write permission only
    // stops other users.
    std::filesystem::permissions(
        locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    cases.push_back({"folder without write permission", (locked / "out.prn").string()});
  }
  for (const Case& c : cases) {
    use(c.setting);
    EXPECT_EQ(printer.status(), 0) << c.what;
  }
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

TEST_F(StreamPrinterTest, SpoolerCommandTakesTheBytesOnItsInput) {
  const auto out = folder / "spooled";
  use("|cat > '" + out.string() + "'");
  StreamPrinter printer;
  EXPECT_EQ(printer.status(), kPrinterReady);
  ASSERT_TRUE(printer.initialise());
  EXPECT_TRUE(printer.send(std::string("\x1BL\x01\x00\x80", 5)));
  EXPECT_TRUE(printer.finish());
  EXPECT_EQ(read_all(out), std::string("\x1BL\x01\x00\x80", 5));
}

TEST_F(StreamPrinterTest, SpoolerThatFailsOrQuitsEarlyIsAnError) {
  StreamPrinter printer;
  use("|false");
  ASSERT_TRUE(printer.initialise());
  printer.send("bytes");
  EXPECT_FALSE(printer.finish());  // its status is not 0
  // A spooler that ends before reading: the broken pipe is a failed write,
  // and the program lives on.
  use("|true");
  ASSERT_TRUE(printer.initialise());
  ::usleep(100000);
  bool sent = true;
  const std::string block(1 << 16, 'x');
  for (int i = 0; i < 64 && sent; ++i) sent = printer.send(block);
  EXPECT_FALSE(sent);
  EXPECT_FALSE(printer.finish());
}

TEST_F(StreamPrinterTest, FullDeviceIsAFailedWrite) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  use("/dev/full");
  StreamPrinter printer;
  EXPECT_EQ(printer.status(), kPrinterReady);
  ASSERT_TRUE(printer.initialise());
  EXPECT_FALSE(printer.send("bytes"));
  EXPECT_FALSE(printer.finish());
}

}  // namespace
}  // namespace mivo
