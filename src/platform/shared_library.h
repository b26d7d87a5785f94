// SPDX-License-Identifier: GPL-3.0-or-later
// Libraries opened when first needed rather than linked: a run that never
// needs one maps none of it.
#pragma once

#include <dlfcn.h>

#include <string>

namespace mivo {

// The library by its soname, kept open for the rest of the run; nullptr with
// the loader's reason in error when it cannot be opened.
void* open_library(const char* soname, std::string& error);

// Looks up the library's entry by name into function; false when it has none.
template <typename Function>
bool look_up(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

}  // namespace mivo
