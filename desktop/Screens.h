#pragma once
// The screens the host can open directly (--screen NAME), for play and for
// screenshots: one row per screen, each building the scene the game itself
// would run for it, set up as a player would find it.
#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace desktop {

struct ScreenEntry {
    const char* name;
    const char* what;  // one line for --help
    engine::Scene* (*build)();
    // Simulated seconds after which the screen shows what it is for (the
    // gallery test renders it then).
    float settle = 2;
};

// Every screen, in the order --help lists them.
const std::vector<ScreenEntry>& screenEntries();
// The entry named name, or null.
const ScreenEntry* findScreen(const std::string& name);
// Builds the entry's scene. Rows other than the splash skip the screen that
// loads the sounds and the sprite sheet, so this loads them first.
engine::Scene* buildScreen(const ScreenEntry& entry);

}  // namespace desktop
