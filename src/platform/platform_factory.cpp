#include "platform/platform_factory.h"

#include "platform/headless.h"
#include "platform/printer.h"
#include "platform/sdl_platform.h"

namespace mivo {

Platform make_platform(bool headless, std::vector<KeyEvent> script) {
  if (headless) return make_headless_platform(std::move(script));
  Platform platform = make_sdl_platform(std::move(script));
  if (!platform.printer) platform.printer = make_stream_printer();
  return platform;
}

}  // namespace mivo
