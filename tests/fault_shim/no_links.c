// SPDX-License-Identifier: GPL-3.0-or-later
// A file system without hard links (FAT, exFAT, many FUSE and network file
// systems) for a program run under LD_PRELOAD: with MIVO_FAULT_NO_LINKS set,
// link() and linkat() fail with EPERM, as they do there.
#define _GNU_SOURCE
#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include "next_call.h"

typedef int (*LinkCall)(const char*, const char*);
typedef int (*LinkAtCall)(int, const char*, int, const char*, int);

static int links_fail(void) { return getenv("MIVO_FAULT_NO_LINKS") != NULL; }

int link(const char* from, const char* to) {
  if (links_fail()) {
    errno = EPERM;
    return -1;
  }
  LinkCall next = NULL;
  next_call("link", &next, sizeof next);
  return next(from, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  if (links_fail()) {
    errno = EPERM;
    return -1;
  }
  LinkAtCall next = NULL;
  next_call("linkat", &next, sizeof next);
  return next(from_dir, from, to_dir, to, flags);
}
