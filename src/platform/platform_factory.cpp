// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform_factory.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/headless.h"
#include "platform/os.h"
#include "platform/printer.h"
#include "platform/sdl_platform.h"
#include "platform/stop_signals.h"

namespace mivo {

namespace {

// Stands in for the window when the window module cannot be loaded: opening
// fails with the reason, which the program shows as a driver problem.
class UnavailableVideo final : public VideoOutput {
 public:
  explicit UnavailableVideo(std::string reason) : reason_(std::move(reason)) {}
  bool open(std::string& error) override {
    error = reason_;
    return false;
  }
  void close() override {}
  void present(std::span<const std::uint8_t>, int, int,
               std::span<const std::uint32_t, 16>) override {}

 private:
  std::string reason_;
};

// The module lies next to the executable in the build tree and in
// <prefix>/lib/mivo once installed (found from the executable's folder, so an
// install under any prefix works).
std::string sdl_module_path() {
  const std::string dir = os::program_dir();
  const std::string beside = dir + "/" + kSdlModuleFile;
  if (os::is_regular_file(beside)) return beside;
  const std::string installed = std::filesystem::path(dir).parent_path().string() + "/" +
                                kSdlModuleInstallDir + "/" + kSdlModuleFile;
  return os::is_regular_file(installed) ? installed : beside;
}

bool load_sdl_services(SdlModuleRequest& request, std::string& error) {
  const std::string path = sdl_module_path();
  // The module stays loaded for the rest of the run: the services are its code.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = dlerror();
    error = "cannot load " + path + (reason != nullptr ? std::string(": ") + reason : "");
    return false;
  }
  auto entry = reinterpret_cast<SdlModuleEntry>(dlsym(module, kSdlModuleEntry));
  if (entry == nullptr || !entry(&request)) {
    error = path + " belongs to another build of Mivo";
    return false;
  }
  return true;
}

}  // namespace

Platform make_platform(bool headless, std::vector<KeyEvent> script, void (*display_gone)()) {
  if (headless) return make_headless_platform(std::move(script));
  SdlModuleRequest request;
  request.wake_fd = stop_signal_fd();
  request.display_gone = display_gone;
  std::string error;
  if (!load_sdl_services(request, error)) {
    Platform platform = make_headless_platform(std::move(script));
    platform.headless = false;
    platform.video = std::make_unique<UnavailableVideo>(error);
    return platform;
  }
  Platform platform;
  platform.video.reset(request.video);
  std::unique_ptr<Keyboard> keyboard(request.keyboard);
  // A script, if any, is typed before the keyboard takes over.
  if (!script.empty()) {
    keyboard = std::make_unique<ScriptKeyboard>(std::move(script), std::move(keyboard));
  }
  platform.keyboard = std::move(keyboard);
  platform.clock.reset(request.clock);
  platform.speaker.reset(request.speaker);
  platform.printer = make_stream_printer();
  return platform;
}

}  // namespace mivo
