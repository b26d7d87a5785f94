// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL2 back-ends live in a module of their own (mivo-sdl.so, built next to
// the executable) that the program loads only when it opens a window, so that
// headless and batch runs never map the window and sound libraries.
#pragma once

#include "platform/platform.h"

namespace mivo {

inline constexpr const char* kSdlModuleFile = "mivo-sdl.so";
// Where an install puts the module, relative to the prefix.
inline constexpr const char* kSdlModuleInstallDir = "lib/mivo";
inline constexpr const char* kSdlModuleEntry = "mivo_sdl_make_services";
// Changes whenever the interfaces handed across change, so that a module of
// another build is refused rather than called.
inline constexpr int kSdlModuleInterface = 2;

// What the module's entry receives and fills.
struct SdlModuleRequest {
  int interface_version = kSdlModuleInterface;
  const char* program_version = MIVO_VERSION;
  // Read end of the stop-signal pipe: a byte there ends the event wait.
  int wake_fd = -1;
  // Called when the display connection is gone (it must not return).
  void (*display_gone)() = nullptr;
  // Filled by the module; the caller owns them.
  VideoOutput* video = nullptr;
  Keyboard* keyboard = nullptr;
  Clock* clock = nullptr;
  Speaker* speaker = nullptr;
};

// The module's entry: fills the services; false when the request is of
// another build.
using SdlModuleEntry = bool (*)(SdlModuleRequest* request);

}  // namespace mivo
