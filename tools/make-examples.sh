#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws each example circuit in a headless Mivo and saves it to examples/:
# a seed file holds the comment, the default board, the plot key and the
# parts; the LAYOUT keys are typed, the plot is run, and the exit offer
# saves the circuit with its keystrokes and results.
# Usage: tools/make-examples.sh [path to mivo]
set -eu
cd "$(dirname "$0")/.."
mivo="$(realpath "${1:-build/release/mivo}")"
cd examples

# make NAME COMMENT KEY-LINES PART-LINES LAYOUT-KEYS: key lines are separated by
# blanks and part lines by ";", with "_" for a blank inside a line.
make() {
  name="$1"
  {
    printf '%s\r\n' "$2"
    sed -n '/^\\b/,/^m /p' ../data/SETUP.MIV
    printf '\\k\r\n'
    printf '%s\r\n' $3 | tr '_' ' '
    [ -z "${GOALS:-}" ] || { printf '\\g\r\n'; printf '%s\r\n' "$GOALS" | tr '_' ' ' | tr ';' '\n' | sed 's/$/\r/; s/\r\r$/\r/'; }
    printf '\\p\r\n'
    printf '%s\r\n' "$4" | tr '_' ' ' | tr ';' '\n' | sed 's/$/\r/; s/\r\r$/\r/'
  } >"$name.MIV"
  "$mivo" --headless --keys "{F1}$5{F2}p{Wait}{Esc}y{Enter}{Esc}" "$name" >/dev/null
  rm -f "$name.BAK"
}

make QWAVE "Quarter-wave transformer: 70.7 ohms, 90 degrees, matches 50 to 100 ohms (1.414:1)" \
  "du_0 dl_-40 fl_0 fu_2 pts_101 sr_1 S_11 S_21" \
  "t_70.71O_90D;x_1.4142" \
  '!a{Right}b{Right}2'

make STEPLPF "Stepped-impedance low-pass on FR4: 100 and 20 ohm lines, L-C-L-C-L, 2 GHz cut-off" \
  "du_0 dl_-50 fl_0 fu_4 pts_101 sr_1 S_11 S_21" \
  "t_100O_8.85D;t_20O_18.5D;t_100O_28.6D" \
  '!a{Right}b{Right}c{Right}b{Right}a{Right}2'

make COUPLER "Branch-line coupler of 35.4 and 50 ohm quarter waves: 1 in, 2 through, 4 coupled" \
  "du_0 dl_-40 fl_0.5 fu_1.5 pts_101 sr_1 S_11 S_21 S_31 S_41" \
  "t_35.36O_90D;t_50O_90D;t_50O_10mm" \
  '!c{Right}a{Right}2b{Down}4a{Left}3b{Up}'

make DIVIDER "Wilkinson divider: folded 70.7 ohm quarter-wave arms, 100 ohms between outputs 3, 4" \
  "du_0 dl_-40 fl_0.5 fu_1.5 pts_101 sr_1 S_11 S_31 S_41 S_43" \
  "t_70.71O_22D;l_100O_3.002mm;t_50O_30mm;t_50O_52.576mm;t_70.71O_24.65D;t_70.71O_18.7D" \
  '!c{Right}d{Down}a{Left}e{Down}f{Right}e{Down}3{Up}{Left}{Up}{Right}a{Right}e{Down}f{Left}e{Down}4b{Left}'

make LCLPF "Lumped L-C low-pass: 3.18 pF, 15.9 nH, 3.18 pF, third-order Butterworth, 1 GHz cut-off" \
  "du_0 dl_-40 fl_0 fu_3 pts_121 sr_1 S_11 S_21" \
  "l_3.183pF;l_15.92nH;t_50O_10mm" \
  '!c{Right}a{Down}={Up}b{Right}a{Down}={Up}2'

make COUPLED "Coupled-line directional coupler: 55.3/45.2 ohm even/odd modes, 20 dB to port 3" \
  "du_0 dl_-50 fl_0.5 fu_1.5 pts_101 sr_1 S_11 S_21 S_31 S_41" \
  "c_55.28O_45.23O_90D;t_50O_10mm" \
  '!b{Right}a{Right}b{Right}4{Left}{Up}b{Right}2{Left}{Left}{Down}3'

# A matching network started off tune, with its goal: the design-variable example.
GOALS="S11_<_-20_dB_0.9_1.1" make MATCH \
  "L-section match of 50 ohms to 100 ohms (a 1.414:1 transformer), off tune: optimise or tune it" \
  "du_0 dl_-40 fl_0.5 fu_1.5 pts_101 sr_1 S_11 S_21" \
  "t_50O_5mm;l_6nH~;l_2.2pF~;x_1.4142" \
  '!a{Right}b{Right}c{Down}={Up}d{Right}2'
