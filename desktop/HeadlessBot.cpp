#include "desktop/HeadlessBot.h"

#include "Classes/GameApplication.h"
#include "Classes/GameOver.h"
#include "Classes/HUD.h"
#include "Classes/Missions.h"
#include "Classes/Store.h"
#include "Classes/Terrorist.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"
#include "desktop/AppBot.h"
#include "desktop/GameTally.h"
#include "desktop/Host.h"
#include "desktop/Replay.h"
#include "engine/app/TransitionScene.h"
#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/base/Log.h"
#include "engine/base/RememberedCast.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/storage/UserDefault.h"
#include "services/inventory/InventoryService.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace desktop {

HeadlessBot::HeadlessBot(unsigned seed) : HeadlessBot(seed, Settings{}) {}

HeadlessBot::HeadlessBot(unsigned seed, const Settings& settings) : _settings(settings), _rng(seed) {
    _due.fill(kNotPlanned);
}

std::string HeadlessBot::takePowerUpUsed() {
    std::string used;
    used.swap(_powerUpUsed);
    return used;
}

void HeadlessBot::press(engine::GLView* view, const engine::Node* node, double now) {
    const engine::Vec2 centre(node->getContentSize().width / 2, node->getContentSize().height / 2);
    const engine::Vec2 point = view->convertDesignToFrame(node->convertToWorldSpace(centre));
    const int id = _touchId++ % 10;
    view->handleTouchBegan(id, point);
    view->handleTouchEnded(id, point);
    _fingerFreeAt = now + _settings.tapGap;
    ++_taps;
}

bool HeadlessBot::reachForPowerUp(HUD* hud, ZarketaAssault* layer, engine::GLView* view, double now, int up) {
    if (layer->isBombArmed() || layer->isShakabulaArmed()) return false;
    const bool shield = hud->getLives() == 1 && hud->getShieldHits() == 0;
    // The chance is drawn only on a crowded field: for the Shakabula from
    // eight fighters up, then for the bomb from five.
    bool shakabula = false, bomb = false;
    if (up >= 5) {
        std::bernoulli_distribution reach(_settings.powerUpChance);
        shakabula = up >= 8 && reach(_rng);
        bomb = reach(_rng);
    }
    if (!shield && !shakabula && !bomb) return false;  // most frames
    struct Choice {
        const char* item;
        int* count;
        engine::MenuItemImage* button;
        bool wanted;
    };
    const Choice choices[] = {
        {"shield", &number_of_shield, hud->getShieldButton(), shield},
        {"shakabula", &number_of_shakabula, hud->getShakabulaButton(), shakabula},
        {"bomb", &number_of_bomb, hud->getBombButton(), bomb},
    };
    for (const Choice& c : choices) {
        if (!c.wanted || *c.count < 1 || !c.button) continue;
        const int before = *c.count;
        press(view, c.button, now);
        if (*c.count < before) _powerUpUsed = c.item;
        return true;
    }
    return false;
}

void HeadlessBot::think(ZarketaAssault* layer, engine::GLView* view, double now) {
    if (!layer) forgetGame();
    if (!layer || !view) return;
    if (layer != _game) {  // a new game: forget the plans of the last one
        _game = layer;
        _due.fill(kNotPlanned);
        _plannedOpen = kReplan;
        _replayAt.reset();
        _shopDecided = false;
    }
    if (now < _fingerFreeAt) return;

    auto* over = Util::gameOverLayer();
    if (over && over->isShown()) {
        if (!_replayAt) _replayAt = now + _settings.replayDelay;
        if (now < *_replayAt) return;
        if (!_shopDecided) {
            _shopDecided = true;
            if (std::bernoulli_distribution(_settings.shopChance)(_rng))
                for (const Tappable& t : findButtons(over->getFrontMenu()))
                    if (t.name == "storebtn.png") {
                        press(view, t.node, now);
                        _replayAt = now + _settings.replayDelay;
                        return;
                    }
        }
        // The replay button is the front menu's item that sits right of the centre.
        for (engine::Node* item : over->getFrontMenu()->getChildren())
            if (item->getPositionX() > 1 && item->getPositionY() == 0) {
                press(view, item, now);
                _replayAt = now + _settings.replayDelay;  // once more later, should this one miss
                return;
            }
        return;
    }

    // One look at the field: how many fighters are up, and which of the
    // first kFighters are up and not yet hit.
    const auto& fighters = layer->getAllTerrorists();
    const std::size_t planned = std::min(fighters.size(), kFighters);
    std::uint32_t open = 0;
    int up = 0;
    for (std::size_t i = 0; i < fighters.size(); ++i) {
        const Terrorist* t = fighters[i];
        if (!t->getIsUp()) continue;
        ++up;
        if (i < planned && !t->getIsDying()) open |= std::uint32_t{1} << i;
    }

    HUD* hud = Util::hud();
    if (hud && reachForPowerUp(hud, layer, view, now, up)) return;

    // The plans change only when the set of open fighters does (or a tap
    // used one up): then every open fighter without a plan gets one and the
    // earliest plan is found again. The first open fighter with the earliest
    // time is the one to tap once that time has come.
    if (open != _plannedOpen) {
        _plannedOpen = open;
        std::uniform_real_distribution<double> delay(_settings.minDelay, _settings.maxDelay);
        _earliest = kFighters;  // none
        for (std::size_t i = 0; i < planned; ++i) {
            if (!(open >> i & 1)) {
                _due[i] = kNotPlanned;  // down or already hit: nothing to plan
                continue;
            }
            if (_due[i] == kNotPlanned) _due[i] = now + delay(_rng);
            if (_earliest == kFighters || _due[i] < _due[_earliest]) _earliest = i;
        }
    }
    if (_earliest == kFighters || _due[_earliest] > now) return;
    press(view, fighters[_earliest], now);
    _due[_earliest] = kNotPlanned;
    _plannedOpen = kReplan;
}

