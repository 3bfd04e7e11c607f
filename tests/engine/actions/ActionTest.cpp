// Actions: timing against frames, combinations, frame animations, reverse,
// and actions that change their own target while they run.
#include "tests/engine/EngineTestSupport.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/Animate.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Sprite.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace engine;

namespace {

using enginetest::Stage;

// Position of a frame in the list, compared by address, or -1 when the sprite shows something
// else.
int indexOf(const std::vector<SpriteFrame*>& frames, const SpriteFrame* frame) {
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i] == frame) return static_cast<int>(i);
    return -1;
}

}  // namespace

TEST(ActionTest, CallFuncAtTheHeadOfASequenceRunsOnTheNextFrame) {
    Stage stage;
    Node* n = stage.node();
    int calls = 0;
    // The delay keeps the sequence alive after its call, so the later steps show that the call is
    // not repeated.
    n->runAction(Sequence::create(CallFunc::create([&] { ++calls; }), DelayTime::create(1), nullptr));
    EXPECT_EQ(calls, 0) << "runAction must not run the call";
    stage.driver.step();
    EXPECT_EQ(calls, 1);
    stage.driver.step(100);
    EXPECT_EQ(calls, 1);
}

TEST(ActionTest, AnActionStartedInsideAFrameWaitsForTheNextFrame) {
    Stage stage;
    Node* n = stage.node();
    std::vector<std::uint64_t> ranAt;
    Director* d = stage.driver.director();
    // Started from an update in frame F, the call runs in frame F + 1.
    n->scheduleOnce(
        [&](float) {
            ranAt.push_back(d->getTotalFrames());
            n->runAction(CallFunc::create([&] { ranAt.push_back(d->getTotalFrames()); }));
        },
        0, "start");
    stage.driver.step(3);
    // Both entries are read below, so a call that did not run must end the test here.
    ASSERT_EQ(ranAt.size(), 2u);
    EXPECT_EQ(ranAt[1], ranAt[0] + 1);
}

// Compares positions exactly, with values such as 10.3 and -33.3 that have no exact binary form:
// the last step must set the end itself and not the sum of many small moves.
TEST(ActionTest, MovesEndExactlyOnTheirTargetOnTheLastFrame) {
    struct Case {
        float seconds;
        Vec2 start, delta;
    };
    const Case cases[] = {
        {1.0f, {0, 0}, {100, 50}},
        {0.5f, {10.3f, 20.7f}, {-33.3f, 0.1f}},
        {3.5f, {1920, 1080}, {-1919.9f, -0.7f}},
        {0.25f, {-5, 5}, {0, 3}},
    };
    for (const Case& c : cases) {
        Stage stage;
        Node* n = stage.node();
        n->setPosition(c.start);
        n->runAction(MoveBy::create(c.seconds, c.delta));
        // Rounded to the nearest frame, as the product may fall just under a whole number: 3.5 s
        // gives 210 and 0.25 s gives 15.
        int frames = static_cast<int>(c.seconds * 60 + 0.5f);
        // One frame short of the end, to catch a move that finishes early as well as one that
        // finishes late.
        stage.driver.step(frames - 1);
        EXPECT_NE(n->getPosition(), c.start + c.delta) << c.seconds << " s: ended a frame early";
        EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
        stage.driver.step();
        EXPECT_EQ(n->getPosition(), c.start + c.delta) << c.seconds << " s";
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);

        Node* m = stage.node();
        m->setPosition(c.start);
        // The same sum in float as the one checked above, so MoveTo is held to the same exact end.
        Vec2 target = c.start + c.delta;
        m->runAction(MoveTo::create(c.seconds, target));
        stage.driver.step(frames);
        EXPECT_EQ(m->getPosition(), target);
    }
}

