// The director: the frame, the scene stack and its lifecycle, fade
// transitions, ending, and starting over in the same process.
#include "tests/engine/EngineTestSupport.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/app/Scheduler.h"
#include "engine/app/TransitionScene.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/events/EventDispatcher.h"
#include "engine/render/Renderer.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

using namespace engine;
using enginetest::Journal;
using enginetest::RecordingScene;

namespace {

// Counts frames drawn and remembers the scene it was given.
class CountingRenderer : public Renderer {
public:
    // Takes pointers to variables of the test, because setRenderer moves the renderer into the
    // director and the test can then read the counts without reaching it.
    explicit CountingRenderer(int* frames, Scene** last) : _frames(frames), _last(last) {}
    void render(Scene* scene) override {
        ++*_frames;
        *_last = scene;
    }

private:
    int* _frames;
    Scene** _last;
};

// A fresh driver per test, the journal its recording scenes write to (kept
// until after the driver, which destroys what is left), and its director.
class DirectorTest : public testing::Test {
protected:
    // What was recorded since the last call.
    Journal take() {
        // Swapping with an empty journal hands the entries over and clears the member in one go,
        // so each expectation lists only what happened since the previous take().
        Journal out;
        out.swap(journal);
        return out;
    }
    // Runs a recording scene and lets it enter; the journal starts empty after.
    RecordingScene* startWith(const char* name) {
        // The step is needed because runWithScene only queues the scene. Clearing afterwards drops
        // its enter and didFinish entries, so a test's first take() starts with its own actions.
        auto* scene = RecordingScene::create(name, &journal);
        d->runWithScene(scene);
        driver.step();
        journal.clear();
        return scene;
    }

    Journal journal;
    TestDriver driver;
    // Must stay declared after driver: members are initialised in declaration order, and this one
    // reads the driver.
    Director* d = driver.director();
};

}  // namespace

TEST_F(DirectorTest, SceneChangesTakeEffectAtTheStartOfTheNextFrame) {
    auto* a = RecordingScene::create("A", &journal);
    d->runWithScene(a);
    EXPECT_EQ(d->getRunningScene(), nullptr);
    EXPECT_TRUE(journal.empty());
    driver.step();
    EXPECT_EQ(d->getRunningScene(), a);
    EXPECT_EQ(take(), (Journal{"A:enter", "A:didFinish"}));

    auto* b = RecordingScene::create("B", &journal);
    d->replaceScene(b);
    // The replacement is only queued here, so A is still running and B has recorded nothing. The
    // next step takes A all the way to destruction before B enters.
    EXPECT_EQ(d->getRunningScene(), a) << "both exist until the next frame";
    EXPECT_TRUE(journal.empty());
    driver.step();
    EXPECT_EQ(d->getRunningScene(), b);
    EXPECT_EQ(take(), (Journal{"A:exitStart", "A:exit", "A:cleanup", "A:destroyed", "B:enter", "B:didFinish"}));
    EXPECT_EQ(d->getSceneStackSize(), 1u);
}

TEST_F(DirectorTest, ACoveredSceneStaysAliveAndEntersAgainWhenUncovered) {
    auto* title = startWith("T");

    d->pushScene(RecordingScene::create("P", &journal));
    driver.step();
    // There is no T:cleanup here, unlike when a scene is replaced. A covered scene exits but keeps
    // its state, which is what lets it enter again after the pop.
    EXPECT_EQ(take(), (Journal{"T:exitStart", "T:exit", "P:enter", "P:didFinish"}));
    EXPECT_EQ(d->getSceneStackSize(), 2u);
    EXPECT_FALSE(title->isRunning());

    d->popScene();
    driver.step();
    EXPECT_EQ(take(), (Journal{"P:exitStart", "P:exit", "P:cleanup", "P:destroyed", "T:enter", "T:didFinish"}));
    EXPECT_EQ(d->getRunningScene(), title);
    EXPECT_TRUE(title->isRunning());
}

TEST_F(DirectorTest, ACoveredScenesActionsAndTimersWaitAndGoOnWhenUncovered) {
    Scene* title = Scene::create();
    d->runWithScene(title);
    driver.step();
    int timer = 0;
    title->schedule([&](float) { ++timer; }, "t");
    // 60 units in one second is one unit per frame at 60 frames a second, so the position counts
    // the frames in which the action ran: 30 before the push, still 30 after 100 covered frames,
    // 60 at the end.
    title->runAction(MoveBy::create(1, Vec2(60, 0)));
    driver.step(30);
    d->pushScene(Scene::create());
    driver.step(100);
    EXPECT_EQ(timer, 30);
    EXPECT_EQ(title->getPositionX(), 30);
    d->popScene();
    driver.step(30);
    EXPECT_EQ(title->getPositionX(), 60);
    EXPECT_EQ(timer, 60) << "it runs again from the frame in which the scene is uncovered";
}

