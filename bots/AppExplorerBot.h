#pragma once
// A player for the whole app, headless: from launch (splash, poster, title)
// through every screen a finger or the Back key reaches. It looks at the
// running scene's nodes for the buttons a player has (enabled, shown, on the
// screen, with something to do), names each by the image it shows, picks one
// by the screen's habits (with a pull towards screens and moves it has not
// yet seen), and taps it at its real position through the view. In a game
// it plays with the game player (GamePlayerBot) and pauses now and then.
#include "bots/ButtonFinder.h"
#include "bots/GamePlayerBot.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace services {
class SimulatedPhone;
}

namespace bots {

class AppExplorerBot {
public:
    // The phone around the game, when there is one: on the free-coins screen
    // the bot waits while it is away in another app or watching an advert.
    // `random` is the bot's own stream and `playerRandom` that of the game
    // player it plays its games with (BotStreams.h).
    AppExplorerBot(engine::RandomStream random, engine::RandomStream playerRandom,
                   services::SimulatedPhone* phone = nullptr);

    // Looks at the running scene at simulated time `now` and does what is
    // due. Lines for the log (screen changes, purchases, power-ups, the
    // social login) are kept for takeLines().
    void think(double now);
    std::vector<std::string> takeLines();

    // The screen shown now, by the bot's names ("" during a transition).
    static std::string currentScreen();

    // Screens entered and moves made, with how often.
    const std::map<std::string, int>& visits() const { return _visits; }
    int taps() const { return _taps + _player.taps(); }
    int purchases() const { return _purchases; }
    int refusals() const { return _refusals; }

private:
    struct Choice {
        std::string button;  // image name; "<back>" for the Back key
        double weight;
        std::string leadsTo;  // the screen or move it leads to
    };
    void enter(const std::string& screen, double now);
    void act(const std::string& screen, double now);
    void actInGame(double now);
    bool choose(const std::vector<Choice>& choices, const std::vector<Tappable>& buttons, double now);
    void press(const engine::Node* node, double now);
    void pressBack(double now);
    void rest(double now, double from, double to);
    bool seen(const std::string& what) const { return _visits.count(what) > 0; }
    // True while a screen reached from the title has not been seen yet.
    bool titleNews() const;
    void note(const std::string& what) { ++_visits[what]; }

    engine::RandomStream _rng;
    GamePlayerBot _player;
    services::SimulatedPhone* _phone;
    std::string _screen;
    double _actAt = 0;
    int _taps = 0;
    int _touchId = 0;
    int _purchases = 0, _refusals = 0;
    int _buysLeft = 0;                     // purchases still planned on this store visit
    std::optional<double> _pauseAt;        // when to pause the game running now
    const void* _pausePlannedFor = nullptr;  // the game the pause plan is for
    bool _loggedIn = false;
    std::map<std::string, int> _visits;
    std::vector<std::string> _lines;
};

}  // namespace bots
