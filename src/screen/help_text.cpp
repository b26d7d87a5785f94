// SPDX-License-Identifier: GPL-3.0-or-later
// The text of the help pager: a user guide to Mivo, one entry per line.
// A line beginning with "#" is a section heading, "##" a subsection
// heading; the first line is the title.
#include "screen/help_text.h"

#include <string_view>

#include "platform/cp437.h"

namespace mivo {
namespace {

constexpr std::string_view kSource = R"HELP(              MIVO  -  A GUIDE FOR THE USER
#REMINDERS
Esc ends Mivo from any window, after you confirm it
with a second Esc. A changed circuit is offered for
saving first, so nothing is lost by leaving.
Metal thickness mt must be at least 1 µm and the
resolution r at least 25 µm; type Um for micrometres.
Losses count only where a line asks for them. A t or
c line with "!" in it (t 50Ω 90° !) has conductor
loss from cd, mt and the roughness sr and dielectric
loss from lt. A t or c line without "!" is lossless
whatever lt, cd and sr are. A q line loses by its Q
alone: 75Qc as a conductor, 75Qd or 75Q as a
dielectric; a q line without a Q is lossless.
#THE FOUR WINDOWS
F1 LAYOUT   draw the circuit on the board
F2 PLOT     sweep and plot the S-parameters
F3 PARTS    type the parts list
F4 BOARD    set the board and its material
The window in use has its F key in white. F9 opens
these pages in any window; Page Up, Page Down, the
arrows and the Space Bar move through them.
The clock at the bottom keeps the time of day.
#COUPLED LINES
A coupled line (c) is a pair of parallel strips. Type
the even and the odd mode impedance and the length:
   c 61.11Ω 40.91Ω 90°
Mivo finds the widths and the gap for the board. Its
four terminals are 1 and 2 on the first strip, 3 and
4 on the second; 3 lies beside 1 and 4 beside 2.
From a cline's end an arrow toward the other strip
moves the cursor to the partner terminal instead of
drawing. A cline drawn from a node that holds another
cline is staggered so the strips meet cleanly.
#UNITS AND PREFIXES
Values take an SI prefix and a unit, with or without
a blank: T G M k m µ n p f a. Units are Ω or O for
ohms, ° or D for degrees, H, F, Hz, m, and dB.
On any keyboard type the symbols with Alt:
   Alt+O  Ω      Alt+D  °      Alt+P  ║ (parallel)
   Alt+M or Alt+U  µ   (Alt+S in the PLOT window)
A keyboard that types µ, Ω or ° directly works too.
A comma counts as a decimal point. Um means µm.
#KEY HELP
F10 shows or hides a box with the keys of the window
you are in. It covers the left column until you
press F10 again. The keys below are those the boxes
do not list.
#LAYOUT WINDOW  F1
The board is the square on the right; the ports are
the bars at its sides. The cursor starts at the
centre. Select a part with its letter, then draw it
with an arrow key: it is laid from the cursor in
that direction and the cursor moves to its far end.
## Moving and erasing
An arrow toward a part already drawn steps over it.
Shift+arrow toward a part erases it. Shift+arrow
where there is no part moves half a part length
without drawing (an invisible half step).
## Ports and ground
1 to 4 join the current point to that port.
! @ # $ release port 1 to 4, or go to it when the
current point does not hold it.
= grounds the current point; + removes the ground.
Ctrl+N goes to the nearest other point.
Ctrl+E erases the whole circuit.
## Redrawing
The layout is kept as the list of keys you typed. A
changed part or board redraws it from that list;
"Circuit changed" means a key no longer fits: edit
the part back or erase the circuit.
#PLOT WINDOW  F2
Set the plot with the lines on screen: the dB limits
at the left of the plot, the frequency limits below
it, the number of points, the Smith chart radius and
up to four S-parameters such as S11 or S21.
## Running a plot
p plots. Ctrl+P keeps the previous curves and marks
the new points with dots. f and Ctrl+F do the same
as a fast plot. h halts a running sweep.
i and s show the impulse and the step response.
## Time response
The response is the inverse transform of the curve
over a grid of multiples of df = fd/ratio; Mivo asks
for the ratio fd/df (10 when you just press Enter).
The time axis runs from -T/8 to 3T/8 with T = 1/df,
the vertical axis from -sr to +sr. Any key returns
to the frequency plot. Reflections read as bumps in
the step response of S11, as on a TDR.
## Reading the plot
PgUp and PgDn move the markers along the curves and
show the frequency and the value of each curve.
= shows series and parallel R and X and the VSWR.
Tab switches the Smith chart between impedance and
admittance grids; Alt+S makes the chart large and
small again.
## Delay, stability and noise
g switches the plot between |S| in dB and the group
delay in ns; du and dl hold the delay limits then,
and the markers read the delay ("τ 0.25 ns"). d, k
and n show at the marker the delay of the current
S line, the stability of ports 1 and 2 (K, |D| for
|Delta|, µ, µ'; "uncond. stable" when it is) and
their noise figure at 290 K. A phase step over 90°
a point is marked: plot more points. Ctrl+N plots
the noise figure 1 to 2 in dB in place of |S|, with
NF limits of its own in du and dl (10 and 0 dB at
first) and NF at the marker in the read-out box;
Ctrl+N again, g, leaving or saving ends it.
## Design variables
A value marked ~ (t 60Ω~40:90 90°) is a variable.
Ctrl+T tunes them: arrows step, Enter keeps, Esc
puts back; keys typed during a redraw all count.
Ctrl+Z optimises them against the goals (Ctrl+Shift+Z
or Alt+Z searches the whole ranges first); h halts
and keeps the best, Esc puts the values back.
## Goals
Ctrl+O lists the goals, one a line, up to 8:
S11 < -20 dB 0.9 1.1 keeps |S11| under -20 dB from
0.9 to 1.1, > over, = at a target; w 10 weights it.
Arrows go between lines (a line that does not read
says why); Enter keeps, Esc puts the goals back.
The dB plot draws each as a bar in its curve's
colour; after a plot the lower edge of this box
shows "Goals met" or the error, the weighted sum of
the squared misses in dB.
## Saving and output
Ctrl+S saves the circuit, Alt+A saves it under a new
name. Ctrl+A writes the artwork. F8 lists the files.
Alt+T writes the sweep of every connected port as a
Touchstone file (NAME.S2P and so on) and Alt+N the
screen as a PNG picture (NAME.PNG); Print Screen
does the same in any window. Each asks for the name
(Enter takes the one shown, Esc writes nothing) and
asks before it replaces a file.
#PARTS WINDOW  F3
One line per part, a to i; Tab shows a to r. The
first letter names the part, the type letter comes
next:
   t  transmission line     q  line with losses
   c  coupled lines         l  lumped R, L and C
   x  transformer           a  attenuator
   d  device file           i  indef device
## Examples
   t 50Ω 90°            a quarter wave at fd
   q 50Ω 90° 75Qd       with its quality factor
   l 100nH+22pF+1.3Ω    series R, L and C
   l 50Ω║10pF           parallel form
   x 3:2                turns ratio
   a 3dB                matched attenuator
## Keys
= shows the part's widths and lengths on the board,
or the model values of a "!" line.
Ctrl+N edits the circuit's comment line.
Ctrl+R reads another circuit file.
Ctrl+P sets the data path, where files are kept.
Leaving the window reads the whole list; a line that
does not read keeps you there with its message.
#BOARD WINDOW  F4
Each line is one board parameter. Type the value with
its unit; Enter, Up and Down check the line. Tab
changes the type: microstrip, Manhattan, stripline.
   zd  normalising impedance    fd  design frequency
   er  dielectric constant      h   thickness
   s   board side               c   port separation
   r   resolution               a   width correction
   mt  metal thickness          sr  roughness
   lt  loss tangent             cd  conductivity
   p   photo reduction          m   mitring fraction
A line that does not read gives "Bad value or unit";
you cannot leave until every line reads.
#TRANSMISSION LINE MODELS
Microstrip widths and effective permittivity follow
Hammerstad and Jensen, with the strip thickness and
dispersion of Kirschning and Jansen. Stripline uses
the exact zero-thickness formula with a thickness
correction. Manhattan is microstrip on an air gap.
A "!" in a t or c line asks for the full frequency
dependent model at every point of a sweep, with the
line's conductor and dielectric losses.
Coupled microstrip follows Kirschning and Jansen
for the even and odd modes.
#TRANSFORMERS
x n:m is an ideal transformer of turns ratio n/m. A
negative ratio reverses the phase. A ratio given as
an impedance ratio (Z) is turned into the turns
ratio, its square root.
#DEVICE AND INDEF PARTS
d NAME reads the S-parameters of a measured part
from a file: a .DEV file, a Touchstone file (.s1p to
.s4p) or another Mivo circuit with stored results.
Values between the file's frequencies are linear
interpolations; outside them the part is refused.
i NAME makes an indefinite device: its common lead
becomes a terminal of its own, so a transistor can
be drawn with its emitter to any point.
Touchstone files may use Hz, kHz, MHz or GHz, the
S, Y or Z form, MA, DB or RI numbers and any
reference impedance; Mivo converts them to the
board's zd. Data may run over several lines.
= shows a d or i file's range, Ctrl+D its comment.
#COMPONENT SWEEP
Put ? in place of a value in a part line, such as
   l 100nH+?pF
and the plot sweeps that value at fd between the
plot's horizontal limits, in the unit of the value.
#NOTES
## Messages
Messages show in the box at the lower left. A beep
means the key had no meaning where you pressed it.
## File names
Names keep their case. .MIV is added to a name
without an extension; a name beginning with / or ~
is a full path, any other is in the data path.
## Saving and backups
Saving over a circuit first keeps the old file with
the extension .BAK. A save is written to a new file
and then put in place, so a failed save never harms
the old one.
## Data path
Circuits and device files are looked for in the
data path; it starts as the folder Mivo was started
in. Ctrl+P in the PARTS window changes it.
## File list
F8 lists the circuits of the data path. Move the
highlight with the arrows; Enter loads the circuit,
after offering to save a changed one; Esc leaves.
   S  sort by name or by date, newest first
   V  short view of names or long view with the
      size and the date of each file
   D  delete the file, after you answer Y
   F  a new file pattern, such as *.MIV
   P  a new data path
## Background colours
F5 and F6 step through eight background colours.
## Fast plot
f plots without the curves between the points; use
it for a quick look at a slow circuit.
## Impedance read-out
= in the PLOT window shows, at the markers, the
impedance seen at each reflection curve as a series
and a parallel R and X, and the VSWR.
## Frequency units in device files
A device file gives its frequency unit (Hz, kHz,
MHz or GHz). The board takes kHz, MHz or GHz when
you leave PARTS; Hz are scaled to the board's unit.
## Memory checks
Mivo sizes its stores at the start; a circuit too
large to analyse gives "Not enough memory". A sweep
takes at most 501 points (--analyse: 100001).
## Stored results
A saved circuit keeps the results of its last plot;
reading it shows that plot again without a sweep,
and another circuit can use it as a device.
#THE COMMAND LINE
   mivo [FILE]          open a circuit
   mivo --analyse FILE  write its S-parameters as a
                        Touchstone file
   mivo --headless      run without a window
   mivo --help          every option
--analyse writes the sweep of the circuit's plot key
as Touchstone text to standard output, or to the
path after --output, without opening a window.
--points N, --from F and --to F replace the key's
lines; --output-dir DIR takes several circuits and
writes NAME.sNp for each. A component sweep gives
a table of the swept value. Errors go to standard
error and the status is not 0.
--touchstone 2, --format MA|DB|RI and --digits N
choose the file; --table gd,k,mu,nf writes a CSV of
group delay, K, µ and noise figure instead.
#ARTWORK
Ctrl+A in the PLOT window writes the copper of the
board: to a dot-matrix or LaserJet printer through
MIVO_PRINTER, or as an HP-GL plot file, as the
board's parameter o chooses. Ctrl+G writes Gerber
files of the copper and outline and a PNG picture.
## Printer
MIVO_PRINTER names a device or a file, or |command
to send the bytes to a spooler, such as |lp -o raw.
Without it the artwork goes to ARTWORK.PRN in the
data path. h halts a print.
## Plot file
The HP-GL file is asked for by name and is written
in the data path, ready for a plotter or a viewer.
)HELP";

std::string to_cp437(std::string_view utf8) {
  std::string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const int byte = unicode_to_cp437(decode_utf8(utf8, pos));
    out.push_back(static_cast<char>(byte < 0 ? '?' : byte));
  }
  return out;
}

std::vector<HelpLine> build_help_text() {
  std::vector<HelpLine> lines;
  std::size_t start = 0;
  while (start < kSource.size()) {
    std::size_t end = kSource.find('\n', start);
    if (end == std::string_view::npos) end = kSource.size();
    std::string_view line = kSource.substr(start, end - start);
    start = end + 1;
    HelpClass kind = lines.empty() ? HelpClass::kTitle : HelpClass::kText;
    if (line.starts_with("##")) {
      kind = HelpClass::kSubsection;
      line.remove_prefix(2);
    } else if (line.starts_with("#")) {
      kind = HelpClass::kSection;
      line.remove_prefix(1);
    }
    std::string cells = to_cp437(line);
    if (cells.size() < kHelpWidth) cells.resize(kHelpWidth, ' ');
    lines.push_back({std::move(cells), kind});
  }
  return lines;
}

}  // namespace

const std::vector<HelpLine>& help_text() {
  static const std::vector<HelpLine> lines = build_help_text();
  return lines;
}

int help_colour(HelpClass kind) {
  switch (kind) {
    case HelpClass::kTitle: return 10;
    case HelpClass::kSection: return 5;
    case HelpClass::kSubsection: return 13;
    case HelpClass::kText: break;
  }
  return 15;
}

}  // namespace mivo
