#include "bots/GamePlayerBot.h"

#include "Classes/GameOver.h"
#include "Classes/HUD.h"
#include "Classes/Missions.h"
#include "Classes/Terrorist.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"
#include "bots/ButtonFinder.h"
#include "engine/app/GLView.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace bots {

GamePlayerBot::GamePlayerBot(engine::RandomStream random) : GamePlayerBot(std::move(random), Settings{}) {}

GamePlayerBot::GamePlayerBot(engine::RandomStream random, const Settings& settings)
    : _settings(settings), _rng(std::move(random)) {
    _due.fill(kNotPlanned);
}

std::string GamePlayerBot::takePowerUpUsed() {
    std::string used;
    used.swap(_powerUpUsed);
    return used;
}

void GamePlayerBot::press(engine::GLView* view, const engine::Node* node, double now) {
    const engine::Vec2 centre(node->getContentSize().width / 2, node->getContentSize().height / 2);
    const engine::Vec2 point = view->convertDesignToFrame(node->convertToWorldSpace(centre));
    const int id = _touchId++ % 10;
    view->handleTouchBegan(id, point);
    view->handleTouchEnded(id, point);
    _fingerFreeAt = now + _settings.tapGap;
    ++_taps;
}

bool GamePlayerBot::reachForPowerUp(HUD* hud, ZarketaAssault* layer, engine::GLView* view, double now, int up) {
    if (layer->isBombArmed() || layer->isShakabulaArmed()) return false;
    const bool shield = hud->getLives() == 1 && hud->getShieldHits() == 0;
    // The chance is drawn only on a crowded field: for the Shakabula from
    // eight fighters up, then for the bomb from five.
    bool shakabula = false, bomb = false;
    if (up >= 5) {
        shakabula = up >= 8 && _rng.chance(_settings.powerUpChance);
        bomb = _rng.chance(_settings.powerUpChance);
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

void GamePlayerBot::think(ZarketaAssault* layer, engine::GLView* view, double now) {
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
            if (_rng.chance(_settings.shopChance))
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
        _earliest = kFighters;  // none
        for (std::size_t i = 0; i < planned; ++i) {
            if (!(open >> i & 1)) {
                _due[i] = kNotPlanned;  // down or already hit: nothing to plan
                continue;
            }
            if (_due[i] == kNotPlanned) _due[i] = now + _rng.uniform(_settings.minDelay, _settings.maxDelay);
            if (_earliest == kFighters || _due[i] < _due[_earliest]) _earliest = i;
        }
    }
    if (_earliest == kFighters || _due[_earliest] > now) return;
    press(view, fighters[_earliest], now);
    _due[_earliest] = kNotPlanned;
    _plannedOpen = kReplan;
}

}  // namespace bots
