#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a built tree into temporary prefixes and runs the installed
# program: two installs side by side and the uninstall of each, headless on
# an example circuit, a batch analysis, the window module's lookup, and a
# settings save by a user who may not write the installed settings file. The
# prefixes are removed afterwards.
# usage: install_test.sh BUILD_DIR
set -eu
build="$(cd "$1" && pwd -P)"
tools="$(cd "$(dirname "$0")" && pwd -P)"
root="$(mktemp -d "${TMPDIR:-/tmp}/mivo-install.XXXXXX")"
trap 'chmod -R u+w "$root" 2>/dev/null; rm -rf "$root"' EXIT INT TERM
fail() { echo "install test: $*" >&2; exit 1; }
prefix="$root/a"
other="$root/b"

# Named as a component so that CMake keeps this install's file list apart
# (install_manifest_Unspecified.txt): the build's install_manifest.txt stays
# the list of a real install.
install_into() {
  cmake --install "$build" --prefix "$1" --component Unspecified >"$root/install.log" 2>&1 ||
    fail "the install into $1 failed: $(cat "$root/install.log")"
}
uninstall_from() {
  cmake -D PREFIX="$1" -P "$tools/uninstall.cmake" >"$root/uninstall.log" 2>&1 ||
    fail "the uninstall from $1 failed: $(cat "$root/uninstall.log")"
}
# Every file and folder under a folder, one a line, for comparing.
listing() { (cd "$1" && find . | LC_ALL=C sort); }

install_into "$prefix"
for f in bin/mivo lib/mivo/mivo-sdl.so share/mivo/SETUP.MIV share/man/man1/mivo.1.gz \
         share/doc/mivo/copyright share/doc/mivo/changelog.gz share/mivo/install_manifest.txt \
         share/applications/mivo.desktop share/mime/packages/mivo.xml \
         share/icons/hicolor/48x48/apps/mivo.png share/icons/hicolor/scalable/apps/mivo.svg; do
  [ -f "$prefix/$f" ] || fail "$f was not installed"
done
[ -x "$prefix/bin/mivo" ] || fail "bin/mivo is not executable"
[ ! -e "$prefix/share/lintian" ] || fail "the package's lintian overrides went into a plain install"
# The icon is a 48 x 48 PNG, and the scalable one renders.
head -c 24 "$prefix/share/icons/hicolor/48x48/apps/mivo.png" | od -An -tx1 | tr -d ' \n' |
  grep -q '^89504e470d0a1a0a0000000d4948445200000030' || fail "the icon is no 48 x 48 PNG"
if command -v rsvg-convert >/dev/null 2>&1; then
  rsvg-convert -w 48 -h 48 "$prefix/share/icons/hicolor/scalable/apps/mivo.svg" -o "$root/svg.png" ||
    fail "the scalable icon does not render"
fi
# The manual formats without warnings; the menu entry validates without a hint.
if command -v groff >/dev/null 2>&1; then
  gzip -dc "$prefix/share/man/man1/mivo.1.gz" >"$root/mivo.1"
  warnings="$(groff -man -Tutf8 -ww -z "$root/mivo.1" 2>&1)"
  [ -z "$warnings" ] || fail "the manual does not format cleanly: $warnings"
fi
if command -v desktop-file-validate >/dev/null 2>&1; then
  hints="$(desktop-file-validate "$prefix/share/applications/mivo.desktop" 2>&1)" ||
    fail "the menu entry is invalid: $hints"
  [ -z "$hints" ] || fail "desktop-file-validate: $hints"
fi
# The install registered the file type and the menu entry's handling of it.
if command -v update-mime-database >/dev/null 2>&1; then
  grep -q 'application/x-mivo-circuit:\*\.miv' "$prefix/share/mime/globs2" 2>/dev/null ||
    fail "the .MIV file type is not in the installed mime database"
fi
if command -v update-desktop-database >/dev/null 2>&1; then
  grep -q '^application/x-mivo-circuit=mivo.desktop' "$prefix/share/applications/mimeinfo.cache" \
    2>/dev/null || fail "the menu entry is not registered for .MIV files"
