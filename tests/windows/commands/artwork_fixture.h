// SPDX-License-Identifier: GPL-3.0-or-later
// A headless program in the PLOT window with a recording printer, for the
// artwork's dialogues and streams.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../artwork/layout_builder.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "windows/program.h"

namespace mivo::test {

// Answers the status check from a list (its last entry repeats) and keeps
// every byte it is sent.
class RecordingPrinter final : public Printer {
 public:
  void set_fallback_file(const std::string& path) override { fallback = path; }
  std::string destination_name() override { return "recording"; }
  int status() override {
    const std::size_t i = std::min<std::size_t>(status_calls++, statuses.size() - 1);
    return statuses[i];
  }
  bool initialise() override {
    ++initialisations;
    return opens;
  }
  bool send(std::string_view data) override {
    if (fail_sends) return false;
    bytes += data;
    return true;
  }
  bool finish() override {
    ++finishes;
    return true;
  }

  std::vector<int> statuses{kPrinterReady};
  std::size_t status_calls = 0;
  int initialisations = 0;
  int finishes = 0;
  bool opens = true;
  bool fail_sends = false;
  std::string bytes;
  std::string fallback;
};

class ArtworkProgram {
 public:
  explicit ArtworkProgram(std::string_view script = "") {
    std::string error;
    auto keys = key::parse_key_script(script, error);
    EXPECT_TRUE(keys) << error;
    platform = make_headless_platform(keys ? *keys : std::vector<KeyEvent>{});
    auto recorder = std::make_unique<RecordingPrinter>();
    printer = recorder.get();
    platform.printer = std::move(recorder);
    program = std::make_unique<Program>(platform);
    program->screen.display.open_graphics(error);
    program->screen.graphics_active = true;
    program->circuit.messages.message_column = 1;
    program->screen.current_window = kPlotWindow;
    builder = std::make_unique<LayoutBuilder>(program->circuit.board, program->circuit.layout);
  }

  // The character cells of the screen, one row a line.
  std::string screen() const { return program->screen.display.dump_cells(); }
  bool on_screen(const std::string& text) const { return screen().find(text) != std::string::npos; }
  int beeps() const { return static_cast<CountingSpeaker&>(*platform.speaker).beeps; }
  std::uint64_t elapsed_ms() const { return platform.clock->milliseconds(); }

  Platform platform;
  RecordingPrinter* printer = nullptr;
  std::unique_ptr<Program> program;
  std::unique_ptr<LayoutBuilder> builder;
};

}  // namespace mivo::test