int runHeadless(const Options& options, const Replay* replay) {
    unsigned seed = 0;
    if (!startHost(options, seed)) return 1;
    std::string error;

    engine::Director* director = engine::Director::getInstance();
    director->setRenderer(std::make_unique<engine::NullRenderer>());

    int status = 0;
    std::string stoppedLine;  // printed once the stores are closed
    {
        GameApplication app;
        SessionDriver session;
        if (!app.applicationDidFinishLaunching()) {
            std::fprintf(stderr, "zarketa: the game did not launch\n");
            status = 1;
        } else if (!openFirstScreen(options.screen.empty() ? "game" : options.screen, error) ||
                   !session.begin(options, seed, director->getOpenGLView(), error)) {
            std::fprintf(stderr, "zarketa: %s\n", error.c_str());
            status = 1;
        } else {
            if (replay)
                std::printf("zarketa: headless replay of %s, seed %u, %ld frames\n", options.replay.c_str(), seed,
                            replay->steps);
            else
                std::printf("zarketa: headless games, seed %u\n", seed);
            GameTally::printStart();

            // The next game after a store visit is started by the host, not by an
            // input a recording holds: a recorded run does not shop, so that its
            // replay follows it.
            HeadlessBot::Settings habits;
            if (!options.record.empty()) habits.shopChance = 0;
            HeadlessBot bot(seed ^ 0x9e3779b9u, habits);
            constexpr double kStep = 1.0 / 60;
            const long frames = static_cast<long>(options.seconds * 60 + 0.5);
            GameTally tally;  // each game's end is printed once
            std::mt19937 shopper(seed ^ 0x85ebca6bu);
            double shopAt = -1;  // the next press in the store (below 0: not in the store)
            int buysLeft = 0, purchases = 0, refused = 0;
            const auto started = std::chrono::steady_clock::now();
            long frame = 1;
            double simulated = 0;
            int replayTaps = 0;
            std::size_t next = 0;  // the replay record to play next
            // Asked on every frame: is the store up?
            engine::RememberedCast<engine::TransitionScene, engine::Scene> inTransition;
            engine::RememberedCast<Store, engine::Node> storeScreen;
            for (; (replay || frame <= frames) && !director->hasEnded(); ++frame) {
                // A stop signal ends the director; its next frame is the last.
                if (stopSignal()) director->end();
                float dt = static_cast<float>(kStep);
                if (replay) {
                    // The frame's input from the recording, then its time step.
                    while (next < replay->records.size() && replay->records[next].kind != ReplayRecord::Kind::STEP) {
                        const ReplayRecord& r = replay->records[next++];
                        if (r.kind == ReplayRecord::Kind::TOUCH && r.phase == engine::InputObserver::TouchPhase::BEGAN)
                            ++replayTaps;
                        deliverReplayRecord(r, director->getOpenGLView());
                    }
                    if (next >= replay->records.size()) break;
                    dt = static_cast<float>(replay->records[next++].seconds);
                } else {
                    const double now = static_cast<double>(frame - 1) * kStep;
                    engine::Scene* scene = director->getRunningScene();
                    Store* store = scene && !director->hasPendingSceneChange() && !inTransition.of(scene) &&
                                           !scene->getChildren().empty()
                                       ? storeScreen.of(scene->getChildren().front())
                                       : nullptr;
                    if (!store) {
                        shopAt = -1;
                    } else if (shopAt < 0) {  // in the store: one or two presses, then the next game
                        shopAt = now + 0.5;
                        buysLeft = std::uniform_int_distribution<int>(1, 2)(shopper);
                    } else if (now >= shopAt) {
                        shopAt = now + 0.5;
                        if (buysLeft-- > 0) {
                            const std::string line = buyInStore(store, director->getOpenGLView(), shopper, 0);
                            if (!line.empty()) {
                                ++(line.rfind("purchase refused", 0) == 0 ? refused : purchases);
                                std::printf("%s\n", line.c_str());
                                std::fflush(stdout);
                            }
                        } else if (engine::Scene* game = ZarketaAssault::createScene()) {
                            director->replaceScene(game);
                        }
                    }
                    bot.think(Util::gameLayer(), director->getOpenGLView(), now);
                    if (bot.usedPowerUp()) {  // rare: the string is taken only then
                        std::printf("power-up: %s\n", bot.takePowerUpUsed().c_str());
                        std::fflush(stdout);
                    }
                }
                session.step(dt);
                simulated += static_cast<double>(dt);

                if (tally.afterFrame(director) && !replay && options.games > 0 && tally.games() >= options.games)
                    break;
            }
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            if (!session.end(error)) {
                std::fprintf(stderr, "zarketa: %s\n", error.c_str());
                status = 1;
            }
            if (stopSignal()) {
                char line[200];
                std::snprintf(line, sizeof line, "zarketa: stopped by %s: %d games, %.0f s simulated in %.3f s, %d taps\n",
                              signalName(stopSignal()).c_str(), tally.games(), simulated, wall,
                              replay ? replayTaps : bot.taps());
                stoppedLine = line;
            } else {
                std::printf("zarketa: done: %s; %d purchases (%d refused); %.0f s simulated in %.3f s (%.0f times real "
                            "time), %d taps\n",
                            tally.totals().c_str(), purchases, refused, simulated, wall, wall > 0 ? simulated / wall : 0.0,
                            replay ? replayTaps : bot.taps());
            }
        }
        shutdownHost();
    }
    if (!stoppedLine.empty()) std::fputs(stoppedLine.c_str(), stdout);
    return status;
}

}  // namespace desktop
