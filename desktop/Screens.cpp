#include "desktop/Screens.h"

#include "Classes/HowToPlay.h"
#include "Classes/Intermediate.h"
#include "Classes/Rank.h"
#include "Classes/ZarketaAssault.h"

namespace desktop {

const std::vector<ScreenEntry>& screenEntries() {
    static const std::vector<ScreenEntry> entries = {
        {"game", "the game scene, a round starting", [] { return ZarketaAssault::createScene(); }},
        {"loadout", "the loadout screen before a game (store or play)", [] { return Intermediate::createScene(); }},
        {"tutorial", "the how-to-play tutorial with its one fighter", [] { return HowToPlay::createScene(); }},
        {"rank", "the rank screen: rank, career kills, the next mission", [] { return Rank::createScene(); }},
    };
    return entries;
}

const ScreenEntry* findScreen(const std::string& name) {
    for (const ScreenEntry& entry : screenEntries())
        if (name == entry.name) return &entry;
    return nullptr;
}

}  // namespace desktop