TEST(ActionTest, SequenceRunsItsPartsInTurnAndSpawnTogether) {
    Stage stage;
    Node* n = stage.node();
    std::vector<std::string> order;
    // By the parts' lengths, the move ends and "a" is called at frame 30, the spawn runs from 30
    // to 90 and "b" follows at 90.
    n->runAction(Sequence::create(MoveBy::create(0.5f, Vec2(30, 0)), CallFunc::create([&] { order.push_back("a"); }),
                                  Spawn::create(MoveBy::create(1, Vec2(0, 60)), FadeTo::create(0.5f, 0), nullptr),
                                  CallFunc::create([&] { order.push_back("b"); }), nullptr));
    stage.driver.step(30);
    EXPECT_EQ(n->getPositionX(), 30);
    EXPECT_NEAR(n->getPositionY(), 0, 1e-4);  // the spawn has started with the time left over
    EXPECT_EQ(order, (std::vector<std::string>{"a"}));
    // Frame 60: the 0.5 s fade is over, the 1 s move is about half way, and the sequence must wait
    // for the longer of the two.
    stage.driver.step(30);
    EXPECT_EQ(n->getOpacity(), 0) << "the shorter spawn part has ended";
    EXPECT_LT(n->getPosition().y, 60);
    EXPECT_EQ(order.size(), 1u);
    stage.driver.step(30);
    EXPECT_EQ(n->getPosition(), Vec2(30, 60));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
}

TEST(ActionTest, ALargeStepRunsEveryCallItPassesInOrder) {
    Stage stage;
    Node* n = stage.node();
    std::vector<int> calls;
    // The list is captured by reference and the number by value, as each call runs after this
    // helper has returned.
    auto call = [&](int i) { return CallFunc::create([&calls, i] { calls.push_back(i); }); };
    n->runAction(Sequence::create(DelayTime::create(0.1f), call(1), DelayTime::create(0.1f), call(2),
                                  MoveBy::create(0.1f, Vec2(7, 0)), call(3), nullptr));
    // One frame of 5 s covers the whole 0.3 s sequence. The time left over after each part must
    // pass to the next, or the later calls would be missed or come a frame late.
    stage.driver.director()->mainLoop(5.0f);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(n->getPosition(), Vec2(7, 0));
}

TEST(ActionTest, RepeatAndRepeatForeverCountRounds) {
    Stage stage;
    Node* n = stage.node();
    int rounds = 0;
    // Each round is 30 frames: none is complete after 29, one after 30 and all three after 90.
    n->runAction(Repeat::create(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { ++rounds; }), nullptr), 3));
    stage.driver.step(29);
    EXPECT_EQ(rounds, 0);
    stage.driver.step(1);
    EXPECT_EQ(rounds, 1);
    stage.driver.step(60);
    EXPECT_EQ(rounds, 3);
    // Further frames must not start a fourth round, and the finished action must have left its
    // target.
    stage.driver.step(120);
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);

    int ticks = 0;
    Node* m = stage.node();
    m->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.25f), CallFunc::create([&] { ++ticks; }), nullptr)));
    // 10 s hold exactly 40 rounds of 0.25 s. If each round lost the time by which it overran, the
    // last would not fit.
    stage.driver.advance(10);
    EXPECT_EQ(ticks, 40) << "no drift over many rounds";
    EXPECT_EQ(m->getNumberOfRunningActions(), 1u);
}

TEST(ActionTest, ScaleByAndItsReverseComeBack) {
    Stage stage;
    Node* n = stage.node();
    n->setScale(2);
    auto* pulse = ScaleBy::create(0.5f, 0.75f);
    n->runAction(Repeat::create(Sequence::create(pulse, pulse->reverse(), nullptr), 3));
    // After the first half of a pulse the scale is 2 * 0.75 = 1.5, the factor applied to the
    // starting scale.
    stage.driver.step(30);
    EXPECT_FLOAT_EQ(n->getScaleX(), 1.5f);
    // Three pulses of 60 frames make 180, of which 30 have run. The reverse multiplies by the
    // inverse of 0.75, so rounding may leave a tiny difference and the check allows for it.
    stage.driver.step(150);
    EXPECT_NEAR(n->getScaleX(), 2.0f, 1e-5);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST(ActionTest, ReversedSequencesRunBackwardsInReverseOrder) {
    Stage stage;
    Node* n = stage.node();
    auto* forward = Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)), MoveBy::create(0.5f, Vec2(0, 20)), nullptr);
    // Checked first, because a null part in the sequence below would make the test measure
    // something else.
    ASSERT_NE(forward->reverse(), nullptr);
    n->runAction(Sequence::create(forward, forward->reverse(), nullptr));
    stage.driver.step(60);
    EXPECT_EQ(n->getPosition(), Vec2(10, 20));
    // Frame 90: the second move is undone and the first still stands, so x is 10 and y is back at
    // 0.
    stage.driver.step(30);
    EXPECT_EQ(n->getPositionY(), 0) << "the vertical move is undone first";
    EXPECT_NEAR(n->getPositionX(), 10, 1e-4);
    stage.driver.step(30);
    EXPECT_EQ(n->getPosition(), Vec2(0, 0));
    // A sequence with a part that has no reverse has none either.
    EXPECT_EQ(Sequence::create(MoveTo::create(1, Vec2(1, 1)), nullptr)->reverse(), nullptr);
}