TEST_F(DirectorTest, ReplacingTheTopOfAPushedStackKeepsTheScenesBelow) {
    d->runWithScene(RecordingScene::create("T", &journal));
    driver.step();
    d->pushScene(RecordingScene::create("L", &journal));
    driver.step();
    d->pushScene(RecordingScene::create("G", &journal));
    driver.step();
    journal.clear();
    d->replaceScene(RecordingScene::create("N", &journal));
    driver.step();
    // T and L record nothing, since they had already exited when they were covered. Only the top
    // entry is swapped, so the stack still holds three scenes.
    EXPECT_EQ(take(), (Journal{"G:exitStart", "G:exit", "G:cleanup", "G:destroyed", "N:enter", "N:didFinish"}));
    EXPECT_EQ(d->getSceneStackSize(), 3u);
}

TEST_F(DirectorTest, TwoChangesInOneFrameLeaveOnlyTheLast) {
    startWith("A");
    d->replaceScene(RecordingScene::create("B", &journal));
    d->replaceScene(RecordingScene::create("C", &journal));
    driver.step();
    // B never entered, so it gets no exit or cleanup, only its destruction, and that comes after C
    // has finished entering.
    EXPECT_EQ(take(), (Journal{"A:exitStart", "A:exit", "A:cleanup", "A:destroyed", "C:enter", "C:didFinish",
                                      "B:destroyed"}));
}

TEST_F(DirectorTest, FadeTransitionFinishesEnteringAtItsEnd) {
    startWith("From");
    auto* to = RecordingScene::create("To", &journal);
    d->replaceScene(TransitionFade::create(0.5f, to));
    driver.step();
    // Both scenes are halfway during a fade: the old one has begun to exit but has not exited, and
    // the new one has entered but not finished. The missing halves arrive together when the fade
    // ends.
    EXPECT_EQ(take(), (Journal{"From:exitStart", "To:enter"}));
    EXPECT_TRUE(d->isSceneTransitionRunning());
    EXPECT_FALSE(d->getEventDispatcher()->isInputEnabled()) << "no input during the fade";

    // With the frame that started the fade this makes 30 frames, or 0.5 seconds. The two further
    // frames carry it past the boundary, so the test does not depend on the exact frame in which
    // the fade ends.
    driver.step(29);
    EXPECT_TRUE(journal.empty()) << "nothing more before half a second has passed";
    driver.step(2);
    EXPECT_EQ(take(), (Journal{"From:exit", "From:cleanup", "From:destroyed", "To:didFinish"}));
    // The target itself is now the running scene and the transition is gone from the stack, which
    // still has one entry.
    EXPECT_EQ(d->getRunningScene(), to);
    EXPECT_TRUE(d->getEventDispatcher()->isInputEnabled());
    EXPECT_EQ(d->getSceneStackSize(), 1u);
}

TEST_F(DirectorTest, PushingThroughAFadeKeepsTheCoveredSceneAndPopBringsItBack) {
    startWith("T");
    auto* next = RecordingScene::create("N", &journal);
    d->pushScene(TransitionFade::create(1, next));
    driver.advance(1.1f);
    // The whole fade lies within one take(), so the overlap shows: N enters before T exits. T is
    // pushed under rather than replaced, so it gets no cleanup.
    EXPECT_EQ(take(), (Journal{"T:exitStart", "N:enter", "T:exit", "N:didFinish"}));
    EXPECT_EQ(d->getRunningScene(), next);
    EXPECT_EQ(d->getSceneStackSize(), 2u);
    d->popScene();
    driver.step();
    EXPECT_EQ(take(), (Journal{"N:exitStart", "N:exit", "N:cleanup", "N:destroyed", "T:enter", "T:didFinish"}));
}

