// Lifetimes the engine must survive: actions and timers that hold the last
// reference to a node, nodes that remove themselves part-way through a
// sequence, and scene changes made during a fade or several in one frame.
// Each fault these guard against showed as a use-after-free or double free
// under AddressSanitizer.
#include "tests/engine/EngineTestSupport.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/app/Director.h"
#include "engine/app/TransitionScene.h"
#include "engine/base/RefPtr.h"
#include "engine/events/NotificationCenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace engine;
using enginetest::Journal;
using enginetest::RecordingLayer;
using enginetest::RecordingScene;
using enginetest::Stage;

namespace {

// A node held only by the lambda of a CallFunc in a sequence run on `holder`:
// releasing that action destroys it, and its destructor reaches the action manager.
Node* nodeHeldOnlyByAnAction(Stage& stage, Node* holder, Journal* journal, int tag = Action::INVALID_TAG) {
    auto* held = RecordingLayer::create("held", journal);
    stage.scene->addChild(held);
    held->runAction(RepeatForever::create(RotateBy::create(1, 90)));  // it has actions of its own
    RefPtr<Node> ref(held);
    auto* seq = Sequence::create({DelayTime::create(10), CallFunc::create([ref] { ref->setVisible(false); })});
    seq->setTag(tag);
    holder->runAction(seq);
    held->removeFromParentAndCleanup(false);  // its own actions stay, paused
    return held;
}

// A scene that listens to "PING" while it lives on the stack and stops in cleanup.
class ListeningScene : public RecordingScene {
public:
    static ListeningScene* create(Journal* journal, int* heard) {
        auto* scene = new ListeningScene();
        scene->_heard = heard;
        scene->init();
        scene->autorelease();
        scene->RecordingScene::setJournal("covered", journal);
        NotificationCenter::getInstance()->addObserver(
            scene, [scene](Ref*) { *scene->_heard += 1; }, "PING", nullptr);
        return scene;
    }
    void cleanup() override {
        NotificationCenter::getInstance()->removeAllObservers(this);
        RecordingScene::cleanup();
    }

private:
    int* _heard = nullptr;
};

}  // namespace

// stopAllActions, stopAllActionsByTag and removeAllActions release an action
// whose lambda holds the last reference to another node that has actions.
TEST(LifetimeTest, StoppingActionsThatHoldTheLastReferenceToANode) {
    const std::vector<std::pair<std::string, std::function<void(Node*)>>> stops = {
        {"stopAllActions", [](Node* n) { n->stopAllActions(); }},
        {"stopAllActionsByTag", [](Node* n) { n->stopAllActionsByTag(7); }},
        {"removeAllActions", [](Node*) { Director::getInstance()->getActionManager()->removeAllActions(); }},
    };
    for (const auto& [name, stop] : stops) {
        SCOPED_TRACE(name);
        Journal journal;
        Stage stage;
        Node* holder = stage.node();
        holder->runAction(RepeatForever::create(RotateBy::create(1, 90)));
        nodeHeldOnlyByAnAction(stage, holder, &journal, 7);
        stage.driver.step(2);
        ASSERT_NE(journal.back(), "held:destroyed") << "the lambda keeps it";
        stop(holder);
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal.back(), "held:destroyed");
        stage.driver.step(2);
        EXPECT_EQ(Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(holder),
                  name == "stopAllActionsByTag" ? 1u : 0u);
    }
}

// Unscheduling a timer whose lambda holds the last reference to a layer that
// has schedules of its own, before the timer first runs and after.
TEST(LifetimeTest, UnschedulingATimerThatHoldsTheLastReferenceToANodeWithSchedules) {
    for (int framesFirst : {0, 3}) {
        SCOPED_TRACE(framesFirst);
        Journal journal;
        Stage stage;
        Node* owner = stage.node();
        int ticks = 0;
        {
            auto* layer = RecordingLayer::create("layer", &journal);  // built, never shown
            layer->schedule([&](float) { ++ticks; }, "tick");
            layer->scheduleUpdate();
            RefPtr<Node> ref(layer);
            owner->scheduleOnce([ref](float) { ref->setVisible(true); }, 10, "show");
            owner->schedule([](float) {}, "other");
        }
        stage.driver.step(framesFirst);
        // With no frame run, the timer is still waiting to join the list; let
        // the autorelease pool go so that the lambda holds the last reference.
        AutoreleasePool::current()->clear();
        ASSERT_TRUE(journal.empty());
        owner->unschedule("show");
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal.back(), "layer:destroyed");
        stage.driver.step(3);
        EXPECT_TRUE(owner->isScheduled("other"));
        EXPECT_EQ(ticks, 0) << "the layer was never running";
    }
}

