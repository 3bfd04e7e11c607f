#pragma once
// Where the desktop host's log goes: every line, with time and level, to
// "zarketa.log" in the player data folder (owner-only, replaced each run),
// and warnings and errors to stderr; --verbose prints every line on stderr,
// --quiet none.
#include "desktop/Options.h"

#include <string>

namespace desktop {

// The log file's name in the data folder.
inline constexpr const char kLogFileName[] = "zarketa.log";

// Sets the stderr threshold from the options and starts keeping lines for
// the log file (those logged before it opens are written first).
void startLogging(const Options& options);
// Opens <folder>/zarketa.log, replacing the last run's. On failure logs a
// warning and goes on without a file.
void openLogFile(const std::string& folder);
// Writes the pending lines when the oldest is due; the window calls it each
// frame, so a quiet game still gets its last lines into the file soon.
void flushLogIfDue();
// Flushes and closes the file and removes the sink; finalLine, when given, is
// written to the file last (the terminal has it from the caller).
void stopLogging(const std::string& finalLine = {});

}  // namespace desktop
