#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Mivo builds and tests with, when missing.
set -eu
# xvfb and xdotool run the window's own tests on a private X server; gerbv
# reads the Gerber output back in its tests, hp2xx draws the HP-GL plot and
# kicad's Python module (pcbnew) loads the KiCad board and runs its DRC;
# dpkg-dev and lintian build and check the Debian package; desktop-file-utils
# and shared-mime-info register (and validate) the menu entry and the .MIV
# file type on install;
# rsvg-convert (librsvg2-bin) renders the scalable icon in the install test;
# pybind11 and python3-dev build the Python module, which pytest tests with
# numpy and checks against scikit-rf; scikit-rf also reads the batch's
# Touchstone files back in their tests; libnlopt-dev is the
# optimiser of the design variables.
packages="build-essential cmake pkg-config libsdl2-dev libx11-dev libpng-dev libgtest-dev
libbenchmark-dev unifont clang libclang-rt-14-dev xvfb xdotool gerbv hp2xx kicad dpkg-dev lintian
desktop-file-utils shared-mime-info librsvg2-bin pybind11-dev python3-dev python3-numpy
python3-pytest python3-scikit-rf libnlopt-dev"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