TEST_F(DirectorTest, TheFadeShowsTheOldSceneThenTheNewAndTouchesWaitForIt) {
    Scene* from = Scene::create();
    d->runWithScene(from);
    driver.step();
    Scene* to = Scene::create();
    int touches = 0;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        ++touches;
        return true;
    };
    d->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, to);
    auto* fade = TransitionFade::create(1, to);
    d->replaceScene(fade);
    // 15 of the fade's 60 frames is about a quarter of the way, before the scenes swap at the
    // middle. The later check, some 30 frames on, falls in the second half.
    driver.step(15);
    EXPECT_TRUE(fade->isOutSceneVisible());
    EXPECT_FALSE(fade->isInSceneVisible());
    EXPECT_GT(fade->getOverlayOpacity(), 100);
    // This tap comes while input is off. It is dropped rather than kept for later, as the final
    // count of one shows.
    driver.tap(Vec2(5, 5));
    driver.step(30);
    EXPECT_FALSE(fade->isOutSceneVisible());
    EXPECT_TRUE(fade->isInSceneVisible());
    EXPECT_LT(fade->getOverlayOpacity(), 155);
    // 15, 30 and 20 frames add up to more than the 60 of the fade, so input is on again for the
    // second tap.
    driver.step(20);
    driver.tap(Vec2(5, 5));
    EXPECT_EQ(touches, 1) << "only the tap after the fade arrives";
}

TEST_F(DirectorTest, ASceneChangeDuringAFadeEndsItFirst) {
    d->runWithScene(RecordingScene::create("A", &journal));
    driver.step();
    d->replaceScene(TransitionFade::create(1, RecordingScene::create("B", &journal)));
    driver.step(10);
    journal.clear();
    d->replaceScene(RecordingScene::create("C", &journal));
    driver.step();
    // The fade is completed before the new change is applied, so B still gets its didFinish before
    // it starts to exit. A:exitStart and B:enter are absent because the journal was cleared after
    // them.
    EXPECT_EQ(take(), (Journal{"A:exit", "A:cleanup", "A:destroyed", "B:didFinish", "B:exitStart", "B:exit",
                                      "B:cleanup", "B:destroyed", "C:enter", "C:didFinish"}));
    // Runs well past the time the fade would have taken, to show that nothing left of it alters
    // the stack or holds on to C.
    driver.advance(2);
    EXPECT_EQ(d->getSceneStackSize(), 1u);
    EXPECT_EQ(d->getRunningScene()->getReferenceCount(), 2u) << "held by the stack and as the running scene";
}

TEST_F(DirectorTest, EndLeavesEverySceneAtTheNextFrame) {
    d->runWithScene(RecordingScene::create("T", &journal));
    driver.step();
    d->pushScene(RecordingScene::create("P", &journal));
    driver.step();
    journal.clear();
    d->end();
    EXPECT_FALSE(d->hasEnded());
    driver.step();
    EXPECT_TRUE(d->hasEnded());
    // T was covered and had already exited, so it only gets its cleanup. P is running and goes
    // through the full exit first.
    EXPECT_EQ(take(), (Journal{"P:exitStart", "P:exit", "P:cleanup", "T:cleanup", "T:destroyed", "P:destroyed"}));
    EXPECT_EQ(d->getRunningScene(), nullptr);
    EXPECT_FALSE(d->isAnimating());
}

TEST_F(DirectorTest, PoppingTheLastSceneEnds) {
    d->runWithScene(Scene::create());
    driver.step();
    d->popScene();
    driver.step();
    EXPECT_TRUE(d->hasEnded());
}

TEST_F(DirectorTest, AStoppedDirectorRunsNoFrames) {
    int frames = 0;
    Scene* last = nullptr;
    d->setRenderer(std::make_unique<CountingRenderer>(&frames, &last));
    Scene* scene = Scene::create();
    d->runWithScene(scene);
    int ticks = 0;
    // Scheduled before the scene has entered, yet it ticks from the first frame: three ticks in
    // the first three frames and one after the restart make the four expected below.
    scene->schedule([&](float) { ++ticks; }, "t");
    driver.step(3);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(last, scene);
    std::uint64_t total = d->getTotalFrames();
    d->stopAnimation();
    driver.step(5);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(d->getTotalFrames(), total);
    d->startAnimation();
    driver.step();
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(ticks, 4) << "one per frame run, none while stopped";
}

TEST_F(DirectorTest, TheFrameUsesTheAnimationIntervalAsItsStep) {
    d->setAnimationInterval(1.0 / 30);
    Scene* scene = Scene::create();
    d->runWithScene(scene);
    float seen = 0;
    scene->schedule([&](float dt) { seen = dt; }, "t");
    d->mainLoop();
    // seen keeps the latest value, so the check is on the second frame, when the scene is already
    // running.
    d->mainLoop();
    EXPECT_FLOAT_EQ(seen, 1.0f / 30);
    EXPECT_FLOAT_EQ(d->getDeltaTime(), 1.0f / 30);
}

