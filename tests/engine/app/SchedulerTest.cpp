// Per-frame updates and keyed timers, through nodes and the director.
#include "tests/engine/EngineTestSupport.h"

#include "engine/app/Director.h"
#include "engine/app/Scheduler.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace engine;

namespace {

class Ticker : public Node {
public:
    static Ticker* create(std::vector<std::string>* log, std::string name) {
        auto* t = new Ticker();
        t->_log = log;
        t->_name = std::move(name);
        t->autorelease();
        return t;
    }
    void update(float dt) override {
        ++updates;
        lastDt = dt;
        if (_log) _log->push_back(_name);
    }
    int updates = 0;
    float lastDt = 0;

private:
    std::vector<std::string>* _log = nullptr;
    std::string _name;
};

using enginetest::Stage;

}  // namespace

TEST(SchedulerTest, UpdatesRunEveryFrameFromTheNextOneInPriorityOrder) {
    std::vector<std::string> order;
    Stage stage;
    auto* late = Ticker::create(&order, "late");
    auto* early = Ticker::create(&order, "early");
    auto* first = Ticker::create(&order, "first");
    for (Node* n : {static_cast<Node*>(late), static_cast<Node*>(early), static_cast<Node*>(first)}) stage.scene->addChild(n);
    late->scheduleUpdateWithPriority(5);
    early->scheduleUpdate();
    first->scheduleUpdateWithPriority(-1);
    EXPECT_EQ(late->updates, 0);
    stage.driver.step();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "early", "late"}));
    EXPECT_FLOAT_EQ(early->lastDt, TestDriver::kFrameTime);
    stage.driver.step(9);
    EXPECT_EQ(early->updates, 10);
    early->unscheduleUpdate();
    stage.driver.step();
    EXPECT_EQ(early->updates, 10);
    EXPECT_EQ(late->updates, 11);
}

TEST(SchedulerTest, TimersHonourIntervalRepeatAndDelay) {
    Stage stage;
    Node* n = Node::create();
    stage.scene->addChild(n);
    struct Case {
        float interval;
        unsigned repeat;
        float delay;
        int frames;
        int expectedCalls;
    };
    // 60 frames is one second.
    const Case cases[] = {
        {0, Scheduler::REPEAT_FOREVER, 0, 10, 10},  // every frame
        {0.5f, Scheduler::REPEAT_FOREVER, 0, 60, 2},
        {0.5f, Scheduler::REPEAT_FOREVER, 0, 59, 1},
        {0.25f, 2, 0, 600, 3},  // first call plus two repeats
        {0.5f, 1, 1.0f, 89, 1},  // first call after the delay, the repeat half a second later
        {0.5f, 1, 1.0f, 90, 2},
        {0, 0, 2.0f, 119, 0},  // scheduleOnce(2 s)
        {0, 0, 2.0f, 120, 1},
        {0, 0, 2.0f, 600, 1},
    };
    int index = 0;
    for (const Case& c : cases) {
        int calls = 0;
        std::string key = "timer" + std::to_string(index++);
        n->schedule([&calls](float) { ++calls; }, c.interval, c.repeat, c.delay, key);
        stage.driver.step(c.frames);
        EXPECT_EQ(calls, c.expectedCalls) << key;
        n->unschedule(key);
    }
}

TEST(SchedulerTest, ACallbackMayUnscheduleItselfOrAnotherAndScheduleMore) {
    Stage stage;
    Node* n = Node::create();
    stage.scene->addChild(n);
    int a = 0, b = 0, c = 0;
    n->schedule(
        [&](float) {
            ++a;
            n->unschedule("a");
            n->unschedule("b");
            n->schedule([&](float) { ++c; }, "c");
        },
        "a");
    n->schedule([&](float) { ++b; }, "b");
    stage.driver.step();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0) << "unscheduled before its turn in the same pass";
    EXPECT_EQ(c, 0) << "scheduled during the frame: runs from the next";
    stage.driver.step(3);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 3);
    EXPECT_TRUE(n->isScheduled("c"));
    EXPECT_FALSE(n->isScheduled("a"));
}

TEST(SchedulerTest, SchedulingAKeyAgainReplacesIt) {
    Stage stage;
    Node* n = Node::create();
    stage.scene->addChild(n);
    int first = 0, second = 0;
    n->schedule([&](float) { ++first; }, "k");
    n->schedule([&](float) { ++second; }, "k");
    stage.driver.step(2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2);
}

TEST(SchedulerTest, PausedAndNotRunningNodesWait) {
    Stage stage;
    auto* t = Ticker::create(nullptr, "t");
    t->retain();  // kept outside the tree across frames
    t->scheduleUpdate();  // not in the tree yet
    int timer = 0;
    t->schedule([&](float) { ++timer; }, "timer");
    stage.driver.step(5);
    EXPECT_EQ(t->updates, 0);
    stage.scene->addChild(t);
    t->release();
    stage.driver.step(5);
    EXPECT_EQ(t->updates, 5);
    EXPECT_EQ(timer, 5);
    t->pause();
    stage.driver.step(5);
    EXPECT_EQ(t->updates, 5);
    EXPECT_EQ(timer, 5);
    t->resume();
    stage.driver.step(1);
    EXPECT_EQ(t->updates, 6);
    t->removeFromParent();  // cleanup unschedules
    stage.driver.step(3);
    EXPECT_EQ(timer, 6);
}

