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
    // The pool owns the returned object, so a test that keeps it across frames has to add it to
    // the tree or retain it. The log may be null; otherwise the vector is only borrowed and must
    // outlive the ticker.
    static Ticker* create(std::vector<std::string>* log, std::string name) {
        auto* t = new Ticker();
        t->_log = log;
        t->_name = std::move(name);
        t->autorelease();
        return t;
    }
    // Tickers that share one log leave their names in it in call order, which is how a test sees
    // the order across nodes.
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
    // Declared before the stage so that it is destroyed after the nodes that point to it.
    std::vector<std::string> order;
    Stage stage;
    auto* late = Ticker::create(&order, "late");
    auto* early = Ticker::create(&order, "early");
    auto* first = Ticker::create(&order, "first");
    for (Node* n : {static_cast<Node*>(late), static_cast<Node*>(early), static_cast<Node*>(first)}) stage.scene->addChild(n);
    // Scheduled as 5, default, -1, the reverse of the expected order, so a scheduler that merely
    // kept the order of the calls would fail.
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
    // One frame, then nine, then one more give 11; the ticker unscheduled before the last frame
    // stays at 10.
    EXPECT_EQ(late->updates, 11);
}

TEST(SchedulerTest, TimersHonourIntervalRepeatAndDelay) {
    Stage stage;
    Node* n = Node::create();
    stage.scene->addChild(n);
    // The repeat count leaves out the first call, so a finite timer fires repeat + 1 times: 0.25 s
    // with 2 repeats fires at frames 15, 30 and 45, and the rest of the 600 frames add nothing.
    // With a delay, the delay takes the place of the first interval: 1 s and then 0.5 s means
    // frames 60 and 90, hence one call by frame 89.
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
        // The lambda refers to this iteration's counter, so a timer that repeats forever must be
        // gone before the counter goes out of scope.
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
            // The lines below still read the lambda's captures, so the callable has to stay alive
            // until it returns even though its timer has just been removed.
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

// Exactly 2 calls in two frames, with none for the first lambda, shows that the key holds one
// timer with the newer callback.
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
    // The scene holds its own reference by now, so the one taken above can be given back.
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
    // The tree held the last counted reference, so the ticker may be gone after this call; only
    // the local counter is read from here on. Its 6 is five frames in the tree plus the one after
    // resume.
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
    // Joining first makes sure the function has been queued, so a count of 0 means it is waiting
    // for a pass and did not run on the worker.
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
        // No one else retains the node, so the end of this block destroys it with its timer still
        // registered. The frames that follow must not reach it.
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
    // The scheduler is used here without nodes or a director: the address of an int serves as the
    // target's key, and each callback is passed in directly.
    scheduler.scheduleUpdate(&a, 0, false, [&](float) {
        order.push_back("a");
        if (++a == 3) idleC = false;
    });
    scheduler.scheduleUpdate(&b, 1, false, [&](float) { order.push_back("b"); });
    // The last argument points to a flag that the scheduler looks at when the entry's turn comes.
    // It is true for two frames, giving "a", "b" twice; in the third, the first callback clears it
    // before this entry is reached, so "c" follows "b", which has the same priority but was
    // scheduled earlier.
    scheduler.scheduleUpdate(&c, 1, false, [&](float) { order.push_back("c"); }, &idleC);
    for (int frame = 0; frame < 3; ++frame) {
        scheduler.beginFrame();
        scheduler.update(1.0f / 60);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a", "b", "a", "b", "c"}));
    EXPECT_TRUE(scheduler.isUpdateScheduled(&c)) << "idle is still scheduled";
}
