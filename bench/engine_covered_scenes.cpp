// A frame's cost with many scenes covered on the stack: each covered screen
// keeps its nodes, actions, per-frame updates, timers and listeners alive
// (paused), as the title and loadout screens of every round trip through
// the main menu do. The frame over 1,000 covered screens should cost what
// the same frame over none costs. Each timed frame does the same work in
// both: one engine frame of the running screen, a tap through the touch
// dispatcher, a key release, a custom event, a listener added and removed
// (the touch order is ranked again) and a short action started (the
// action list is rebuilt). Null renderer: the engine's own work only.
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/app/Director.h"
#include "engine/base/Create.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/events/Touch.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/Texture2D.h"
#include "engine/testing/TestDriver.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace engine;

namespace {

SpriteFrame* makeFrame() {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(64) * 64 * 4, 200);
    Texture2D* texture = engine::create(new Texture2D(), &Texture2D::initWithRGBA, pixels.data(), 64, 64, "bench");
    return SpriteFrame::createWithTexture(texture, Rect(0, 0, 64, 64));
}

// A menu-like screen: 40 sprites, 8 of them buttons with touch listeners and
// 6 drifting forever, a per-frame update and a timer on the layer, a key
// listener and a custom-event listener.
Scene* screen(SpriteFrame* frame) {
    Scene* scene = Scene::create();
    Layer* layer = Layer::create();
    scene->addChild(layer);
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    for (int i = 0; i < 40; ++i) {
        Sprite* s = Sprite::createWithSpriteFrame(frame);
        s->setPosition(100.0f + 45.0f * i, 100.0f + 20.0f * (i % 7));
        layer->addChild(s, i % 3);
        if (i < 6)
            s->runAction(RepeatForever::create(
                Sequence::create(MoveBy::create(1.0f, Vec2(1, 0)), MoveBy::create(1.0f, Vec2(-1, 0)), nullptr)));
        if (i >= 10 && i < 18) {
            auto* l = EventListenerTouchOneByOne::create();
            l->setSwallowTouches(true);
            l->onTouchBegan = [s](Touch* t, Event*) { return s->getBoundingBox().containsPoint(t->getLocation()); };
            dispatcher->addEventListenerWithSceneGraphPriority(l, s);
        }
    }
    layer->scheduleUpdate();
    layer->schedule([](float) {}, 1.0f, "tick");
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [](KeyCode, Event*) {};
    dispatcher->addEventListenerWithSceneGraphPriority(keys, layer);
    auto* custom = EventListenerCustom::create("BENCH_EVENT", [](EventCustom*) {});
    dispatcher->addEventListenerWithSceneGraphPriority(custom, layer);
    return scene;
}

void BM_FrameOverCoveredScreens(benchmark::State& state) {
    TestDriver::Options options;
    options.keepLog = false;
    TestDriver driver(options);
    SpriteFrame* frame = makeFrame();
    frame->retain();
    driver.director()->runWithScene(screen(frame));
    driver.step(2);
    const int covered = static_cast<int>(state.range(0));
    for (int i = 0; i < covered; ++i) {
        driver.director()->pushScene(screen(frame));
        driver.step();
    }
    driver.step(2);
    Scene* running = driver.runningScene();
    Node* target = running->getChildren().at(0)->getChildren().at(30);
    EventDispatcher* dispatcher = driver.director()->getEventDispatcher();
    for (auto _ : state) {
        driver.step();
        driver.tap(Vec2(560, 120));
        driver.releaseKey(KeyCode::KEY_SPACE);
        dispatcher->dispatchCustomEvent("BENCH_EVENT");
        auto* extra = EventListenerTouchOneByOne::create();
        extra->onTouchBegan = [](Touch*, Event*) { return false; };
        dispatcher->addEventListenerWithSceneGraphPriority(extra, target);
        dispatcher->removeEventListener(extra);
        target->runAction(DelayTime::create(0.05f));
    }
    state.counters["covered"] = covered;
    state.counters["scenes"] = static_cast<double>(driver.director()->getSceneStackSize());
    frame->release();
}

}  // namespace

BENCHMARK(BM_FrameOverCoveredScreens)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