fi
# The Python module, where built, imports from the prefix's site-packages and
# analyses an installed example.
for module in "$prefix"/lib/python3*/site-packages/mivo*.so; do
  [ -f "$module" ] || continue
  PYTHONPATH="$(dirname "$module")" /usr/bin/python3 -c "
import mivo
n = mivo.Circuit.read('$prefix/share/mivo/examples/BRANCH.MIV').analyse(points=3)
assert n.s.shape == (3, 4, 4)" || fail "the installed Python module does not analyse an example"
done

# --version names the data folder of the copy that runs; a build names its own.
"$prefix/bin/mivo" --version | grep -Fqx "data folder: $prefix/share/mivo" ||
  fail "--version names another data folder: $("$prefix/bin/mivo" --version | grep 'data folder')"
"$build/mivo" --version | grep -Fqx "data folder: $build (beside the program)" ||
  fail "the build's --version: $("$build/mivo" --version | grep 'data folder')"

# A second install into a prefix that already holds other programs' folders
# and files; reinstalling into the first keeps both lists whole.
mkdir -p "$other/bin" "$other/share/applications" "$other/share/mime/packages"
printf '[Desktop Entry]\nType=Application\nName=Other\nExec=other %%f\nMimeType=text/x-other;\n' \
  >"$other/share/applications/other.desktop"
cat >"$other/share/mime/packages/other.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="text/x-other"><glob pattern="*.other"/></mime-type>
</mime-info>
XML
before_other="$(listing "$other")"
install_into "$other"
install_into "$prefix"
installed_other="$(listing "$other")"
uninstall_from "$prefix"
[ ! -e "$prefix" ] || fail "the uninstall left $(cd "$prefix" && find . | head -n 5)"
[ "$(listing "$other")" = "$installed_other" ] || fail "uninstalling $prefix changed $other"
"$other/bin/mivo" --version >/dev/null || fail "the other install no longer runs"
# Uninstalling the second leaves the folders and files it found, and the
# caches rebuilt without Mivo.
uninstall_from "$other"
for f in $before_other; do
  [ -e "$other/$f" ] || fail "the uninstall removed $f, which it had not installed"
done
if grep -rl -i mivo "$other" >/dev/null 2>&1; then
  fail "left of the uninstalled Mivo: $(grep -rl -i mivo "$other")"
fi
[ -z "$(find "$other" -type d -empty ! -path "$other/bin")" ] ||
  fail "empty folders left: $(find "$other" -type d -empty ! -path "$other/bin")"
[ -z "$(find "$other" -iname '*mivo*')" ] || fail "left: $(find "$other" -iname '*mivo*')"
if cmake -D PREFIX="$other" -P "$tools/uninstall.cmake" >"$root/uninstall.log" 2>&1; then
  fail "a second uninstall found something to remove"
fi
grep -q 'No Mivo install' "$root/uninstall.log" || fail "$(cat "$root/uninstall.log")"

# A staged install (DESTDIR, as CPack's) neither lists nor registers: the
# package manager does. A prefix given relative to the current folder is
# listed, and uninstalled, as the absolute one.
DESTDIR="$root/stage" cmake --install "$build" --prefix "$root/final" --component Unspecified \
  >/dev/null 2>&1 || fail "the staged install failed"
[ -x "$root/stage$root/final/bin/mivo" ] || fail "the staged install has no bin/mivo"
staged="$(find "$root/stage" -name install_manifest.txt -o -name mime.cache -o -name mimeinfo.cache \
  -o -name lintian)"
[ -z "$staged" ] || fail "a staged install wrote $staged"
[ ! -e "$root/final" ] || fail "a staged install wrote into its final prefix"
rm -rf "$root/stage"
(cd "$root" && cmake --install "$build" --prefix relative --component Unspecified >/dev/null 2>&1 &&
  cmake -D PREFIX=relative/ -P "$tools/uninstall.cmake" >/dev/null 2>&1) ||
  fail "the install and uninstall by a relative prefix failed"
