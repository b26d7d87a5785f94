// SPDX-License-Identifier: GPL-3.0-or-later
// The artwork from the command line, without a window: the circuit file is
// read and its layout rebuilt from the keystroke list (as for --analyse),
// then the Gerber files or the preview picture are written.
#pragma once

#include <iosfwd>
#include <string>

namespace mivo {

// mivo --gerber FILE [--output-dir DIR] [--footprint CODE]: the fabrication
// set DIR/NAME.GTL, .GBL, .GTS, .GTO, .GKO, .DRL and .GBRJOB, where NAME is
// the file's name without extension (DIR empty: the current folder), with
// the chip footprint CODE (0402, 0603, 0805, 1206; empty: the board's fp). The paths
// written go to out; errors and the warnings of the set (parts at schematic
// size, gaps that do not fit the footprint) to err. The result is the
// process status.
int run_gerber_command(const std::string& file, const std::string& output_dir, std::ostream& out,
                       std::ostream& err, const std::string& footprint = "");

// mivo --kicad FILE [--output-dir DIR] [--footprint CODE]: DIR/NAME.kicad_pcb
// and its project DIR/NAME.kicad_pro with the board's design rules.
int run_kicad_command(const std::string& file, const std::string& output_dir, std::ostream& out,
                      std::ostream& err, const std::string& footprint = "");

// mivo --artwork-png FILE --output PATH.
int run_preview_command(const std::string& file, const std::string& output, std::ostream& out,
                        std::ostream& err);

}  // namespace mivo
