// Frames no one sees: the action manager skips the steps that only move, fade,
// wait or keep an animation's frame, and every value read is still the one
// stepping every frame gives. Each case runs twice, drawn and unseen, and the
// two runs must write the same log, frame by frame.
#include "tests/engine/EngineTestSupport.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/Animate.h"
#include "engine/app/Director.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Sprite.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

using enginetest::Stage;

// One scene: a sprite that runs the case's actions, a frame counter, and a
// log of what the case reads and of the calls its actions make.
struct Scenario {
    // Declared first, so the driver and its scene exist before the frames below make their
    // texture, and are destroyed after them.
    Stage stage;
    Sprite* sprite = nullptr;
    std::vector<SpriteFrame*> frames = enginetest::stripFrames(8);
    std::vector<std::string> log;
    int frame = 0;

    explicit Scenario(bool unseen) {
        // Set once the stage has run its first frame, so the drawn and the unseen run start from
        // the same state.
        Director::getInstance()->setFramesUnseen(unseen);
        sprite = stage.sprite();
        sprite->retain();  // read after a case's actions take it away
        sprite->setPosition(100, 100);
    }
    ~Scenario() {
        // This body runs before the stage member is destroyed, so the sprite and the director are
        // both still there.
        sprite->release();
        Director::getInstance()->setFramesUnseen(false);
    }

    // The frame number is part of each line, so an event that comes one frame early or late makes
    // the two logs differ.
    void note(const std::string& what) { log.push_back(std::to_string(frame) + " " + what); }
    // Everything the actions change: position, opacity, frame, bounding box.
    void read(const char* who) {
        const Vec2 p = sprite->getPosition();
        const Rect box = sprite->getBoundingBox();
        // Stays -1 while the sprite shows a picture that is not in the strip, as before its first
        // animation.
        int shown = -1;
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i] == sprite->getSpriteFrame()) shown = static_cast<int>(i);
        char line[200];
        // Nine significant digits tell any two different floats apart, so comparing the texts
        // compares the values exactly.
        std::snprintf(line, sizeof line, "%s pos %.9g %.9g opacity %d frame %d box %.9g %.9g", who, p.x, p.y,
                      sprite->getOpacity(), shown, box.origin.x, box.size.width);
        note(line);
    }
    // Reads the sprite from inside the manager's step, when other actions may have skipped steps
    // that must show in the values.
    CallFunc* call(const std::string& what) {
        return CallFunc::create([this, what] { read(what.c_str()); });
    }
    // Eight frames: 0.8 s a round at the default time for each.
    Animate* animation(float secondsPerFrame = 0.1f) {
        return Animate::create(Animation::createWithSpriteFrames(frames, secondsPerFrame));
    }
    // Steps the frames; `each(frame)` runs before each one.
    void play(int count, const std::function<void(int)>& each = {}) {
        for (int i = 0; i < count; ++i) {
            // Counted before the step, so what `each` logs and what the actions log in one frame
            // carry the same number, from 1 on.
            ++frame;
            if (each) each(frame);
            stage.driver.step();
        }
        // The closing read makes actions that nobody asked about during the run account for their
        // skipped steps.
        read("end");
    }
};

struct Case {
    const char* name;
    std::function<void(Scenario&)> body;
};

// googletest finds this by argument type and prints the case's name in place of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class UnseenFrames : public testing::TestWithParam<Case> {};

TEST_P(UnseenFrames, GiveTheSameValuesAsStepsEveryFrame) {
    std::vector<std::string> logs[2];
    // The flag doubles as the index: false is 0, the drawn run, and true is 1. Each scenario is
    // gone before the next one sets up its driver.
    for (bool unseen : {false, true}) {
        Scenario run(unseen);
        GetParam().body(run);
        logs[unseen] = run.log;
    }
    // play() adds one "end" line by itself, so more than one proves that the case really logged
    // something.
    ASSERT_GT(logs[0].size(), 1u);
    EXPECT_EQ(logs[1], logs[0]);
}

// A coin: a long fade with a short curve, then it goes.
Action* coin(Scenario& r) {
    // The spawn lasts as long as its longer part, 5 s or 300 frames, while the curve is over after
    // 54. The landing call and the removal thus fall within the 320 frames the cases play.
    return Sequence::create(
        Spawn::create(FadeTo::create(5.0f, 0), BezierTo::create(0.9f, {Vec2(800, 800), Vec2(1150, 800), Vec2(40, 60)})),
        r.call("coin lands"), RemoveSelf::create(false));
}

