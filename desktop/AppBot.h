#pragma once
// A player for the whole app, headless: from launch (splash, poster, title)
// through every screen a finger or the Back key reaches. It looks at the
// running scene's nodes for the buttons a player has (enabled, shown, on the
// screen, with something to do), names each by the image it shows, picks one
// by the screen's habits (with a pull towards screens and moves it has not
// yet seen), and taps it at its real position through the view. In a game
// it plays with the game bot (HeadlessBot) and pauses now and then.
#include "desktop/HeadlessBot.h"
#include "desktop/Options.h"

#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace engine {
class GLView;
class Node;
class Scene;
}  // namespace engine
class Store;

namespace desktop {

// A button a player can press now, and the name of the image it shows
// ("" when the image is not one the bots know).
struct Tappable {
    engine::Node* node;
    std::string name;
};

// The buttons of the scene that a press would work on: menu items with a
// callback in an enabled menu, widgets with a listener; each enabled, shown
// (with every parent) and with its centre on the screen. In tree order.
std::vector<Tappable> findButtons(engine::Node* root);

// Taps the centre of a node through the view, as a finger would.
void tapNode(engine::GLView* view, const engine::Node* node, int touchId);

// Taps one of the store's boxes, picked at random, and says what came of it:
// "purchase: ITEM" when the store reports the item bought, "purchase refused:
// ITEM" when it reports the balance short ("" when no box was found).
std::string buyInStore(Store* store, engine::GLView* view, std::mt19937& rng, int touchId);

class AppBot {
public:
    explicit AppBot(unsigned seed);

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

    std::mt19937 _rng;
    HeadlessBot _player;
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

// The whole app headless with the AppBot until options.seconds of simulated
// time have passed or options.games games are over; prints one line per
// screen change, purchase, power-up and game, and a summary. Returns the
// process exit status.
int runHeadlessApp(const Options& options);

}  // namespace desktop
