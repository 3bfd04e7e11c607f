// A recorded session played again: the file is read and checked whole before
// anything else happens, its seed, options and frame size replace this run's,
// and the mode the other options ask for plays its records instead of a
// player or a bot.
#include "desktop/modes/Modes.h"

#include "desktop/Replay.h"

#include <cstdio>
#include <string>

namespace desktop {

int runReplay(Options options) {
    Replay replay;
    std::string error;
    if (!loadReplay(options.replay, replay, error)) {
        std::fprintf(stderr, "zarketa: %s; nothing was played\n", error.c_str());
        return 1;
    }
    const bool freshData = options.dataDir.empty();
    if (!applyReplay(replay, options, error)) {
        std::fprintf(stderr, "zarketa: %s\n", error.c_str());
        return 1;
    }
    if (freshData)
        std::printf("zarketa: replaying with fresh player data in %s (give --data-dir DIR to choose)\n",
                    options.dataDir.c_str());
    if (options.headless) return runHeadless(options, &replay);
    if (!options.screenshot.empty()) return runScreenshot(options, &replay);
    return runWindowed(options, &replay);
}

}  // namespace desktop
