// The battlefield's cost on the null renderer: one frame late in a game
// (fifteen fighters allowed up, their animations running), and a whole
// simulated ten-minute game with a simple tapper.
#include "Classes/HUD.h"
#include "Classes/Terrorist.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"
#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/testing/TestDriver.h"
#include "services/bridge/NativeBridge.h"

#include "bots/FighterTapper.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr float kStep = engine::TestDriver::kFrameTime;

std::unique_ptr<engine::TestDriver> bootGame(unsigned seed) {
    engine::TestDriver::Options options;
    options.seed = seed;
    auto driver = std::make_unique<engine::TestDriver>(options);
    if (!engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sprite2.plist")) return nullptr;
    driver->director()->runWithScene(ZarketaAssault::createScene());
    driver->step(1);
    // The fighters' shots cost nothing, so that the game never ends: this
    // measures the battlefield itself (bench_game_round plays real rounds).
    for (Terrorist* t : Util::gameLayer()->getAllTerrorists()) {
        t->start(true);
        t->stopEarly();
    }
    return driver;
}

void BM_BattlefieldFrameLateInGame(benchmark::State& state) {
    auto driver = bootGame(7);
    if (!driver) {
        state.SkipWithError("sprite2.plist not found: build the zk_assets target");
        return;
    }
    driver->advance(790);  // past the last difficulty step: fifteen at once
    ZarketaAssault* game = Util::gameLayer();
    engine::Director* director = driver->director();
    double upSum = 0;
    for (auto _ : state) {
        director->mainLoop(kStep);
        upSum += static_cast<double>(game->getTerrorists(true).size());
    }
    state.counters["fighters_up"] = upSum / static_cast<double>(state.iterations());
    state.counters["at_once"] = game->getTerroristsAtOnce();
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    driver.reset();
    services::NativeBridge::destroyInstance();
}
BENCHMARK(BM_BattlefieldFrameLateInGame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TenMinuteGame(benchmark::State& state) {
    constexpr int kFrames = 10 * 60 * 60;
    int kills = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto driver = bootGame(11);
        if (!driver) {
            state.SkipWithError("sprite2.plist not found: build the zk_assets target");
            return;
        }
        state.ResumeTiming();
        engine::Director* director = driver->director();
        for (int frame = 0; frame < kFrames; ++frame) {
            bots::tapFighter(*driver, frame);
            director->mainLoop(kStep);
        }
        state.PauseTiming();
        if (HUD* hud = Util::hud()) kills = hud->getScore();
        driver.reset();
        services::NativeBridge::destroyInstance();
        state.ResumeTiming();
    }
    state.counters["kills"] = kills;
    // Simulated seconds per second of wall time.
    state.counters["sim_per_wall"] = benchmark::Counter(600.0 * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TenMinuteGame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