TEST(ActionTest, JumpAndBezierLandOnTheirEnds) {
    Stage stage;
    Node* jumper = stage.node();
    jumper->setPosition(100, 100);
    jumper->runAction(JumpBy::create(1, Vec2(70, 100), 90, 1));
    stage.driver.step(30);
    // Half way, the straight path gives 100 + 50 and the hop adds nearly its full 90, so about
    // 240; the check asks for more than 230.
    EXPECT_GT(jumper->getPositionY(), 100 + 50 + 80) << "half way it is near the top of its hop";
    stage.driver.step(30);
    EXPECT_EQ(jumper->getPosition(), Vec2(170, 200));

    Node* coin = stage.node();
    coin->setPosition(500, 500);
    coin->runAction(BezierTo::create(0.9f, BezierConfig{Vec2(800, 800), Vec2(1150, 800), Vec2(60, 40)}));
    // Half of the 54 frames that 0.9 s takes.
    stage.driver.step(27);
    EXPECT_GT(coin->getPositionY(), 500) << "it rises towards the control points first";
    stage.driver.step(27);
    // BezierTo takes its end as a place in the parent, not as an offset from the start at (500,
    // 500).
    EXPECT_EQ(coin->getPosition(), Vec2(60, 40));
}

TEST(ActionTest, FadesTintsAndRotationsReachTheirValues) {
    Stage stage;
    Node* n = stage.node();
    n->runAction(Spawn::create(FadeOut::create(1), TintTo::create(1, 128, 128, 128), RotateBy::create(1, 90), nullptr));
    stage.driver.step(30);
    // Half of 255 is 127.5; the margin leaves room for rounding.
    EXPECT_NEAR(n->getOpacity(), 128, 2);
    stage.driver.step(30);
    EXPECT_EQ(n->getOpacity(), 0);
    EXPECT_EQ(n->getColor(), Color3B(128, 128, 128));
    EXPECT_FLOAT_EQ(n->getRotation(), 90);
    // Starts from the opacity of 0 that the fade out left, so it also shows that the ended actions
    // no longer write to the node.
    n->runAction(FadeIn::create(0.5f));
    stage.driver.step(30);
    EXPECT_EQ(n->getOpacity(), 255);
}

TEST(ActionTest, FadedOpacityRoundsHalvesAwayFromZero) {
    Stage stage;
    Node* up = stage.node();
    // This node keeps its starting opacity of 255, so its halfway value is 127.5.
    Node* down = stage.node();
    up->setOpacity(0);
    // Two frames long: the first step lands exactly halfway.
    up->runAction(FadeTo::create(2 * TestDriver::kFrameTime, 1));
    down->runAction(FadeTo::create(2 * TestDriver::kFrameTime, 0));
    // The two fades need a whole opacity from 0.5 and 127.5. Cutting off the fraction would give 0
    // and 127, and rounding halves to even would give 0 for the first.
    stage.driver.step(1);
    EXPECT_EQ(up->getOpacity(), 1) << "0.5 rounds up";
    EXPECT_EQ(down->getOpacity(), 128) << "127.5 rounds up";
    stage.driver.step(1);
    EXPECT_EQ(up->getOpacity(), 1);
    EXPECT_EQ(down->getOpacity(), 0);
}

