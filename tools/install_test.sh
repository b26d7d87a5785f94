#!/bin/sh
# Installs a built tree into a temporary prefix and runs the installed
# program: headless on an example circuit, a batch analysis, the window
# module's lookup, and a settings save by a user who may not write the
# installed settings file. The prefix is removed afterwards.
# usage: install_test.sh BUILD_DIR
set -eu
build="$1"
prefix="$(mktemp -d "${TMPDIR:-/tmp}/mivo-install.XXXXXX")"
trap 'chmod -R u+w "$prefix" 2>/dev/null; rm -rf "$prefix"' EXIT INT TERM
fail() { echo "install test: $*" >&2; exit 1; }

# Named as a component so that CMake keeps this install's file list apart
# (install_manifest_Unspecified.txt): the build's install_manifest.txt stays
# the list of a real install, which uninstalling reads.
cmake --install "$build" --prefix "$prefix" --component Unspecified >/dev/null

for f in bin/mivo lib/mivo/mivo-sdl.so share/mivo/SETUP.MIV share/man/man1/mivo.1 \
         share/applications/mivo.desktop share/mime/packages/mivo.xml \
         share/icons/hicolor/48x48/apps/mivo.png share/icons/hicolor/scalable/apps/mivo.svg; do
  [ -f "$prefix/$f" ] || fail "$f was not installed"
done
[ -x "$prefix/bin/mivo" ] || fail "bin/mivo is not executable"
# The icon is a 48 x 48 PNG.
head -c 24 "$prefix/share/icons/hicolor/48x48/apps/mivo.png" | od -An -tx1 | tr -d ' \n' |
  grep -q '^89504e470d0a1a0a0000000d4948445200000030' || fail "the icon is no 48 x 48 PNG"
# The manual formats without warnings.
if command -v groff >/dev/null 2>&1; then
  warnings="$(groff -man -Tutf8 -ww -z "$prefix/share/man/man1/mivo.1" 2>&1)"
  [ -z "$warnings" ] || fail "the manual does not format cleanly: $warnings"
fi

work="$prefix/work"
mkdir -p "$work/config"
chmod 755 "$prefix" "$work" "$work/config"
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
