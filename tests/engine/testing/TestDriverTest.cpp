// The scenario driver itself: input conversion, log and sound capture,
// seeded random numbers and a clean start for every driver.
#include "engine/app/Director.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/events/Touch.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/storage/UserDefault.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace engine;

TEST(TestDriverTest, TapsArriveAtTheDesignPointWhateverTheFrameSize) {
    // The sizes have the ratios 16:9, 4:3 and 5:3, so scaling and any borders differ from one to
    // the next while the design point stays the same.
    for (Size frame : {Size(1920, 1080), Size(1280, 960), Size(800, 480)}) {
        TestDriver::Options options;
        options.frameSize = frame;
        TestDriver driver(options);
        Scene* scene = Scene::create();
        driver.director()->runWithScene(scene);
        driver.step();
        std::vector<Vec2> seen;
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [&](Touch* t, Event*) {
            seen.push_back(t->getLocation());
            // Returning true claims the touch, so that its end is delivered to this listener too.
            return true;
        };
        l->onTouchEnded = [&](Touch* t, Event*) { seen.push_back(t->getLocation()); };
        driver.director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, scene);
        driver.tap(Vec2(480, 810));
        ASSERT_EQ(seen.size(), 2u);
        // The point passes through frame coordinates and back in floating point, hence the
        // tolerance. Its coordinates differ, so swapped axes would show up as (810, 480).
        EXPECT_NEAR(seen[0].x, 480, 1e-3);
        EXPECT_NEAR(seen[0].y, 810, 1e-3);
        EXPECT_NEAR(seen[1].y, 810, 1e-3);
    }
}

TEST(TestDriverTest, CapturesLogLinesAndPlayedEffects) {
    TestDriver driver;
    log("score : %d", 3);
    EXPECT_TRUE(driver.hasLog("score : 3"));
    // Matching is by part of a line: the logged text is \"score : 3\".
    EXPECT_EQ(driver.countLog("score"), 1);
    driver.clearLog();
    EXPECT_FALSE(driver.hasLog("score"));
    AudioEngine::getInstance()->playEffect("click_button.aac");
    AudioEngine::getInstance()->playEffect("coin.aac");
    // Compares names and order, so a missing, repeated or reordered effect fails.
    EXPECT_EQ(driver.playedEffects(), (std::vector<std::string>{"click_button.aac", "coin.aac"}));
}

TEST(TestDriverTest, AdvanceRunsSixtyFramesASecond) {
    TestDriver driver;
    driver.director()->runWithScene(Scene::create());
    driver.advance(3.5f);
    // 3.5 seconds at 60 frames a second make 210 frames. No step runs before, so the total is
    // exactly what advance() added.
    EXPECT_EQ(driver.director()->getTotalFrames(), 210u);
}

TEST(TestDriverTest, SeedsGiveTheSameNumbers) {
    std::vector<int> first, second;
    {
        TestDriver::Options o;
        o.seed = 9;
        TestDriver driver(o);
        for (int i = 0; i < 5; ++i) first.push_back(random(1, 6));
        // The coins have a generator of their own, so it is sampled separately to show that the
        // seed covers it as well. The remainder keeps the value within the range of int.
        first.push_back(static_cast<int>(randomSource().coins().next() % 1000));
    }
    {
        // The first driver is gone by now, so equal numbers can only come from the seed and not
        // from shared state.
        TestDriver::Options o;
        o.seed = 9;
        TestDriver driver(o);
        for (int i = 0; i < 5; ++i) second.push_back(random(1, 6));
        second.push_back(static_cast<int>(randomSource().coins().next() % 1000));
    }
    EXPECT_EQ(first, second);
    // Stops at five because the sixth entry is the coin sample, which may be as large as 999.
    for (int i = 0; i < 5; ++i) {
        EXPECT_GE(first[static_cast<std::size_t>(i)], 1);
        EXPECT_LE(first[static_cast<std::size_t>(i)], 6);
    }
}

TEST(TestDriverTest, EachDriverStartsWithFreshSettingsAndCaches) {
    std::string firstFolder;
    {
        TestDriver driver;
        firstFolder = driver.writablePath();
        EXPECT_EQ(FileUtils::getInstance()->getWritablePath(), firstFolder);
        // Leaves a setting and a cached frame behind on purpose; the second driver must see
        // neither.
        UserDefault::getInstance()->setIntegerForKey("highscore", 12);
        SpriteFrameCache::getInstance()->addSpriteFrame(
            SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 1, 1)), "left-over");
    }
    EXPECT_FALSE(std::filesystem::exists(firstFolder)) << "the writable folder is removed";
    TestDriver driver;
    EXPECT_NE(driver.writablePath(), firstFolder);
    // Reading 0 and not 12 shows that the settings instance was replaced along with its folder.
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("highscore", 0), 0);
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("left-over"), nullptr);
    EXPECT_EQ(driver.director()->getTotalFrames(), 0u);
}

TEST(TestDriverTest, TeardownEndsTheHttpClientWithWhatItHasInFlight) {
    // Declared outside both drivers because the callback holds a reference to it and could still
    // run while the second one is stepping.
    int calls = 0;
    {
        TestDriver driver;
        auto* request = HttpRequest::create();
        request->setUrl("http://127.0.0.1:9/");
        request->setResponseCallback([&](HttpClient*, HttpResponse*) { ++calls; });
        HttpClient::getInstance()->send(request);
        // Proves that the request is still pending when the driver is torn down; otherwise the
        // test would pass without checking anything.
        ASSERT_EQ(HttpClient::getInstance()->getPendingCount(), 1u);
    }
    EXPECT_FALSE(HttpClient::hasInstance()) << "a client left over would deliver into the next driver";
    TestDriver next;
    // Gives a callback that survived the teardown a few frames in which to arrive.
    next.step(3);
    EXPECT_EQ(calls, 0);
}

TEST(RandomTest, StaysInsideItsInclusiveRange) {
    // A fixed seed makes the 2000 draws the same on each run. With four possible values, both ends
    // are practically certain to appear.
    seedRandom(3);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        int v = random(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 3);
        sawLow |= v == 0;
        sawHigh |= v == 3;
        float f = random01();
        ASSERT_GE(f, 0.0f);
        // The upper bound is excluded here, unlike the integer version, which includes both of its
        // ends.
        ASSERT_LT(f, 1.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(random(5, 5), 5);
    // Bounds given in reverse order still yield a value from 7 to 9.
    int swapped = random(9, 7);
    EXPECT_TRUE(swapped >= 7 && swapped <= 9);
}
