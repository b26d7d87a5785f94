// SPDX-License-Identifier: GPL-3.0-or-later
// A system without one of the libraries Mivo opens when it needs them, for a
// program run under LD_PRELOAD: with MIVO_FAULT_NO_LIBRARY set to a soname,
// dlopen() of that name fails as it does when the library is not installed.
#define _GNU_SOURCE
#include <stdlib.h>
#include <string.h>

#include "next_call.h"

typedef void* (*OpenCall)(const char*, int);

void* dlopen(const char* name, int flags) {
  const char* missing = getenv("MIVO_FAULT_NO_LIBRARY");
  if (missing != NULL && name != NULL && strcmp(name, missing) == 0) return NULL;
  OpenCall next = NULL;
  next_call("dlopen", &next, sizeof next);
  return next(name, flags);
}
