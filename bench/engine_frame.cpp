// The cost of one frame of the engine: a battlefield of animated sprites,
// with and without a few hundred particles, and a tap through the touch
// dispatcher. Null renderer, so this is the engine's own work.
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/Animate.h"
#include "engine/app/Director.h"
#include "engine/base/Create.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/render/RenderQueue.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/Texture2D.h"
#include "engine/testing/TestDriver.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace engine;

namespace {

std::vector<SpriteFrame*> makeFrames(int count) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(32) * count * 48 * 4, 200);
    Texture2D* texture =
        engine::create(new Texture2D(), &Texture2D::initWithRGBA, pixels.data(), 32 * count, 48, "bench");
    std::vector<SpriteFrame*> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(SpriteFrame::createWithTexture(texture, Rect(32.0f * i, 0, 32, 48)));
    return frames;
}

// Eighteen fighters in three rows, each looping a frame animation, with a
// pending timed call as a raised fighter has, plus a timed update on the layer.
Layer* battlefield(const std::vector<SpriteFrame*>& frames, int sprites) {
    Layer* layer = Layer::create();
    std::vector<SpriteFrame*> loop(frames.begin() + 11, frames.begin() + 42);
    for (int i = 0; i < sprites; ++i) {
        Sprite* s = Sprite::createWithSpriteFrame(frames[0]);
        s->setPosition(200.0f + 100.0f * (i % 6), 300.0f + 150.0f * (i / 6));
        layer->addChild(s, 1);
        auto* aim = Animate::create(Animation::createWithSpriteFrames(loop, 0.1f));
        s->runAction(RepeatForever::create(aim));
        s->runAction(Sequence::create(DelayTime::create(1e6f), CallFunc::create([] {}), nullptr));
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [](Touch*, Event*) { return false; };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, s);
    }
    layer->schedule([](float) {}, "tick");
    return layer;
}

ParticleSystem* particles(int count) {
    ParticleSystem* p = ParticleSystem::createWithTotalParticles(count);
    p->setDuration(ParticleSystem::DURATION_INFINITY);
    p->setLife(1.0f);
    p->setLifeVar(0.2f);
    p->setEmissionRate(static_cast<float>(count));
    p->setSpeed(200);
    p->setSpeedVar(50);
    p->setAngleVar(180);
    p->setGravity(Vec2(0, -100));
    p->setStartSize(12);
    p->setEndSize(2);
    p->setStartColor(Color4F(1, 0.6f, 0.1f, 1));
    p->setEndColor(Color4F(1, 0, 0, 0));
    p->setPosition(960, 540);
    return p;
}

// A new scene with the battlefield (and the particles, if any), handed to the
// director; it runs from the next frame.
Scene* runBattlefield(TestDriver& driver, int sprites, int particleCount = 0) {
    Scene* scene = Scene::create();
    auto frames = makeFrames(52);
    scene->addChild(battlefield(frames, sprites));
    if (particleCount > 0) scene->addChild(particles(particleCount), 3);
    driver.director()->runWithScene(scene);
    return scene;
}

void runFrames(benchmark::State& state, int sprites, int particleCount) {
    TestDriver driver;
    runBattlefield(driver, sprites, particleCount);
    driver.advance(2);  // warm up: particles reach their steady count
    for (auto _ : state) driver.step();
    state.counters["nodes"] = static_cast<double>(sprites + 2);
}

void BM_Frame18AnimatedSprites(benchmark::State& state) { runFrames(state, 18, 0); }
void BM_Frame18SpritesAnd300Particles(benchmark::State& state) { runFrames(state, 18, 300); }

void BM_TapThroughSceneGraph(benchmark::State& state) {
    TestDriver driver;
    runBattlefield(driver, 18);
    driver.step();
    for (auto _ : state) driver.tap(Vec2(500, 500));
}

void BM_RenderQueueBuild(benchmark::State& state) {
    TestDriver driver;
    Scene* scene = runBattlefield(driver, 18);
    driver.step();
    RenderQueue queue;
    for (auto _ : state) {
        queue.build(scene);
        benchmark::DoNotOptimize(queue.items().data());
    }
}

}  // namespace

BENCHMARK(BM_Frame18AnimatedSprites);
BENCHMARK(BM_Frame18SpritesAnd300Particles);
BENCHMARK(BM_TapThroughSceneGraph);
BENCHMARK(BM_RenderQueueBuild);
BENCHMARK_MAIN();
