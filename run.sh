#!/bin/sh
# Installs what is missing, builds Mivo and starts it on the default circuit.
set -eu
cd "$(dirname "$0")"
tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target mivo
exec build/release/mivo "$@"