TEST(ActionTest, AnimateShowsEachFrameForItsTimeAndKeepsTheLast) {
    Stage stage;
    auto frames = enginetest::stripFrames(11);
    Sprite* s = stage.sprite();
    auto* animation = Animation::createWithSpriteFrames(frames, 0.1f);
    // Eleven frames of 0.1 s; the action takes its length from the animation.
    EXPECT_NEAR(animation->getDuration(), 1.1f, 1e-6);
    auto* animate = Animate::create(animation);
    EXPECT_NEAR(animate->getDuration(), 1.1f, 1e-6);
    s->runAction(animate);
    std::vector<int> shown;
    // 66 steps are the whole 1.1 s. Entry k holds the picture seen after step k + 1.
    for (int frame = 0; frame < 66; ++frame) {
        stage.driver.step();
        shown.push_back(indexOf(frames, s->getSpriteFrame()));
    }
    // Frame i shows from 0.1 * i s on: six frames of 1/60 s each.
    for (int i = 0; i < 11; ++i) {
        // Entry 6 is taken after step 7, at 0.117 s, just past the change at 0.1 s. The test thus
        // does not depend on how the exact boundary at step 6 rounds.
        int firstStep = i * 6;  // steps are 1-based in time: step k ends at k/60 s
        EXPECT_EQ(shown[static_cast<std::size_t>(firstStep == 0 ? 0 : firstStep)], i) << "at step " << firstStep + 1;
    }
    EXPECT_EQ(shown.back(), 10);
    EXPECT_EQ(s->getNumberOfRunningActions(), 0u);
    // The action has ended, and ending it must not bring back the picture the sprite had before.
    stage.driver.step(10);
    EXPECT_EQ(indexOf(frames, s->getSpriteFrame()), 10);
}

TEST(ActionTest, ReversedAnimatePlaysTheFramesBackwards) {
    Stage stage;
    auto frames = enginetest::stripFrames(4);
    Sprite* s = stage.sprite();
    // The forward animation is never run: reverse() gives a separate action that holds the frames
    // in the opposite order.
    s->runAction(Animate::create(Animation::createWithSpriteFrames(frames, 0.1f))->reverse());
    std::vector<int> seen;
    for (int frame = 0; frame < 24; ++frame) {
        stage.driver.step();
        int i = indexOf(frames, s->getSpriteFrame());
        // Notes changes only, so a picture held for six steps gives one entry. A picture outside
        // the strip would show up as -1.
        if (seen.empty() || seen.back() != i) seen.push_back(i);
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1, 0}));
}

TEST(ActionTest, LoopedAnimateRestartsEachRound) {
    Stage stage;
    auto frames = enginetest::stripFrames(3);
    Sprite* s = stage.sprite();
    s->runAction(RepeatForever::create(Animate::create(Animation::createWithSpriteFrames(frames, 0.1f))));
    std::vector<int> seen;
    // The last step is left out because it completes the third round, where the picture may
    // already be the first one of the next.
    for (int frame = 0; frame < 53; ++frame) {  // three rounds of 18 frames, less the last
        stage.driver.step();
        int i = indexOf(frames, s->getSpriteFrame());
        if (seen.empty() || seen.back() != i) seen.push_back(i);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
}

TEST(ActionTest, ACallThatStopsAllActionsEndsItsOwnSequence) {
    Stage stage;
    Node* n = stage.node();
    int after = 0;
    int replacement = 0;
    // The call takes its own sequence off the node while that sequence is being stepped, then
    // starts another action on the same node. The manager must keep the sequence alive until its
    // step returns.
    n->runAction(Sequence::create(CallFunc::create([&] {
                                      n->stopAllActions();
                                      n->runAction(CallFunc::create([&] { ++replacement; }));
                                  }),
                                  CallFunc::create([&] { ++after; }), MoveBy::create(1, Vec2(50, 0)), nullptr));
    stage.driver.step();
    EXPECT_EQ(after, 0) << "the stopped sequence must not go on";
    EXPECT_EQ(replacement, 0) << "the new action waits for the next frame";
    // The one action counted is the replacement.
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    stage.driver.step();
    EXPECT_EQ(replacement, 1);
    // Time enough for the 1 s move to finish, had the stopped sequence somehow gone on to it.
    stage.driver.step(60);
    EXPECT_EQ(n->getPosition(), Vec2(0, 0));
}

TEST(ActionTest, ATargetRemovedByItsOwnActionIsDestroyedSafely) {
    Stage stage;
    Node* n = stage.node();
    int later = 0;
    // The removal comes in frame 6 and takes away the node that the sequence belongs to. The call
    // after it must not run, though it takes no time of its own.
    n->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(), CallFunc::create([&] { ++later; }), nullptr));
    Node* other = stage.node();
    other->runAction(MoveBy::create(1, Vec2(10, 0)));
    // From here on `n` may point to a destroyed node, so the checks use the scene's child count
    // and the other node.
    stage.driver.step(6);
    EXPECT_EQ(stage.scene->getChildrenCount(), 1u);
    EXPECT_EQ(later, 0);
    // The other target must keep stepping after its neighbour vanished in the middle of a frame.
    stage.driver.step(60);
    EXPECT_EQ(other->getPosition(), Vec2(10, 0));
}

