// The zarketa program: parses the options and starts the host they ask for.
#include "desktop/AppBot.h"
#include "desktop/HeadlessBot.h"
#include "desktop/Options.h"
#include "desktop/Replay.h"
#include "desktop/WindowHost.h"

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
    desktop::Replay replay;
    const desktop::Replay* playing = nullptr;
    if (!options.replay.empty()) {
        // The whole file is read and checked before anything else happens, so
        // a bad one touches no player data.
        if (!desktop::loadReplay(options.replay, replay, error)) {
            std::fprintf(stderr, "zarketa: %s; nothing was played\n", error.c_str());
            return 1;
        }
        const bool freshData = options.dataDir.empty();
        if (!desktop::applyReplay(replay, options, error)) {
            std::fprintf(stderr, "zarketa: %s\n", error.c_str());
            return 1;
        }
        if (freshData)
            std::printf("zarketa: replaying with fresh player data in %s (give --data-dir DIR to choose)\n",
                        options.dataDir.c_str());
        playing = &replay;
    }
    if (options.headless) return desktop::runHeadless(options, playing);
    if (!options.screenshot.empty()) return desktop::runScreenshot(options, playing);
    return desktop::runWindowed(options, playing);
}
