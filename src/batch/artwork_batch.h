// The artwork from the command line, without a window: the circuit file is
// read and its layout rebuilt from the keystroke list (as for --analyse),
// then the Gerber files or the preview picture are written.
#pragma once

#include <iosfwd>
#include <string>

namespace mivo {

// mivo --gerber FILE [--output-dir DIR]: DIR/NAME.GTL and DIR/NAME.GKO, where
// NAME is the file's name without extension (DIR empty: the current folder).
// The paths written go to out, errors to err; the result is the process
// status.
int run_gerber_command(const std::string& file, const std::string& output_dir, std::ostream& out,
                       std::ostream& err);

// mivo --artwork-png FILE --output PATH.
int run_preview_command(const std::string& file, const std::string& output, std::ostream& out,
                        std::ostream& err);

}  // namespace mivo
