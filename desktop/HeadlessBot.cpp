#include "desktop/HeadlessBot.h"

#include "Classes/GameApplication.h"
#include "Classes/Terrorist.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"
#include "desktop/Host.h"
#include "desktop/Replay.h"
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

int runHeadless(const Options& options, const Replay* replay) {
    unsigned seed = 0;
    if (!startHost(options, seed)) return 1;
    std::string error;

    engine::Director* director = engine::Director::getInstance();
    director->setRenderer(std::make_unique<engine::NullRenderer>());

    int status = 0;
    {
        GameApplication app;
        SessionDriver session;
        if (!app.applicationDidFinishLaunching()) {
            std::fprintf(stderr, "zarketa: the game did not launch\n");
            status = 1;
        } else if (!openFirstScreen(options.screen.empty() ? "game" : options.screen, error)) {
            std::fprintf(stderr, "zarketa: %s\n", error.c_str());
            status = 1;
        } else if (!session.begin(options, seed, director->getOpenGLView(), error)) {
            std::fprintf(stderr, "zarketa: %s\n", error.c_str());
            status = 1;
        } else {
            constexpr double kStep = 1.0 / 60;
            long frames = 0;
            double simulated = 0;
            int taps = 0;
            const auto started = std::chrono::steady_clock::now();
            if (replay) {
                std::printf("zarketa: headless replay of %s, seed %u, %ld frames\n", options.replay.c_str(), seed,
                            replay->steps);
                for (const ReplayRecord& r : replay->records) {
                    if (director->hasEnded()) break;
                    if (r.kind != ReplayRecord::Kind::STEP) {
                        if (r.kind == ReplayRecord::Kind::TOUCH && r.phase == engine::InputObserver::TouchPhase::BEGAN) ++taps;
                        deliverReplayRecord(r, director->getOpenGLView());
                        continue;
                    }
                    session.step(static_cast<float>(r.seconds));
                    simulated += static_cast<double>(static_cast<float>(r.seconds));
                    if (++frames % 600 == 0)
                        if (ZarketaAssault* layer = Util::gameLayer()) printStatus(layer, simulated);
                }
            } else {
                std::printf("zarketa: headless battlefield, seed %u, %.0f simulated seconds\n", seed, options.seconds);
                HeadlessBot bot(seed ^ 0x9e3779b9u);
                const long total = static_cast<long>(options.seconds * 60 + 0.5);
                for (long frame = 1; frame <= total && !director->hasEnded(); ++frame) {
                    const double now = static_cast<double>(frame - 1) * kStep;
                    bot.think(Util::gameLayer(), director->getOpenGLView(), now);
                    session.step(static_cast<float>(kStep));
                    ++frames;
                    simulated = static_cast<double>(frame) * kStep;
                    if (frame % 600 == 0)
                        if (ZarketaAssault* layer = Util::gameLayer()) printStatus(layer, simulated);
                }
                taps = bot.taps();
            }
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            if (!session.end(error)) {
                std::fprintf(stderr, "zarketa: %s\n", error.c_str());
                status = 1;
            }
            if (ZarketaAssault* layer = Util::gameLayer()) {
                std::printf("zarketa: done: %.0f s simulated in %.3f s (%.0f times real time), %d taps, %d kills, "
                            "%d shots\n",
                            simulated, wall, wall > 0 ? simulated / wall : 0.0, taps, layer->getKillsScored(),
                            shotsFired(layer));
            } else if (!replay) {
                std::fprintf(stderr, "zarketa: the battlefield is not running\n");
                status = 1;
            } else {
                std::printf("zarketa: done: %ld frames replayed in %.3f s\n", frames, wall);
            }
        }
        shutdownHost();
    }
    return status;
}

}  // namespace desktop
