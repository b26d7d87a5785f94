// SPDX-License-Identifier: GPL-3.0-or-later
// Read errors for a program run under LD_PRELOAD: every read of a file whose
// path matches MIVO_FAULT_READ_PATH (an fnmatch pattern, matched against the
// file's name alone when it holds no '/', else against the path as opened)
// fails with EIO. With MIVO_FAULT_READ_AFTER=N the first N bytes of each
// opening read normally, as from a disc whose fault lies further in.
//
// The descriptors opened for such a path are tracked through open, openat
// and fopen (libstdc++'s file streams open with fopen and read the
// descriptor with read and readv).
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include "next_call.h"

enum { kTrackedFds = 65536 };

// Bytes still to read normally on each faulty descriptor, plus one; 0 for a
// descriptor that reads normally.
static long long g_reads_left[kTrackedFds];

static int path_is_faulty(const char* path) {
  const char* pattern = getenv("MIVO_FAULT_READ_PATH");
  if (pattern == NULL || *pattern == '\0' || path == NULL) return 0;
  const char* name = path;
  if (strchr(pattern, '/') == NULL) {
    const char* slash = strrchr(path, '/');
    if (slash != NULL) name = slash + 1;
  }
  return fnmatch(pattern, name, 0) == 0;
}

static void track(int fd, const char* path) {
  if (fd < 0 || fd >= kTrackedFds) return;
  long long allowed = 0;
  if (path_is_faulty(path)) {
    const char* after = getenv("MIVO_FAULT_READ_AFTER");
    allowed = (after != NULL ? atoll(after) : 0) + 1;
  }
  __atomic_store_n(&g_reads_left[fd], allowed, __ATOMIC_RELAXED);
}

// How many of size bytes may be read from fd; -1 (errno EIO) when none.
static ssize_t readable(int fd, size_t size) {
  if (fd < 0 || fd >= kTrackedFds) return (ssize_t)size;
  const long long left = __atomic_load_n(&g_reads_left[fd], __ATOMIC_RELAXED);
  if (left == 0) return (ssize_t)size;
  if (left == 1 && size > 0) {
    errno = EIO;
    return -1;
  }
  return (size_t)(left - 1) < size ? (ssize_t)(left - 1) : (ssize_t)size;
}

static void count_read(int fd, ssize_t done) {
  if (fd < 0 || fd >= kTrackedFds || done <= 0) return;
  if (__atomic_load_n(&g_reads_left[fd], __ATOMIC_RELAXED) > 1) {
    __atomic_sub_fetch(&g_reads_left[fd], done, __ATOMIC_RELAXED);
  }
}

static mode_t mode_argument(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(arguments, int)
                                                                    : 0;
}

// The opening calls.

#define OPEN_CALL(name)                                  \
  int name(const char* path, int flags, ...) {           \
    va_list arguments;                                   \
    va_start(arguments, flags);                          \
    const mode_t mode = mode_argument(flags, arguments); \
    va_end(arguments);                                   \
    int (*next)(const char*, int, ...) = NULL;           \
    next_call(#name, &next, sizeof next);                \
    const int fd = next(path, flags, mode);              \
    track(fd, path);                                     \
    return fd;                                           \
  }

#define OPENAT_CALL(name)                                \
  int name(int dir, const char* path, int flags, ...) {  \
    va_list arguments;                                   \
    va_start(arguments, flags);                          \
    const mode_t mode = mode_argument(flags, arguments); \
    va_end(arguments);                                   \
    int (*next)(int, const char*, int, ...) = NULL;      \
    next_call(#name, &next, sizeof next);                \
    const int fd = next(dir, path, flags, mode);         \
    track(fd, path);                                     \
    return fd;                                           \
  }

OPEN_CALL(open)
OPEN_CALL(open64)
OPENAT_CALL(openat)
OPENAT_CALL(openat64)

// The checked forms _FORTIFY_SOURCE compiles open into.
int __open_2(const char* path, int flags) { return open(path, flags); }
int __open64_2(const char* path, int flags) { return open64(path, flags); }
int __openat_2(int dir, const char* path, int flags) { return openat(dir, path, flags); }
int __openat64_2(int dir, const char* path, int flags) { return openat64(dir, path, flags); }

#define FOPEN_CALL(name)                            \
  FILE* name(const char* path, const char* mode) {  \
    FILE* (*next)(const char*, const char*) = NULL; \
    next_call(#name, &next, sizeof next);           \
    FILE* file = next(path, mode);                  \
    if (file != NULL) track(fileno(file), path);    \
    return file;                                    \
  }

FOPEN_CALL(fopen)
FOPEN_CALL(fopen64)

int close(int fd) {
  track(fd, NULL);
  int (*next)(int) = NULL;
  next_call("close", &next, sizeof next);
  return next(fd);
}

int fclose(FILE* file) {
  if (file != NULL) track(fileno(file), NULL);
  int (*next)(FILE*) = NULL;
  next_call("fclose", &next, sizeof next);
  return next(file);
}

// The reading calls.

ssize_t read(int fd, void* data, size_t size) {
  const ssize_t allowed = readable(fd, size);
  if (allowed < 0) return -1;
  ssize_t (*next)(int, void*, size_t) = NULL;
  next_call("read", &next, sizeof next);
  const ssize_t done = next(fd, data, (size_t)allowed);
  count_read(fd, done);
  return done;
}

ssize_t __read_chk(int fd, void* data, size_t size, size_t data_size) {
  if (size > data_size) abort();  // what the checked call does on an overflow
  return read(fd, data, size);
}

ssize_t pread(int fd, void* data, size_t size, off_t offset) {
  const ssize_t allowed = readable(fd, size);
  if (allowed < 0) return -1;
  ssize_t (*next)(int, void*, size_t, off_t) = NULL;
  next_call("pread", &next, sizeof next);
  const ssize_t done = next(fd, data, (size_t)allowed, offset);
  count_read(fd, done);
  return done;
}

ssize_t pread64(int fd, void* data, size_t size, off64_t offset) {
  const ssize_t allowed = readable(fd, size);
  if (allowed < 0) return -1;
  ssize_t (*next)(int, void*, size_t, off64_t) = NULL;
  next_call("pread64", &next, sizeof next);
  const ssize_t done = next(fd, data, (size_t)allowed, offset);
  count_read(fd, done);
  return done;
}

ssize_t readv(int fd, const struct iovec* parts, int count) {
  size_t size = 0;
  for (int i = 0; i < count; ++i) size += parts[i].iov_len;
  const ssize_t allowed = readable(fd, size);
  if (allowed < 0) return -1;
  if ((size_t)allowed < size) {
    // Only the first bytes are readable: one plain read of what the first
    // part takes of them.
    const size_t first =
        count > 0 && parts[0].iov_len < (size_t)allowed ? parts[0].iov_len : (size_t)allowed;
    return count > 0 ? read(fd, parts[0].iov_base, first) : 0;
  }
  ssize_t (*next)(int, const struct iovec*, int) = NULL;
  next_call("readv", &next, sizeof next);
  const ssize_t done = next(fd, parts, count);
  count_read(fd, done);
  return done;
}