[ ! -e "$root/relative" ] || fail "the uninstall by a relative prefix left $root/relative"

install_into "$prefix"
work="$root/work"
mkdir -p "$work/config"
chmod 755 "$root" "$prefix" "$work" "$work/config"
cd "$work"
example=""
if [ -d "$prefix/share/mivo/examples" ]; then
  example="$(find "$prefix/share/mivo/examples" -iname '*.miv' | sort | head -n 1)"
fi
[ -n "$example" ] || example="$prefix/share/mivo/SETUP.MIV"

# Headless on the example, from a folder without settings: the installed
# SETUP.MIV is found through the prefix.
XDG_CONFIG_HOME="$work/config" PATH=/usr/bin:/bin \
  "$prefix/bin/mivo" --headless --keys '{F2}p' --dump-screen "$work/dump.txt" "$example" ||
  fail "the installed program ended with status $? on $example"
grep -q 'F2 : PLOT' "$work/dump.txt" || fail "no PLOT window in the screen dump"
name="$(basename "$example")"
grep -q "File : ${name%.*}" "$work/dump.txt" || fail "the screen does not name $name"

# A batch analysis of the example, when it has a plot key with joined ports.
if "$prefix/bin/mivo" --help | grep -q -- '--analyse'; then
  if [ "$example" != "$prefix/share/mivo/SETUP.MIV" ]; then
    "$prefix/bin/mivo" --analyse "$example" --output "$work/out.snp" ||
      fail "the installed --analyse failed"
    grep -q '^# ' "$work/out.snp" || fail "no Touchstone option line"
  fi
fi

# Without a display the window module is loaded and SDL reports the missing
# display (status 4); a module that cannot be found says "cannot load".
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_CONFIG_HOME="$work/config" \
  "$prefix/bin/mivo" "$example" </dev/null >"$work/window.out" 2>"$work/window.err" || status=$?
[ "$status" -eq 4 ] || fail "a run without a display ended with $status, not 4"
if grep -q 'cannot load' "$work/window.err"; then fail "$(cat "$work/window.err")"; fi

# A user who may not write the installed settings gets a personal copy on
# the first save, and the installed one stays as it was.
cp "$prefix/share/mivo/SETUP.MIV" "$work/installed.MIV"
chmod -R a-w "$prefix/share/mivo"
chmod a+rx "$prefix/bin" "$prefix/share" "$prefix/share/mivo"
run_as_user=""
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null 2>&1 || { echo "install test: no setpriv, settings save not tried"; exit 0; }
  chown -R nobody "$work"
  run_as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
fi
HOME="$work" XDG_CONFIG_HOME="$work/config" $run_as_user "$prefix/bin/mivo" --headless \
  --keys 'x{F6}{F2}{Ctrl+S}{Enter}' --dump-screen "$work/save.txt" ||
  fail "the settings save ended with status $?"
[ -f "$work/config/mivo/SETUP.MIV" ] || fail "no personal SETUP.MIV was made: $(cat "$work/save.txt")"
cmp -s "$work/installed.MIV" "$prefix/share/mivo/SETUP.MIV" || fail "the installed SETUP.MIV changed"
grep -q 'Colour  1' "$work/config/mivo/SETUP.MIV" || fail "the personal copy lacks the new colour"
# The personal copy is found first.
HOME="$work" XDG_CONFIG_HOME="$work/config" $run_as_user "$prefix/bin/mivo" --headless \
  --keys 'x' --dump-screen "$work/again.txt" || fail "the run on the personal copy failed"
HOME="$work" XDG_CONFIG_HOME="$work/config" $run_as_user "$prefix/bin/mivo" --headless \
  --keys 'x{F2}{Ctrl+S}{Enter}y' --dump-screen "$work/again.txt" || fail "the second save failed"
[ -f "$work/config/mivo/SETUP.BAK" ] || fail "the second save did not go to the personal copy"
echo "install test passed"
