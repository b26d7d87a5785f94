// SPDX-License-Identifier: GPL-3.0-or-later
// A machine with little free memory for a program run under LD_PRELOAD: with
// MIVO_FAULT_FREE_BYTES set, sysconf(_SC_AVPHYS_PAGES) counts that many bytes
// in pages.
#define _GNU_SOURCE
#include <stdlib.h>
#include <unistd.h>

#include "next_call.h"

typedef long (*SysconfCall)(int);

long sysconf(int name) {
  SysconfCall next = NULL;
  next_call("sysconf", &next, sizeof next);
  const char* bytes = getenv("MIVO_FAULT_FREE_BYTES");
  if (name != _SC_AVPHYS_PAGES || bytes == NULL) return next(name);
  const long page = next(_SC_PAGESIZE);
  return page > 0 ? atol(bytes) / page : next(name);
}
