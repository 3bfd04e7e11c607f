// The zarketa program: parses the options and starts the mode they ask for.
#include "desktop/Options.h"
#include "desktop/modes/Modes.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Scripts that start the program (./play.sh) give their own name, so
    // that messages show the command the player typed.
    const char* started = std::getenv("ZARKETA_PROGRAM_NAME");
    const std::string program = started && *started ? started : argc > 0 ? argv[0] : "zarketa";
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    desktop::Options options;
    std::string error;
    if (!desktop::parseOptions(args, options, error)) {
        std::fprintf(stderr, "zarketa: %s\nTry '%s --help'.\n", error.c_str(), program.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(desktop::usageText(program).c_str(), stdout);
        return 0;
    }
    if (options.headless && options.app) return desktop::runHeadlessApp(options);
    if (!options.replay.empty()) return desktop::runReplay(options);
    if (options.headless) return desktop::runHeadless(options);
    if (!options.screenshot.empty()) return desktop::runScreenshot(options);
    return desktop::runWindowed(options);
}