TEST(ActionTest, PausedTargetsHoldTheirActionsAndResumeWhereTheyStopped) {
    Stage stage;
    Node* n = stage.node();
    int fired = 0;
    n->runAction(Sequence::create(DelayTime::create(3.5f), CallFunc::create([&] { ++fired; }), nullptr));
    // 2.5 s of the 3.5 s delay pass before the pause, leaving one second.
    stage.driver.advance(2.5f);
    n->pause();
    stage.driver.advance(10);
    EXPECT_EQ(fired, 0);
    n->runAction(MoveBy::create(0.1f, Vec2(5, 5)));  // started while paused: waits too
    stage.driver.advance(1);
    EXPECT_EQ(n->getPosition(), Vec2(0, 0));
    n->resume();
    // This brings the delay to 3.45 s, just short of the call; the next 0.05 s complete it. The
    // ten paused seconds count for nothing.
    stage.driver.advance(0.95f);
    EXPECT_EQ(fired, 0);
    stage.driver.advance(0.05f);
    EXPECT_EQ(fired, 1) << "the remaining second counts after the pause";
    EXPECT_EQ(n->getPosition(), Vec2(5, 5));
}

TEST(ActionTest, ActionsOfANodeOutsideTheRunningTreeWaitUntilItEnters) {
    Stage stage;
    Node* n = Node::create();
    n->retain();  // kept outside the tree across frames
    n->runAction(MoveBy::create(0.5f, Vec2(10, 0)));
    // Twice the length of the move passes without effect, as a node outside the running scene is
    // not stepped.
    stage.driver.step(60);
    EXPECT_EQ(n->getPosition(), Vec2(0, 0));
    stage.scene->addChild(n);
    // Given up only after the scene holds the node; the other way round, the node could be
    // destroyed before it is added.
    n->release();
    // The full 0.5 s is needed from here, so the time spent outside the tree was not counted.
    stage.driver.step(30);
    EXPECT_EQ(n->getPosition(), Vec2(10, 0));
}

