#pragma once
// A simple player for headless runs: it notices each fighter that rises and
// taps him some random 0.5 to 3 seconds later, with one finger that needs a
// moment between taps, so that fighters pile up and some fire late in a game.
#include "desktop/Options.h"

#include <array>
#include <optional>
#include <random>

namespace engine {
class GLView;
}
class ZarketaAssault;

namespace desktop {

struct Replay;

class HeadlessBot {
public:
    struct Settings {
        double minDelay = 0.5;  // seconds after the rise
        double maxDelay = 3.0;
        double tapGap = 0.3;    // the finger's rest between two taps
    };

    explicit HeadlessBot(unsigned seed);
    HeadlessBot(unsigned seed, const Settings& settings);

    // Looks at the battlefield at simulated time `now` and taps (through the
    // view, as a finger would) the fighter whose turn has come, if any.
    void think(ZarketaAssault* layer, engine::GLView* view, double now);

    int taps() const { return _taps; }

private:
    static constexpr std::size_t kFighters = 18;
    Settings _settings;
    std::mt19937 _rng;
    std::array<std::optional<double>, kFighters> _due{};  // planned tap time per fighter
    double _fingerFreeAt = 0;
    int _taps = 0;
    int _touchId = 0;
};

// Runs the battlefield headless for options.seconds of simulated time with
// the bot playing; prints a status line per simulated 10 seconds. Returns
// the process exit status.
// With a replay, plays its records instead of the bot.
int runHeadless(const Options& options, const Replay* replay = nullptr);

}  // namespace desktop
