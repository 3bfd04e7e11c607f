#include "desktop/Screens.h"

#include "Classes/ZarketaAssault.h"

namespace desktop {

const std::vector<ScreenEntry>& screenEntries() {
    static const std::vector<ScreenEntry> entries = {
        {"game", "the game scene, a round starting", [] { return ZarketaAssault::createScene(); }},
    };
    return entries;
}

const ScreenEntry* findScreen(const std::string& name) {
    for (const ScreenEntry& entry : screenEntries())
        if (name == entry.name) return &entry;
    return nullptr;
}

}  // namespace desktop