TEST_F(DirectorTest, TheAutoreleasePoolIsDrainedEveryFrame) {
    d->runWithScene(Scene::create());
    driver.step();
    auto* loose = RecordingScene::create("loose", &journal);
    auto* kept = RecordingScene::create("kept", &journal);
    // Without this the pool would hold the only reference and kept would go the same way as loose.
    // The drain takes the count from two to one, and the release below then destroys it at once,
    // with no frame needed.
    kept->retain();
    EXPECT_TRUE(AutoreleasePool::current()->contains(loose));
    driver.step();
    EXPECT_EQ(journal, (Journal{"loose:destroyed"}));
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(journal.back(), "kept:destroyed");
}

TEST(DirectorViewTest, TheViewStretchesTheDesignAreaOverAnyFrame) {
    TestDriver::Options options;
    options.frameSize = Size(1280, 960);  // 4:3
    TestDriver driver(options);
    Director* d = driver.director();
    EXPECT_EQ(d->getVisibleSize(), Size(1920, 1080));
    EXPECT_EQ(d->getVisibleOrigin(), Vec2(0, 0));
    EXPECT_EQ(d->getWinSize(), Size(1920, 1080));
    struct Case {
        Vec2 frame, design;
    };
    // Each axis has its own scale, 1920/1280 = 1.5 and 1080/960 = 1.125, and y is flipped because
    // frame coordinates start at the top. So (320, 240) gives x = 320 * 1.5 = 480 and y = (960 -
    // 240) * 1.125 = 810.
    const Case cases[] = {{{0, 0}, {0, 1080}}, {{1280, 960}, {1920, 0}}, {{640, 480}, {960, 540}}, {{320, 240}, {480, 810}}};
    for (const Case& c : cases) {
        Vec2 design = d->convertToGL(c.frame);
        EXPECT_FLOAT_EQ(design.x, c.design.x);
        EXPECT_FLOAT_EQ(design.y, c.design.y);
        Vec2 back = d->convertToUI(design);
        EXPECT_FLOAT_EQ(back.x, c.frame.x);
        EXPECT_FLOAT_EQ(back.y, c.frame.y);
    }
}

TEST_F(DirectorTest, ShowAllAndNoBorderKeepTheAspectRatio) {
    GLView* view = GLView::createWithFrameSize("v", Size(1000, 1000));
    // The smaller of the ratios 1000/2000 and 1000/1000 is used, so the whole design area fits. It
    // covers 1000 by 500 of the frame, centred with (1000 - 500) / 2 = 250 left over below and
    // above.
    view->setDesignResolutionSize(2000, 1000, ResolutionPolicy::SHOW_ALL);
    EXPECT_FLOAT_EQ(view->getScaleX(), 0.5f);
    EXPECT_EQ(view->getViewPortRect(), Rect(0, 250, 1000, 500));
    EXPECT_EQ(view->getVisibleSize(), Size(2000, 1000));
    // Here the larger ratio is used, so the frame is filled and the width is cropped: 1000 of 2000
    // units stay visible, starting at (2000 - 1000) / 2 = 500.
    view->setDesignResolutionSize(2000, 1000, ResolutionPolicy::NO_BORDER);
    EXPECT_FLOAT_EQ(view->getScaleX(), 1.0f);
    EXPECT_EQ(view->getVisibleSize(), Size(1000, 1000));
    EXPECT_EQ(view->getVisibleOrigin(), Vec2(500, 0));
}

TEST(DirectorRestartTest, ADriverCanStartAgainAfterAnother) {
    for (int round = 0; round < 3; ++round) {
        // Declared outside the inner block so that it outlives the driver, whose destruction
        // writes the last entry.
        Journal journal;
        {
            TestDriver driver;
            Director* d = driver.director();
            auto* scene = RecordingScene::create("S", &journal);
            d->runWithScene(scene);
            // The endless action and the timer are still active when the driver goes away. The
            // scene must be destroyed all the same, so neither may keep it alive.
            scene->runAction(RepeatForever::create(MoveBy::create(1, Vec2(1, 0))));
            scene->schedule([](float) {}, "t");
            driver.step(5);
            EXPECT_EQ(d->getTotalFrames(), 5u) << "a fresh director each time";
        }
        EXPECT_EQ(journal.back(), "S:destroyed");
    }
}