TEST(ActionTest, StopByTagAndCleanupReleaseActions) {
    Stage stage;
    Node* n = stage.node();
    auto* tagged = MoveBy::create(1, Vec2(100, 0));
    tagged->setTag(5);
    n->runAction(tagged);
    n->runAction(RotateBy::create(1, 45));
    EXPECT_EQ(n->getActionByTag(5), tagged);
    // Must remove the tagged move and leave the rotation, which carries no tag of 5.
    n->stopActionByTag(5);
    EXPECT_EQ(n->getActionByTag(5), nullptr);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    // Drops what still runs on the node without removing the node from the scene, so it can be
    // inspected afterwards.
    n->cleanup();
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    // Long enough for both actions to have finished if either were still being stepped.
    stage.driver.step(60);
    EXPECT_EQ(n->getPosition(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(n->getRotation(), 0);
}

TEST(ActionTest, TheSameActionCannotRunTwiceAtOnce) {
    Stage stage;
    auto* move = MoveBy::create(1, Vec2(10, 0));
    Node* a = stage.node();
    Node* b = stage.node();
    a->runAction(move);
    // An action holds one target and one elapsed time, so the second start is refused with a log
    // line and the first run goes on undisturbed.
    b->runAction(move);
    EXPECT_EQ(b->getNumberOfRunningActions(), 0u);
    EXPECT_TRUE(stage.driver.hasLog("already running"));
    // The clone has its own target and time, so it can run beside the original.
    b->runAction(move->clone());
    stage.driver.step(60);
    EXPECT_EQ(a->getPosition(), Vec2(10, 0));
    EXPECT_EQ(b->getPosition(), Vec2(10, 0));
}

// A target whose actions have all ended loses its place: when it gets new
// ones, it steps after the targets that got theirs in the meantime.
TEST(ActionTest, ATargetWhoseActionsEndedStepsAfterTargetsThatStartedMeanwhile) {
    Stage stage;
    Node* a = stage.node();
    Node* b = stage.node();
    std::string order;
    auto everyFrame = [&order](char name) {
        // A delay of zero and a call make a round without length; the loop runs it once in each
        // frame, so every letter in `order` stands for one step of that target.
        return RepeatForever::create(
            Sequence::create(DelayTime::create(0), CallFunc::create([&order, name] { order += name; })));
    };
    a->runAction(CallFunc::create([&order] { order += 'x'; }));
    // The single call ends here, and with it the first target's place in the order.
    stage.driver.step();
    EXPECT_EQ(order, "x");
    b->runAction(everyFrame('b'));
    // `a` was made first but gets its new action after `b`, so each frame reads "ba".
    a->runAction(everyFrame('a'));
    stage.driver.step(2);
    EXPECT_EQ(order, "xbaba");
}

// An action that stops and restarts itself while it steps: the manager's
// reference is dropped once for the stop and taken again for the restart.
TEST(ActionTest, AnActionThatStopsAndRestartsItselfWhileItStepsKeepsOneReference) {
    Stage stage;
    Node* n = stage.node();
    int calls = 0;
    // Declared before it is made, because the call captures it by reference and restarts it later.
    Sequence* seq = nullptr;
    seq = Sequence::create(CallFunc::create([&] {
                               // The restarted sequence runs this call again. Without the count it
                               // would stop and restart itself in every frame and never reach its
                               // delay.
                               if (++calls > 1) return;
                               n->stopAllActions();
                               n->runAction(seq);
                           }),
                           DelayTime::create(0.5f));
    n->runAction(seq);
    stage.driver.step();
    ASSERT_EQ(n->getNumberOfRunningActions(), 1u);
    // A stop that released twice would free the running action, and a restart that retained twice
    // would leak it. One remaining reference rules out both.
    EXPECT_EQ(seq->getReferenceCount(), 1u) << "held by the manager alone";
    // The restart waits one frame, then the call and the 30 frames of delay run out well within
    // 60.
    stage.driver.step(60);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

// An animation run again, or told to loop, after frames that kept the same
// picture shows what the new run or loop count asks for, not what it showed.
TEST(ActionTest, AnimateRunAgainOrLoopedMidRunShowsTheFrameOfTheNewTime) {
    Stage stage;
    auto frames = enginetest::stripFrames(4);
    Sprite* s = stage.sprite();
    auto* animation = Animation::createWithSpriteFrames(frames, 0.1f);
    // Holds the action itself, as stopping it below drops the manager's reference and the test
    // runs it once more.
    RefPtr<Animate> animate(Animate::create(animation));
    s->runAction(animate.get());
    stage.driver.step(20);  // 0.33 s: the fourth frame
    EXPECT_EQ(indexOf(frames, s->getSpriteFrame()), 3);
    s->stopAllActions();
    s->runAction(animate.get());
    // The picture kept from the last run must not be taken for the current one: index 3 was
    // showing, index 0 is due.
    stage.driver.step();
    EXPECT_EQ(indexOf(frames, s->getSpriteFrame()), 0) << "a new run starts at the first frame";
    stage.driver.step(8);  // 0.15 s: the second frame
    EXPECT_EQ(indexOf(frames, s->getSpriteFrame()), 1);
    animation->setLoops(2);  // the same time now falls in the third frame of the first round
    // Ten steps are 0.167 s, or 0.417 of the 0.4 s run. Two loops in the same time double that to
    // 0.833 of a round, 3.33 frames in, so the index counted from 0 is 3.
    stage.driver.step();
    EXPECT_EQ(indexOf(frames, s->getSpriteFrame()), 3);
}

// Actions stopped between frames, targets whose actions ended and new actions
// on earlier targets: each frame steps exactly the actions running, in order.
TEST(ActionTest, StepsFollowStopsEndsAndNewActionsBetweenFrames) {
    Stage stage;
    Node* a = stage.node();
    Node* b = stage.node();
    Node* c = stage.node();
    std::string order;
    auto everyFrame = [&order](char name) {
        return RepeatForever::create(
            Sequence::create(DelayTime::create(0), CallFunc::create([&order, name] { order += name; })));
    };
    // The delay of 0.02 s is longer than one frame and shorter than two, so this sequence is still
    // running after the first step and ends in the second.
    a->runAction(Sequence::create(CallFunc::create([&order] { order += 'x'; }), DelayTime::create(0.02f)));
    // Kept to stop exactly this action. The pointer is good only while the action runs, as nothing
    // here retains it.
    Action* fromB = b->runAction(everyFrame('b'));
    c->runAction(everyFrame('c'));
    stage.driver.step();
    EXPECT_EQ(order, "xbc");
    b->stopAction(fromB);  // between frames: it must not step again
    order.clear();
    stage.driver.step();
    EXPECT_EQ(order, "c") << "a's sequence ends this frame";
    // Both targets had run out of actions, so they join after `c` in the order they are given new
    // ones, and each frame reads "cab".
    a->runAction(everyFrame('a'));  // a keeps its place only while it has actions: it goes after c
    b->runAction(everyFrame('b'));
    order.clear();
    stage.driver.step(2);
    EXPECT_EQ(order, "cabcab");
    c->stopAllActions();
    order.clear();
    stage.driver.step();
    EXPECT_EQ(order, "ab");
    // The looping actions of `a` and `b` remain; those stopped and ended must not be counted.
    EXPECT_EQ(stage.driver.director()->getActionManager()->getNumberOfRunningActions(), 2u);
}

TEST(ActionTest, ActionsMadeInTheMemoryOfFinishedOnesStartAfresh) {
    // Finished actions' memory is handed to the next actions of the same size:
    // each round must behave as the first, with nothing left from the last.
    Stage stage;
    // Each round leaves a tag, a target and a finished state behind in its actions, which the
    // checks at the start of the next would find if they were not reset.
    for (int round = 0; round < 3; ++round) {
        Node* n = stage.node();
        int calls = 0;
        auto* seq = Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)), CallFunc::create([&] { ++calls; }),
                                     Spawn::create(FadeTo::create(0.25f, 0), JumpBy::create(0.5f, Vec2(0, 5), 3, 1)),
                                     nullptr);
        // Checked before the sequence is run, while these values can come only from its
        // construction.
        EXPECT_EQ(seq->getTag(), Action::INVALID_TAG) << "round " << round;
        EXPECT_EQ(seq->getTarget(), nullptr);
        EXPECT_FALSE(seq->isDone());
        // A different number each round, so that a tag carried over would not look like the
        // default.
        seq->setTag(40 + round);
        n->runAction(seq);
        // One frame before the move ends, so neither the call nor the full distance may be there
        // yet.
        stage.driver.step(29);
        EXPECT_EQ(calls, 0) << "round " << round;
        EXPECT_NE(n->getPositionX(), 10);
        stage.driver.step(1);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(n->getPositionX(), 10);
        // The jump takes the second half second and adds (0, 5) to the x of 10; the fade ends
        // after 15 of these frames.
        stage.driver.step(30);
        EXPECT_EQ(n->getPosition(), Vec2(10, 5));
        EXPECT_EQ(n->getOpacity(), 0);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        n->removeFromParent();
        stage.driver.step();  // the finished actions are released here
    }
}

