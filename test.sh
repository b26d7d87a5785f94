#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds and runs every test: the debug build, the
# same suite under AddressSanitizer and UndefinedBehaviorSanitizer (each with
# installs into temporary prefixes, uninstalls and a run of the installed
# program on an example, the ctest "install_e2e"), the parallel analysis under
# ThreadSanitizer, the Debian package checked by lintian, and a short run of
# every fuzz target.
set -eu
cd "$(dirname "$0")"
tools/install-deps.sh
jobs="$(nproc)"

cmake --preset debug >/dev/null
cmake --build --preset debug -j"$jobs"
ctest --preset debug

cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan

# Circuits analysed in parallel threads, under ThreadSanitizer.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$jobs" --target mivo_tests
TSAN_OPTIONS=halt_on_error=1 build/tsan/mivo_tests --gtest_filter='ParallelAnalysis.*:SpreadSweep.*:BatchAnalysis.SweepsAreTheSameOnAnyNumberOfThreads:BatchAnalysis.CircuitsAnalysedAlongsideWriteWhatOneThreadWrites'

# The Debian package of a release build passes lintian with no error or
# warning; its file name carries the changelog's version.
cmake --preset package >/dev/null
cmake --build --preset package -j"$jobs"
(cd build/package && cpack -G DEB >/dev/null)
deb="build/package/mivo_$(dpkg-parsechangelog -l data/debian/changelog -S Version)_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "no $deb: does data/debian/changelog name the project's version?"; exit 1; }
lintian --fail-on error,warning "$deb"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
for fuzzer in build/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  echo "fuzzing $(basename "$fuzzer") for ${MIVO_FUZZ_SECONDS:-20} s"
  if ! "$fuzzer" -max_total_time="${MIVO_FUZZ_SECONDS:-20}" -artifact_prefix=build/fuzz/ \
      >build/fuzz/last.log 2>&1; then
    tail -n 40 build/fuzz/last.log
    exit 1
  fi
done
echo "all tests passed"