TEST(SchedulerTest, FunctionsQueuedFromOtherThreadsRunOnTheNextPass) {
    Stage stage;
    std::atomic<int> ran{0};
    std::thread::id mainThread = std::this_thread::get_id();
    bool onMain = false;
    std::thread worker([&] {
        stage.driver.director()->getScheduler()->performFunctionInMainThread([&] {
            onMain = std::this_thread::get_id() == mainThread;
            ++ran;
        });
    });
    worker.join();
    EXPECT_EQ(ran.load(), 0);
    stage.driver.step();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(onMain);
}

TEST(SchedulerTest, ANodeDestroyedWithSchedulesLeavesNothingBehind) {
    Stage stage;
    int calls = 0;
    {
        AutoreleasePool pool;
        Node* n = Node::create();
        n->schedule([&](float) { ++calls; }, "k");  // paused: never entered
    }
    stage.driver.step(3);
    EXPECT_EQ(calls, 0);
}

TEST(SchedulerTest, AnIdleUpdateIsSkippedInPlaceAndRunsInTheFrameItWakes) {
    // A's update wakes C, which comes later in the same pass: C runs then, in
    // its own place after B.
    Scheduler scheduler;
    std::vector<std::string> order;
    bool idleC = true;
    int a = 0, b = 0, c = 0;
    scheduler.scheduleUpdate(&a, 0, false, [&](float) {
        order.push_back("a");
        if (++a == 3) idleC = false;
    });
    scheduler.scheduleUpdate(&b, 1, false, [&](float) { order.push_back("b"); });
    scheduler.scheduleUpdate(&c, 1, false, [&](float) { order.push_back("c"); }, &idleC);
    for (int frame = 0; frame < 3; ++frame) {
        scheduler.beginFrame();
        scheduler.update(1.0f / 60);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a", "b", "a", "b", "c"}));
    EXPECT_TRUE(scheduler.isUpdateScheduled(&c)) << "idle is still scheduled";
}

// A paused target's updates and timers are set aside and come back in their
// places: after a pause and a resume the order of priorities and of
// scheduling is what it was, and what was unscheduled meanwhile stays gone.
TEST(SchedulerTest, PausedTargetsComeBackInTheirPlaces) {
    std::vector<std::string> order;
    Stage stage;
    std::vector<Ticker*> tickers;
    for (const char* name : {"a", "b", "c", "d"}) {
        Ticker* t = Ticker::create(&order, name);
        stage.scene->addChild(t);
        tickers.push_back(t);
    }
    tickers[3]->scheduleUpdateWithPriority(-1);
    for (int i = 0; i < 3; ++i) tickers[static_cast<std::size_t>(i)]->scheduleUpdate();
    for (Ticker* t : tickers) t->schedule([&order, t](float) { order.push_back("timer " + std::to_string(t->updates)); }, "timer");
    stage.driver.step();
    const std::vector<std::string> firstFrame = order;
    ASSERT_EQ(firstFrame.size(), 8u);
    EXPECT_EQ(firstFrame[0], "d");

    tickers[1]->pause();
    tickers[3]->pause();
    order.clear();
    stage.driver.step(3);
    EXPECT_EQ(order.size(), 12u);  // two updates and two timers a frame
    EXPECT_EQ(std::count(order.begin(), order.end(), "b"), 0);
    EXPECT_EQ(std::count(order.begin(), order.end(), "d"), 0);
    EXPECT_TRUE(stage.driver.director()->getScheduler()->isScheduled("timer", tickers[1]));
    EXPECT_TRUE(stage.driver.director()->getScheduler()->isUpdateScheduled(tickers[3]));

    tickers[0]->unschedule("timer");  // unscheduled while another is set aside
    tickers[3]->unschedule("timer");  // and one of the set-aside ones
    tickers[3]->resume();
    tickers[1]->resume();
    order.clear();
    stage.driver.step();
    EXPECT_EQ(order, (std::vector<std::string>{"d", "a", "b", "c", "timer 2", "timer 5"}));
}

// A target resumed from inside a pass runs again from the next pass, and
// one paused there stops at once.
TEST(SchedulerTest, PauseAndResumeFromInsideAPass) {
    std::vector<std::string> order;
    Stage stage;
    Ticker* sleeper = Ticker::create(&order, "sleeper");
    Ticker* other = Ticker::create(&order, "other");
    stage.scene->addChild(sleeper);
    stage.scene->addChild(other);
    sleeper->scheduleUpdateWithPriority(1);
    other->scheduleUpdateWithPriority(2);
    sleeper->pause();
    Node* waker = Node::create();
    stage.scene->addChild(waker);
    int frame = 0;
    waker->schedule([&](float) {
        ++frame;
        if (frame == 2) sleeper->resume();
        if (frame == 4) other->pause();
    }, "waker");
    stage.driver.step(5);
    // The timer runs after the frame's updates, inside the same pass.
    EXPECT_EQ(sleeper->updates, 3);  // frames 3, 4 and 5
    EXPECT_EQ(other->updates, 4);    // frames 1 to 4
}