TEST(ActionTest, TargetsKeepTheirTurnsWhileOthersLeaveAndComeBack) {
    // Targets that lose their actions or go away leave empty places that are
    // closed up later: the others step in the same order throughout.
    Stage stage;
    std::string order;
    auto everyFrame = [&order](char name) {
        return RepeatForever::create(
            Sequence::create(DelayTime::create(0), CallFunc::create([&order, name] { order += name; })));
    };
    std::map<char, Node*> nodes;
    for (char name : std::string("abcdefgh")) {
        nodes[name] = stage.node();
        nodes[name]->runAction(everyFrame(name));
    }
    // Steps one frame and gives the letters of that frame only, so each check below sees the order
    // of a single pass.
    auto frame = [&] {
        order.clear();
        stage.driver.step();
        return order;
    };
    EXPECT_EQ(frame(), "abcdefgh");
    // Three targets lose their actions and one is removed, leaving gaps between those that stay:
    // the rest must be stepped once each and in their old order.
    nodes['b']->stopAllActions();
    nodes['d']->stopAllActions();
    nodes['f']->stopAllActions();
    // The map keeps its pointer to the removed node, but the test does not use it again.
    nodes['g']->removeFromParent();  // destroyed with its actions
    EXPECT_EQ(frame(), "aceh");
    // A target that comes back goes to the end and not into its old gap between `a` and `c`.
    nodes['b']->runAction(everyFrame('b'));
    EXPECT_EQ(frame(), "acehb");
    // Two more gaps, this time at the front, ahead of every target that still runs.
    nodes['a']->removeFromParent();
    nodes['c']->removeFromParent();
    EXPECT_EQ(frame(), "ehb");
    nodes['d']->runAction(everyFrame('d'));
    nodes['f']->runAction(everyFrame('f'));
    EXPECT_EQ(frame(), "ehbdf");
    // Stopped and restarted between the same two frames, `e` misses no frame but still loses its
    // place at the front.
    nodes['e']->stopAllActions();
    nodes['e']->runAction(everyFrame('e'));
    EXPECT_EQ(frame(), "hbdfe");
    // One looping action each for h, b, d, f and e.
    EXPECT_EQ(stage.driver.director()->getActionManager()->getNumberOfRunningActions(), 5u);
}