// The cases differ in who asks for a value and when, since each reading may come in the middle of
// skipped steps.
const Case kCases[] = {
    {"coin, read at its end only", [](Scenario& r) { r.sprite->runAction(coin(r)); r.play(320); }},
    {"coin, read every frame",
     [](Scenario& r) {
         r.sprite->runAction(coin(r));
         r.play(320, [&](int) { r.read("frame"); });
     }},
    {"jump and fade, read every seventh frame",
     [](Scenario& r) {
         // Both parts take 60 frames, so the reads at 63 and 70 come after the landing.
         r.sprite->runAction(Sequence::create(
             Spawn::create(JumpBy::create(1.0f, Vec2(70, 100), 90, 1), FadeTo::create(1.0f, 0)), r.call("landed")));
         r.play(70, [&](int f) {
             if (f % 7 == 0) r.read("seventh");
         });
     }},
    {"a wait, then a call",
     [](Scenario& r) {
         // The calls are due after 2.3 s, frame 138, and 0.4 s later, frame 162, both inside the
         // 200 played.
         r.sprite->runAction(Sequence::create(DelayTime::create(2.3f), r.call("waited"), DelayTime::create(0.4f),
                                              r.call("waited again")));
         r.play(200);
     }},
    {"an animation looping forever, read now and then",
     [](Scenario& r) {
         // A round takes 48 frames and the reads come every 13, so they fall at different points
         // of the round.
         r.sprite->runAction(RepeatForever::create(Sequence::create(r.animation(), r.call("round"))));
         r.play(300, [&](int f) {
             if (f % 13 == 0) r.read("thirteenth");
         });
     }},
    {"an animation then a call, beside a fade",
     [](Scenario& r) {
         // Two actions of one target with different ends: the animation takes 24 frames, the fade
         // 180.
         r.sprite->runAction(Sequence::create(r.animation(0.05f), r.call("animated")));
         r.sprite->runAction(FadeTo::create(3.0f, 10));
         r.play(200);
     }},
    {"moved by hand while it jumps",
     [](Scenario& r) {
         r.sprite->runAction(JumpBy::create(2.0f, Vec2(10, 0), 40, 3));
         r.play(150, [&](int f) {
             // Setting a position during the jump must combine with the steps skipped so far just
             // as it does with steps that were taken. The change at frame 90 also reads the old
             // position first.
             if (f == 50) r.sprite->setPosition(5, 5);
             if (f == 90) r.sprite->setPositionX(r.sprite->getPositionX() + 1);
             if (f % 20 == 0) r.read("twentieth");
         });
     }},
    {"stopped halfway through a fade",
     [](Scenario& r) {
         r.sprite->runAction(FadeTo::create(4.0f, 0));
         r.play(100, [&](int f) {
             // Nothing has read the opacity before the stop, so the value reached by then must
             // survive the action's removal for the read in the next frame.
             if (f == 61) r.sprite->stopAllActions();
             if (f == 62) r.read("stopped");
         });
     }},
    {"paused and resumed in the middle",
     [](Scenario& r) {
         r.sprite->runAction(Sequence::create(FadeTo::create(2.0f, 0), r.call("faded")));
         r.play(200, [&](int f) {
             // Paused after 39 steps and resumed before frame 100, the fade has 81 of its 120
             // steps left and ends near frame 180. The paused frames must not be counted as
             // skipped time.
             if (f == 40) r.sprite->pause();
             if (f == 100) r.sprite->resume();
         });
     }},
    {"read by another node's action within the frame",
     [](Scenario& r) {
         r.sprite->runAction(Sequence::create(BezierBy::create(1.5f, {Vec2(0, 90), Vec2(90, 90), Vec2(90, 0)}),
                                              r.call("curved")));
         Node* watcher = r.stage.node();
         // The watcher fires every 15 frames and reads the sprite while the manager is stepping,
         // between two targets.
         watcher->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.25f), r.call("watcher"))));
         r.play(120);
     }},
    {"asked for by tag",
     [](Scenario& r) {
         Action* fade = FadeTo::create(3.0f, 0);
         fade->setTag(7);
         r.sprite->runAction(fade);
         r.play(120, [&](int f) {
             // The fade lasts 180 frames, so it is still running at frames 30, 60, 90 and 120.
             // Asking for the action must bring its elapsed time up to date.
             if (f % 30 != 0) return;
             auto* found = static_cast<ActionInterval*>(r.sprite->getActionByTag(7));
             r.note(found ? "elapsed " + std::to_string(found->getElapsed()) : "gone");
         });
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnseenFrames, testing::ValuesIn(kCases));

// Frames of another length wake every skipping action: its time is the sum
// of the frames it lived through.
TEST(UnseenFramesTime, AFrameOfAnotherLengthCountsWhatWasSkipped) {
    // Kept as the raw numbers and compared exactly: a sum of skipped frames taken in another way
    // could differ in its last digits.
    std::vector<double> elapsed[2];
    for (bool unseen : {false, true}) {
        Stage stage;
        Director::getInstance()->setFramesUnseen(unseen);
        Node* n = stage.node();
        auto* fade = FadeTo::create(10.0f, 0);
        fade->setTag(1);
        n->runAction(fade);
        for (int i = 0; i < 400; ++i) {
            // Five of the 400 frames are longer (0, 97, 194, 291, 388). Together they make about
            // 6.7 s, short of the fade's 10 s, so the action can still be found by its tag
            // throughout.
            Director::getInstance()->mainLoop(i % 97 == 0 ? 0.02f : 1.0f / 60);
            if (i % 50 == 0) elapsed[unseen].push_back(static_cast<ActionInterval*>(n->getActionByTag(1))->getElapsed());
        }
        elapsed[unseen].push_back(n->getOpacity());
        // Switched off while the stage's director is still alive, and before the checks.
        Director::getInstance()->setFramesUnseen(false);
    }
    EXPECT_EQ(elapsed[1], elapsed[0]);
}

}  // namespace
