// Drawing the battlefield offscreen (SDL's software renderer, 1280 x 720),
// next to two floors, each a plain SDL loop with nothing of the engine
// around it:
// - the naive floor (BM_PlainSdlFloor, BM_EngineVsFloor): every quad as the
//   scene asks for it, the original image scaled to its place on every
//   frame, a clear first. The engine draws upright images from copies scaled
//   once to the output (plain copies, opaque ones without blending, the clear
//   skipped under an opaque full-screen image), so its ratio to this floor
//   (about 0.16) measures what that scaled-copy cache saves, not what the
//   engine itself costs; the target for it is at most 0.3.
// - the fair floor (BM_FairSdlFloor, BM_EngineVsFairFloor): the very SDL
//   calls one engine frame made, logged as made (the scaled copies, the
//   blend modes it chose, its clips and its clear only where it cleared) and
//   replayed. Its ratio is what the node tree, the render queue and the quad
//   set-up cost on top of the same SDL work: 1.0 would be no cost at all.
// The "Vs" benchmarks run the engine and a floor in turn in one loop, so that
// a drift in the machine's speed moves both, and report engine / floor.
#include "Classes/ZarketaAssault.h"
#include "engine/app/Director.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/testing/TestDriver.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// The game after eight simulated seconds (fighters up and aiming), frozen,
// drawing into an offscreen target.
struct Battlefield {
    std::unique_ptr<engine::TestDriver> driver;
    engine::OffscreenRenderer* offscreen = nullptr;
    engine::Scene* scene = nullptr;

    bool boot() {
        engine::TestDriver::Options options;
        options.seed = 3;
        options.frameSize = engine::Size(kWidth, kHeight);
        driver = std::make_unique<engine::TestDriver>(options);
        if (!engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sprite2.plist")) return false;
        driver->director()->runWithScene(ZarketaAssault::createScene());
        driver->advance(8);
        auto renderer = engine::OffscreenRenderer::create(kWidth, kHeight);
        if (!renderer) return false;
        offscreen = renderer.get();
        driver->director()->setRenderer(std::move(renderer));
        scene = driver->director()->getRunningScene();
        offscreen->draw(scene);  // uploads the textures once
        return scene != nullptr;
    }
};

bool booted(benchmark::State& state, Battlefield& field) {
    if (field.boot()) return true;
    state.SkipWithError("the battlefield could not be set up (build the zk_assets target)");
    return false;
}

void BM_BattlefieldFrameOffscreen(benchmark::State& state) {
    Battlefield field;
    if (!booted(state, field)) return;
    for (auto _ : state) field.offscreen->draw(field.scene);
    const auto& stats = field.offscreen->getLastFrameStats();
    state.counters["quads"] = stats.quads;
    state.counters["calls"] = stats.drawCalls;
    state.counters["uploads"] = stats.uploads;
    state.counters["skipped_clears"] = stats.skippedClears;
}
BENCHMARK(BM_BattlefieldFrameOffscreen)->Unit(benchmark::kMillisecond);

// The SDL calls of one engine frame as asked for (each image at the place
// and size it is drawn), recorded once.
std::vector<engine::SdlRenderer::DrawRecord> recordFrame(Battlefield& field) {
    std::vector<engine::SdlRenderer::DrawRecord> records;
    field.offscreen->setRecorder(&records);
    field.offscreen->draw(field.scene);
    field.offscreen->setRecorder(nullptr);
    return records;
}

// Replays them with nothing around: a clear, then one SDL call per quad.
void plainSdlFrame(SDL_Renderer* r, const std::vector<engine::SdlRenderer::DrawRecord>& records) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const auto& d : records) {
        if (d.copy && d.texture) {
            SDL_SetTextureBlendMode(d.texture, d.blend);
            SDL_SetTextureColorMod(d.texture, d.color.r, d.color.g, d.color.b);
            SDL_SetTextureAlphaMod(d.texture, d.color.a);
            SDL_RenderCopyF(r, d.texture, &d.src, &d.dst);
        } else if (d.copy) {
            SDL_SetRenderDrawBlendMode(r, d.blend);
            SDL_SetRenderDrawColor(r, d.color.r, d.color.g, d.color.b, d.color.a);
            SDL_RenderFillRectF(r, &d.dst);
        } else {
            if (d.texture) SDL_SetTextureBlendMode(d.texture, d.blend);
            SDL_RenderGeometry(r, d.texture, d.vertices.data(), static_cast<int>(d.vertices.size()),
                               d.indices.data(), static_cast<int>(d.indices.size()));
        }
    }
}