// A node that removes itself without cleanup in the middle of a sequence,
// when the tree held its last reference: the rest of the sequence is dropped.
TEST(LifetimeTest, RemovingItselfWithoutCleanupInsideASequence) {
    for (bool viaRemoveSelf : {true, false}) {
        SCOPED_TRACE(viaRemoveSelf ? "RemoveSelf(false)" : "removeFromParentAndCleanup(false)");
        Journal journal;
        Stage stage;
        auto* node = RecordingLayer::create("node", &journal);
        stage.scene->addChild(node);
        bool after = false;
        FiniteTimeAction* removal = viaRemoveSelf
                                        ? static_cast<FiniteTimeAction*>(RemoveSelf::create(false))
                                        : CallFunc::create([node] { node->removeFromParentAndCleanup(false); });
        node->runAction(Sequence::create({DelayTime::create(0.1f), removal, MoveBy::create(1, Vec2(10, 0)),
                                          CallFunc::create([&] { after = true; })}));
        stage.driver.step(10);
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal.back(), "node:destroyed");
        stage.driver.step(70);
        EXPECT_FALSE(after);
    }
}

// A node removed without cleanup and kept alive keeps its sequence, paused
// while it is off the tree, and the sequence goes on when it comes back.
TEST(LifetimeTest, ANodeRemovedWithoutCleanupAndKeptGoesOnWhereItLeftOff) {
    Stage stage;
    RefPtr<Node> node(stage.node());
    bool after = false;
    node->runAction(Sequence::create({RemoveSelf::create(false), MoveBy::create(0.5f, Vec2(10, 0)),
                                      CallFunc::create([&] { after = true; })}));
    stage.driver.step(2);
    EXPECT_EQ(node->getParent(), nullptr);
    stage.driver.step(60);
    EXPECT_FALSE(after) << "off the tree its actions wait";
    stage.scene->addChild(node.get());
    stage.driver.step(40);
    EXPECT_TRUE(after);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10);
}

// pushScene while a fade runs: the incoming scene takes the transition's place
// on the stack, is covered rather than cleaned up, and runs its schedules
// again when the pushed scene is popped.
TEST(LifetimeTest, PushingASceneDuringAFade) {
    Journal journal;
    Stage stage;
    Director* d = stage.driver.director();
    auto* in = RecordingScene::create("in", &journal);
    int ticks = 0;
    in->schedule([&](float) { ++ticks; }, "tick");
    d->pushScene(TransitionFade::create(1, in));
    stage.driver.step(10);
    journal.clear();

    auto* pushed = RecordingScene::create("pushed", &journal);
    d->pushScene(pushed);
    stage.driver.step();
    EXPECT_EQ(journal, (Journal{"in:didFinish", "in:exitStart", "in:exit", "pushed:enter", "pushed:didFinish"}));
    ASSERT_EQ(d->getSceneStackSize(), 3u);
    EXPECT_EQ(d->getSceneAt(1), in) << "the incoming scene took the transition's place";
    EXPECT_EQ(d->getRunningScene(), pushed);

    journal.clear();
    d->popScene();
    stage.driver.step();
    EXPECT_EQ(journal, (Journal{"pushed:exitStart", "pushed:exit", "pushed:cleanup", "pushed:destroyed", "in:enter",
                                "in:didFinish"}));
    EXPECT_EQ(d->getRunningScene(), in);
    int before = ticks;
    stage.driver.step(5);
    EXPECT_EQ(ticks, before + 5) << "its schedules survived";
}

// A scene that leaves the stack uncovered is cleaned up too, whether two pops
// come in one frame or popToRootScene takes several at once.
TEST(LifetimeTest, CoveredScenesThatLeaveTheStackAreCleanedUp) {
    const std::vector<std::pair<std::string, std::function<void(Director*)>>> pops = {
        {"popScene twice", [](Director* d) { d->popScene(); d->popScene(); }},
        {"popToRootScene", [](Director* d) { d->popToRootScene(); }},
    };
    for (const auto& [name, pop] : pops) {
        SCOPED_TRACE(name);
        Journal journal;
        Stage stage;
        Director* d = stage.driver.director();
        int heard = 0;
        d->pushScene(ListeningScene::create(&journal, &heard));
        stage.driver.step();
        d->pushScene(RecordingScene::create("top", &journal));
        stage.driver.step();
        journal.clear();

        pop(d);
        stage.driver.step();
        EXPECT_EQ(d->getSceneStackSize(), 1u);
        EXPECT_EQ(d->getRunningScene(), stage.scene);
        EXPECT_EQ(journal, (Journal{"covered:cleanup", "covered:destroyed", "top:exitStart", "top:exit",
                                    "top:cleanup", "top:destroyed"}));
        NotificationCenter::getInstance()->postNotification("PING");
        EXPECT_EQ(heard, 0);
    }
}
