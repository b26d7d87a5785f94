#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Mivo and starts it on the default circuit.
set -eu
here="$(pwd)"
root="$(cd "$(dirname "$0")" && pwd)"
cd "$root"
tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target mivo
# A circuit named on the command line is found from the caller's folder.
cd "$here"
exec "$root/build/release/mivo" "$@"
