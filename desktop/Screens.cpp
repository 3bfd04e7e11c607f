#include "desktop/Screens.h"

#include "desktop/Host.h"

#include "Classes/FBManager.h"
#include "Classes/GameOver.h"
#include "Classes/HUD.h"
#include "Classes/HowToPlay.h"
#include "Classes/Intermediate.h"
#include "Classes/KovaniProfileManager.h"
#include "Classes/LeaderBoard.h"
#include "Classes/Pause.h"
#include "Classes/Points.h"
#include "Classes/Poster.h"
#include "Classes/Rank.h"
#include "Classes/Splash.h"
#include "Classes/Store.h"
#include "Classes/Terrorist.h"
#include "Classes/Title.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"
#include "Classes/quorl/facebook/Session.h"

#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"

#include <memory>

namespace desktop {

namespace {

// The game scene, with a set-up run once after `delay` seconds of play.
engine::Scene* gameWith(float delay, void (*setUp)()) {
    engine::Scene* scene = ZarketaAssault::createScene();
    if (scene) scene->scheduleOnce([setUp](float) { setUp(); }, delay, "screen-set-up");
    return scene;
}

// Touches a design point through the view, as a finger would.
void touch(const engine::Vec2& point) {
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    if (!view) return;
    const engine::Vec2 frame = view->convertDesignToFrame(point);
    view->handleTouchBegan(0, frame);
    view->handleTouchEnded(0, frame);
}

// Mid-game: a fighter shot by touch with his coin in flight, the shield on.
// The shield is switched on without one in stock (its take fails and changes
// nothing), and only the coin count of this game grows.
void hudMidGame() {
    HUD* hud = Util::hud();
    ZarketaAssault* game = Util::gameLayer();
    if (!hud || !game) return;
    if (number_of_shield < 1) number_of_shield = 1;
    hud->onShield();
    const int range = coinRange;
    coinRange = 3;  // a coin in one kill of three, for the picture
    for (Terrorist* t : game->getTerrorists(true)) {
        if (hud->getCoinsEarned() > 0) break;
        const engine::Rect box = t->getBoundingBox();
        touch(engine::Vec2(box.getMidX(), box.getMidY()));
    }
    while (hud->getCoinsEarned() == 0) hud->scoreHighlight(engine::Vec2(960, 560));
    coinRange = range;
}

void paused() {
    if (auto* pause = Util::pauseLayer()) pause->pause(pause);
}

// A real game played to its end: for its first seconds every fighter that
// rises is tapped (a score to show), then they are left to shoot until the
// last life is gone and the game shows its game-over layer.
void playToTheEnd() {
    ZarketaAssault* game = Util::gameLayer();
    if (!game) return;
    constexpr float kTappingSeconds = 8;
    auto elapsed = std::make_shared<float>(0.0f);
    game->schedule(
        [game, elapsed](float dt) {
            *elapsed += dt;
            if (*elapsed > kTappingSeconds) return;
            for (Terrorist* t : game->getTerrorists(true)) {
                const engine::Rect box = t->getBoundingBox();
                touch(engine::Vec2(box.getMidX(), box.getMidY()));
            }
        },
        0.25f, "screen-tapping");
}

// The first layer of a screen's scene.
template <class Layer>
Layer* layerOf(engine::Scene* scene) {
    return scene && !scene->getChildren().empty() ? dynamic_cast<Layer*>(scene->getChildren().front()) : nullptr;
}

engine::Scene* storeScreen() {
    engine::Scene* scene = Store::createScene();
    // Its notice shown once, as after a refused purchase; no purchase is made.
    if (Store* store = layerOf<Store>(scene)) store->notify(1);
    return scene;
}

engine::Scene* pointsScreen() {
    engine::Scene* scene = Points::createScene();
    // The coin banner shown once, as after a reward; no coins are given.
    if (Points* points = layerOf<Points>(scene)) points->notify();
    return scene;
}

// The leaderboard after the simulated social login, as the title's
// leaderboard button opens it: the login, the profile and best-score upload,
// then the page.
engine::Scene* leaderboardScreen() {
    seedReferenceLeaderboard();
    quorl::facebook::Session* session = quorl::facebook::Session::getActiveSession();
    if (!session || session->isOpened()) return LeaderBoard::createScene();
    if (!KovaniProfileManager::isKovaniInitialized()) {
        KovaniProfileManager::setKovaniInitialized(true);
        KovaniProfileManager::getInstance();
    }
    FBManager::getInstance()->login();
    // Once the scores are up, a fresh leaderboard (with the session open) asks for its page.
    static engine::EventListenerCustom* uploaded = nullptr;
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    uploaded = events->addCustomEventListener(KovaniProfileManager::kScoresUploadedEvent, [](engine::EventCustom*) {
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(uploaded);
        uploaded = nullptr;
        engine::Director::getInstance()->replaceScene(LeaderBoard::createScene());
    });
    return LeaderBoard::createScene();
}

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
        {"hud", "a game under way: a coin flying, the shield on",
         [] { return gameWith(1.6f, hudMidGame); }},
        {"pause", "the game paused: the pause menu", [] { return gameWith(1.0f, paused); }},
        {"gameover", "a real game to its end: fighters tapped for 8 s, then left to shoot",
         [] { return gameWith(0.5f, playToTheEnd); }, 35},
        {"loadout", "the loadout screen before a game (store or play)", [] { return Intermediate::createScene(); }},
        {"tutorial", "the how-to-play tutorial with its one fighter", [] { return HowToPlay::createScene(); }},
        {"rank", "the rank screen: rank, career kills, the next mission", [] { return Rank::createScene(); }},
        {"store", "the store (its notice shown once)", storeScreen},
        {"points", "free coins (the coin banner shown once)", pointsScreen, 2.5f},
        {"leaderboard", "the leaderboard after the simulated social login", leaderboardScreen, 4},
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