// The SDL calls one engine frame made, as made.
std::vector<engine::SdlRenderer::SdlCall> logFrame(Battlefield& field) {
    std::vector<engine::SdlRenderer::SdlCall> calls;
    field.offscreen->setCallLog(&calls);
    field.offscreen->draw(field.scene);
    field.offscreen->setCallLog(nullptr);
    return calls;
}

// Replays them: the same calls with the same arguments, nothing else.
void fairSdlFrame(SDL_Renderer* r, const std::vector<engine::SdlRenderer::SdlCall>& calls) {
    engine::SdlRenderer::replayCalls(r, calls);
}

// The engine frame and a floor in turn, in one loop on one target, so that
// a drift in the machine's speed moves both: "ratio" is engine / floor.
template <class Floor>
void engineAgainst(benchmark::State& state, Battlefield& field, Floor floor) {
    using Clock = std::chrono::steady_clock;
    Clock::duration engineTime{}, floorTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        field.offscreen->draw(field.scene);
        auto t1 = Clock::now();
        floor();
        auto t2 = Clock::now();
        engineTime += t1 - t0;
        floorTime += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = std::chrono::duration<double, std::milli>(engineTime).count() / n;
    state.counters["floor_ms"] = std::chrono::duration<double, std::milli>(floorTime).count() / n;
    state.counters["ratio"] = std::chrono::duration<double>(engineTime).count() /
                              std::chrono::duration<double>(floorTime).count();
}

void BM_FairSdlFloor(benchmark::State& state) {
    Battlefield field;
    if (!booted(state, field)) return;
    const auto calls = logFrame(field);
    SDL_Renderer* r = field.offscreen->getSdlRenderer();
    for (auto _ : state) fairSdlFrame(r, calls);
    state.counters["calls"] = static_cast<double>(calls.size());
}
BENCHMARK(BM_FairSdlFloor)->Unit(benchmark::kMillisecond);

void BM_EngineVsFairFloor(benchmark::State& state) {
    Battlefield field;
    if (!booted(state, field)) return;
    const auto calls = logFrame(field);
    SDL_Renderer* r = field.offscreen->getSdlRenderer();
    engineAgainst(state, field, [&] { fairSdlFrame(r, calls); });
    state.counters["calls"] = static_cast<double>(calls.size());
}
BENCHMARK(BM_EngineVsFairFloor)->Unit(benchmark::kMillisecond);

void BM_PlainSdlFloor(benchmark::State& state) {
    Battlefield field;
    if (!booted(state, field)) return;
    const auto records = recordFrame(field);
    SDL_Renderer* r = field.offscreen->getSdlRenderer();
    for (auto _ : state) plainSdlFrame(r, records);
    state.counters["quads"] = static_cast<double>(records.size());
}
BENCHMARK(BM_PlainSdlFloor)->Unit(benchmark::kMillisecond);

void BM_EngineVsFloor(benchmark::State& state) {
    Battlefield field;
    if (!booted(state, field)) return;
    const auto records = recordFrame(field);
    SDL_Renderer* r = field.offscreen->getSdlRenderer();
    engineAgainst(state, field, [&] { plainSdlFrame(r, records); });
}
BENCHMARK(BM_EngineVsFloor)->Unit(benchmark::kMillisecond);

// The frame through the director (updates, actions and the draw), for scale.
void BM_BattlefieldMainLoopOffscreen(benchmark::State& state) {
    Battlefield field;
    if (!booted(state, field)) return;
    engine::Director* director = field.driver->director();
    for (auto _ : state) director->mainLoop(engine::TestDriver::kFrameTime);
}
BENCHMARK(BM_BattlefieldMainLoopOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
