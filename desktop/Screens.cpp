#include "desktop/Screens.h"

#include "Classes/HowToPlay.h"
#include "Classes/Intermediate.h"
#include "Classes/Poster.h"
#include "Classes/Rank.h"
#include "Classes/Splash.h"
#include "Classes/Title.h"
#include "Classes/ZarketaAssault.h"
#include "engine/scene/Scene.h"

namespace desktop {

namespace {

// The title as the poster leaves it, with one of its controls used.
engine::Scene* titleWith(void (Title::*handler)(engine::Ref*, Title::TouchType)) {
    engine::Scene* scene = Title::createScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* title = dynamic_cast<Title*>(child)) (title->*handler)(nullptr, Title::TouchType::ENDED);
    return scene;
}

}  // namespace

const std::vector<ScreenEntry>& screenEntries() {
    static const std::vector<ScreenEntry> entries = {
        {"splash", "the maker's logo, first at start", [] { return Splash::createScene(); }, 2.9f},
        {"poster", "the poster with the title image", [] { return Poster::createScene(); }},
        {"title", "the main menu over the drifting battlefield", [] { return Title::createScene(); }},
        {"title-panel", "the main menu with its drop-down panel open",
         [] { return titleWith(&Title::showDropDown); }},
        {"credits", "the main menu's credits page, scrolling",
         [] { return titleWith(&Title::showCreditsPage); }, 9},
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

engine::Scene* buildScreen(const ScreenEntry& entry) {
    if (std::string(entry.name) != "splash") Splash::preloadAssets();
    return entry.build();
}

}  // namespace desktop