TEST(ActionTest, ManyTargetsComingAndGoingKeepTheirOwnActions) {
    // Hundreds of targets, added and dropped in a scattered order: each must
    // keep finding its own actions and pause.
    Stage stage;
    ActionManager* manager = stage.driver.director()->getActionManager();
    std::vector<Node*> nodes;
    for (int i = 0; i < 300; ++i) {
        nodes.push_back(stage.node());
        // Gives node i between one and three actions, i % 3 + 1, so a node that found another's
        // list would often show a wrong count. The delays of 100 s outlast the test.
        for (int k = 0; k <= i % 3; ++k) nodes.back()->runAction(DelayTime::create(100));
    }
    std::vector<bool> alive(nodes.size(), true);
    // An uneven stride that depends on the index: it removes 0, 1, 3 and 7, then every fourth node
    // from there on.
    for (std::size_t i = 0; i < nodes.size(); i += 1 + i % 4) {
        nodes[i]->removeFromParent();
        // Removed nodes may be destroyed, so this flag is asked before each later use of a
        // pointer.
        alive[i] = false;
    }
    // Visits 1, 8, 15 and so on, which are the indices with i % 7 == 1 that the check below
    // expects to be paused.
    for (std::size_t i = 1; i < nodes.size(); i += 7)
        if (alive[i]) manager->pauseTarget(nodes[i]);
    // A frame between the changes and the checks, so that the lookups are tested after the manager
    // has stepped with the gaps in place.
    stage.driver.step();
    std::size_t expected = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!alive[i]) continue;
        EXPECT_EQ(nodes[i]->getNumberOfRunningActions(), i % 3 + 1) << "node " << i;
        EXPECT_EQ(manager->isTargetPaused(nodes[i]), i % 7 == 1) << "node " << i;
        // Adds up the survivors' actions to compare with the manager's own total, which must leave
        // out those of the removed nodes.
        expected += i % 3 + 1;
    }
    EXPECT_EQ(manager->getNumberOfRunningActions(), expected);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (alive[i]) nodes[i]->stopAllActions();
    // Some of these targets were paused, and stopping must clear their actions as well.
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0u);
}
