#pragma once
// The game player of headless runs: it notices each fighter that rises and
// taps him some random 0.5 to 3 seconds later, with one finger that needs a
// moment between taps, so that fighters pile up and some fire late in a game.
// Now and then it fires a power-up it owns (the bomb or the Shakabula when
// many fighters are up, the shield on its last life), and after a game over
// it presses replay, or now and then the store button to buy something
// first. Every press goes through the view, as a finger would.
#include <array>
#include <cstdint>
#include "engine/base/Random.h"

#include <optional>
#include <string>

namespace engine {
class GLView;
class Node;
}
class GameOver;
class HUD;
class ZarketaAssault;

namespace bots {

class GamePlayerBot {
public:
    struct Settings {
        double minDelay = 0.5;  // seconds after the rise
        double maxDelay = 3.0;
        double tapGap = 0.3;    // the finger's rest between two taps
        double replayDelay = 1.5;  // seconds from the game over to the replay press
        // Chance per look, while the field is crowded, of reaching for a power-up.
        double powerUpChance = 0.02;
        // Chance, at a game over, of going to the store (the game-over layer's
        // store button) before the next game.
        double shopChance = 0.35;
    };

    // `random`: the bot's own stream (BotStreams.h).
    explicit GamePlayerBot(engine::RandomStream random);
    GamePlayerBot(engine::RandomStream random, const Settings& settings);

    // Looks at the running game at simulated time `now` and presses what is
    // due: a fighter, a power-up button, or replay after a game over.
    // A frame without a game (null) makes the bot forget the last one.
    void think(ZarketaAssault* layer, engine::GLView* view, double now);
    // Forgets the plans of the last game. A game is known by its layer's
    // address only while it runs: a later game may be built at the address
    // of one that is gone.
    void forgetGame() { _game = nullptr; }

    int taps() const { return _taps; }
    // The power-up button last pressed ("bomb", "shakabula", "shield"), cleared by the call.
    std::string takePowerUpUsed();
    bool usedPowerUp() const { return !_powerUpUsed.empty(); }

private:
    void press(engine::GLView* view, const engine::Node* node, double now);
    // `up`: how many fighters are up.
    bool reachForPowerUp(HUD* hud, ZarketaAssault* layer, engine::GLView* view, double now, int up);

    static constexpr std::size_t kFighters = 18;
    Settings _settings;
    engine::RandomStream _rng;
    static constexpr double kNotPlanned = -1;  // planned times are never below 0
    std::array<double, kFighters> _due{};       // planned tap time per fighter, or kNotPlanned
    // The open fighters (up, not hit; one bit each) the plans were made for,
    // and the one planned earliest (kFighters: none).
    static constexpr std::uint32_t kReplan = ~std::uint32_t{0};  // no set of fighters looks like this
    std::uint32_t _plannedOpen = kReplan;
    std::size_t _earliest = kFighters;
    const ZarketaAssault* _game = nullptr;                // the game the plans are for
    std::optional<double> _replayAt;
    bool _shopDecided = false;  // this game over's store-or-replay choice is made
    double _fingerFreeAt = 0;
    int _taps = 0;
    int _touchId = 0;
    std::string _powerUpUsed;
};

}  // namespace bots
