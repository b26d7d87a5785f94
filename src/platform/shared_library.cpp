// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shared_library.h"

namespace mivo {

void* open_library(const char* soname, std::string& error) {
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    error = reason != nullptr ? reason : std::string("cannot open ") + soname;
  }
  return library;
}

}  // namespace mivo
