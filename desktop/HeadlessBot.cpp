#include "desktop/HeadlessBot.h"

#include "Classes/GameApplication.h"
#include "Classes/Terrorist.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"
#include "desktop/Host.h"
#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Scene.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace desktop {

HeadlessBot::HeadlessBot(unsigned seed) : HeadlessBot(seed, Settings{}) {}

HeadlessBot::HeadlessBot(unsigned seed, const Settings& settings) : _settings(settings), _rng(seed) {}

void HeadlessBot::think(ZarketaAssault* layer, engine::GLView* view, double now) {
    if (!layer || !view) return;
    const auto& fighters = layer->getAllTerrorists();
    std::uniform_real_distribution<double> delay(_settings.minDelay, _settings.maxDelay);

    std::optional<std::size_t> next;
    for (std::size_t i = 0; i < fighters.size() && i < kFighters; ++i) {
        Terrorist* t = fighters[i];
        if (!t->getIsUp() || t->getIsDying()) {
            _due[i].reset();  // down or already hit: nothing to plan
            continue;
        }
        if (!_due[i]) _due[i] = now + delay(_rng);
        if (*_due[i] <= now && (!next || *_due[i] < *_due[*next])) next = i;
    }
    if (!next || now < _fingerFreeAt) return;

    const engine::Rect box = fighters[*next]->getBoundingBox();
    const engine::Vec2 point = view->convertDesignToFrame(engine::Vec2(box.getMidX(), box.getMidY()));
    const int id = _touchId++ % 10;
    view->handleTouchBegan(id, point);
    view->handleTouchEnded(id, point);
    _due[*next].reset();
    _fingerFreeAt = now + _settings.tapGap;
    ++_taps;
}

namespace {

int shotsFired(const ZarketaAssault* layer) {
    int shots = 0;
    for (Terrorist* t : layer->getAllTerrorists()) shots += t->getShotsFired();
    return shots;
}

void printStatus(const ZarketaAssault* layer, double now) {
    std::printf("t=%5.0fs  up=%2zu  at_once=%2d  interval=%.4f  kills=%5d  shots=%4d\n", now,
                layer->getTerrorists(true).size(), layer->getTerroristsAtOnce(),
                static_cast<double>(layer->getSpawnInterval()), layer->getKillsScored(), shotsFired(layer));
    std::fflush(stdout);
}

}  // namespace

int runHeadless(const Options& options) {
    unsigned seed = 0;
    if (!startHost(options, seed)) return 1;
    std::string error;

    engine::Director* director = engine::Director::getInstance();
    director->setRenderer(std::make_unique<engine::NullRenderer>());

    int status = 0;
    {
        GameApplication app;
        if (!app.applicationDidFinishLaunching()) {
            std::fprintf(stderr, "zarketa: the game did not launch\n");
            status = 1;
        } else if (!openFirstScreen("game", error)) {
            std::fprintf(stderr, "zarketa: %s\n", error.c_str());
            status = 1;
        } else {
            std::printf("zarketa: headless battlefield, seed %u, %.0f simulated seconds\n", seed, options.seconds);

            HeadlessBot bot(seed ^ 0x9e3779b9u);
            constexpr double kStep = 1.0 / 60;
            const long frames = static_cast<long>(options.seconds * 60 + 0.5);
            const auto started = std::chrono::steady_clock::now();
            for (long frame = 1; frame <= frames && !director->hasEnded(); ++frame) {
                const double now = static_cast<double>(frame - 1) * kStep;
                bot.think(Util::gameLayer(), director->getOpenGLView(), now);
                director->mainLoop(static_cast<float>(kStep));
                if (frame % 600 == 0)
                    if (ZarketaAssault* layer = Util::gameLayer()) printStatus(layer, static_cast<double>(frame) * kStep);
            }
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            if (ZarketaAssault* layer = Util::gameLayer()) {
                std::printf("zarketa: done: %.0f s simulated in %.2f s, %d taps, %d kills, %d shots\n",
                            static_cast<double>(frames) * kStep, wall, bot.taps(), layer->getKillsScored(),
                            shotsFired(layer));
            } else {
                std::fprintf(stderr, "zarketa: the battlefield is not running\n");
                status = 1;
            }
        }
        shutdownHost();
    }
    return status;
}

}  // namespace desktop
