// SPDX-License-Identifier: GPL-3.0-or-later
// The call a shim stands in front of: the next definition of the name after
// the shim's own.
#pragma once

#include <dlfcn.h>
#include <string.h>

// dlsym's object pointer as a function pointer, the way POSIX allows.
static inline void next_call(const char* name, void* call, size_t size) {
  void* found = dlsym(RTLD_NEXT, name);
  memcpy(call, &found, size);
}
