/*
 * Opens the tutorial over the title scene and drives it with taps, key releases and counted
 * frames, checking how the fighter, the overlay and the ways out act on each other. A tap on the
 * raised fighter opens the overlay, which holds back the items behind it until it is closed. The
 * flag, the counted time and the pointers to the fighter and the backdrop are static members of
 * HowToPlay, shared by every tutorial in the process. A tutorial must therefore be open before a
 * helper follows those pointers, and the time outlives the screen that counted it.
 */
#include "Classes/HowToPlay.h"
#include "Classes/Terrorist.h"
#include "Classes/Util.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/ui/Button.h"
#include "tests/game/MenuScreenTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class HowToPlayTest : public MenuScreenTest {
protected:
    void SetUp() override {
        MenuScreenTest::SetUp();
        // Process-wide values, as at process start.
        HowToPlay::flag = false;
        // The count survives the screen, so a test that ended midway would otherwise shift the
        // frame counts of the next one.
        HowToPlay::time_passed = 0;
    }

    HowToPlay* openTutorial() {
        open(HowToPlay::createScene());
        HowToPlay* tutorial = screen<HowToPlay>();
        // EXPECT_NE is used because ASSERT_NE cannot stand in a function that returns a value;
        // callers still receive the null.
        EXPECT_NE(tutorial, nullptr);
        return tutorial;
    }
    static engine::Vec2 enemyCentre() {
        // Taken from the box on screen, so the point is the middle whatever the anchor and scale.
        // It reads the shared pointer and needs a live tutorial.
        const engine::Rect box = HowToPlay::terrorist->getBoundingBox();
        return {box.getMidX(), box.getMidY()};
    }
    // Shown means that the flag and all three parts agree. It is not the opposite of
    // overlayHidden: a half-open overlay fails both.
    bool overlayShown(const HowToPlay* tutorial) const {
        return HowToPlay::flag && HowToPlay::backprite->isVisible() && tutorial->getScrollingMenu()->isVisible() &&
               tutorial->getExitButton()->isVisible();
    }
    bool overlayHidden(const HowToPlay* tutorial) const {
        return !HowToPlay::flag && !HowToPlay::backprite->isVisible() && !tutorial->getScrollingMenu()->isVisible() &&
               !tutorial->getExitButton()->isVisible();
    }
    static std::vector<engine::Label*> niceWorkLabels(const HowToPlay* tutorial) {
        // Only direct children are looked at. Labels that have faded out still count, as they are
        // invisible but not removed.
        std::vector<engine::Label*> out;
        for (engine::Node* child : tutorial->getChildren())
            if (auto* label = dynamic_cast<engine::Label*>(child))
                if (label->getString() == HowToPlay::kNiceWork) out.push_back(label);
        return out;
    }
    static bool showsFrame(const Terrorist* t, const char* name) {
        auto* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        // An unknown frame name gives false instead of passing null on.
        return frame && t->isFrameDisplayed(frame);
    }
    engine::Vec2 exitButtonCentre(const HowToPlay* tutorial) const {
        const engine::Rect box = tutorial->getExitButton()->getBoundingBox();
        return {box.getMidX(), box.getMidY()};
    }

    // Points to tap for the two items, given as fractions of the screen.
    static constexpr engine::Vec2 kBackItem{0.3f * W, 0.55f * H};
    static constexpr engine::Vec2 kPlayItem{0.7f * W, 0.55f * H};
};

TEST_F(HowToPlayTest, BuildsWithOneRisingFighterAndTheOverlayClosed) {
    HowToPlay* tutorial = openTutorial();
    EXPECT_EQ(tutorial->getScreenName(), "HowToPlay");
    EXPECT_EQ(bridge->selectors().groupsFor("setUserAgent"), std::vector<std::string>{"HowToPlay"});
    ASSERT_NE(HowToPlay::terrorist, nullptr);
    EXPECT_EQ(HowToPlay::terrorist->getParent(), tutorial);
    EXPECT_TRUE(HowToPlay::terrorist->getIsUp());
    EXPECT_TRUE(HowToPlay::terrorist->getNoPenalty());
    EXPECT_EQ(HowToPlay::terrorist->getPosition(), engine::Vec2(0.5f * W, 0.2f * H));
    EXPECT_FLOAT_EQ(HowToPlay::terrorist->getScaleX(), 1.5f);
    EXPECT_EQ(tutorial->getInstructionLabel()->getString(), "Tap him before he shoots");
    EXPECT_EQ(tutorial->getInstructionLabel()->getLabelType(), engine::Label::Type::BMFONT);
    EXPECT_TRUE(overlayHidden(tutorial));
    EXPECT_EQ(tutorial->getScrollingMenu()->getChildrenCount(), 9u);
    // Half a screen below the bottom edge is where the menu rests while the overlay is closed;
    // later tests expect it back here.
    EXPECT_EQ(tutorial->getScrollingMenu()->getPosition(), engine::Vec2(0.5f * W, -0.5f * H));
    // The first line is read only when the check fails, so front() is not called on an empty log.
    EXPECT_TRUE(driver->logLines().empty()) << driver->logLines().front();
}

TEST_F(HowToPlayTest, OnlyATapOnTheFighterWhileHeIsUpAndNotDyingCounts) {
    HowToPlay* tutorial = openTutorial();
    Terrorist* enemy = HowToPlay::terrorist;
    // One whole box width from the centre is half a width outside the right edge, at the same
    // height, so only the horizontal miss is tested.
    const engine::Vec2 beside = enemyCentre() + engine::Vec2(enemy->getBoundingBox().size.width, 0);

    driver->tap(beside);
    EXPECT_EQ(played("terrorist_killed.aac"), 0);
    EXPECT_TRUE(overlayHidden(tutorial));
    EXPECT_TRUE(niceWorkLabels(tutorial).empty());

    // Kept before the tap, as the label must appear at exactly this point and the later taps must
    // hit the same place.
    const engine::Vec2 at = enemyCentre();
    driver->tap(at);
    EXPECT_EQ(played("terrorist_killed.aac"), 1);
    EXPECT_EQ(tutorial->getInstructionLabel()->getString(), "Great,Now you are ready");
    EXPECT_TRUE(overlayShown(tutorial));
    ASSERT_EQ(niceWorkLabels(tutorial).size(), 1u);
    engine::Label* nice = niceWorkLabels(tutorial).front();
    EXPECT_EQ(nice->getPosition(), at);
    EXPECT_EQ(nice->getLocalZOrder(), 3);
    EXPECT_FLOAT_EQ(nice->getTTFConfig().fontSize, 50);

    // Dying (from the next frame on): with the overlay closed, a tap on him changes nothing.
    driver->step();
    ASSERT_TRUE(enemy->getIsDying());
    // Closing the overlay first matters: left open, it could be what stops the next tap, and the
    // dying state would go untested.
    releaseBack();
    ASSERT_TRUE(overlayHidden(tutorial));
    driver->tap(at);
    EXPECT_EQ(played("terrorist_killed.aac"), 1);
    EXPECT_TRUE(overlayHidden(tutorial));

    // Down after his death animation: still nothing.
    driver->advance(1.1f);
    ASSERT_FALSE(enemy->getIsUp());
    driver->tap(at);
    EXPECT_EQ(played("terrorist_killed.aac"), 1);
    EXPECT_TRUE(overlayHidden(tutorial));
    EXPECT_EQ(tutorial->getInstructionLabel()->getString(), "Great,Now you are ready") << "it never changes back";
    // Two scenes are the title and the tutorial on top of it.
    EXPECT_EQ(stackSize(), 2u) << "the taps were claimed, nothing left the screen";
}

TEST_F(HowToPlayTest, EverySuccessfulTapLeavesAJumpingNiceWorkThatFadesOut) {
    HowToPlay* tutorial = openTutorial();
    const engine::Vec2 first = enemyCentre();
    driver->tap(first);
    // Just past one second the label has faded fully and ended 70 right of and 100 above the tap,
    // so a tap at (900, 300) leaves it at (970, 400).
    driver->advance(1.05f);
    ASSERT_EQ(niceWorkLabels(tutorial).size(), 1u);
    engine::Label* nice = niceWorkLabels(tutorial).front();
    EXPECT_EQ(nice->getOpacity(), 0);
    EXPECT_NEAR(nice->getPositionX(), first.x + 70, 0.01);
    EXPECT_NEAR(nice->getPositionY(), first.y + 100, 0.01);

    // The next rise (5 s after the first): close the overlay and tap again.
    releaseBack();
    while (HowToPlay::time_passed > 0.02f) driver->step();
    // The loop above stops when the count has started again, with at most about one frame of 1/60
    // s in it. Ten more frames bring him into the new rise before he is tapped.
    driver->step(10);
    ASSERT_TRUE(HowToPlay::terrorist->getIsUp());
    ASSERT_FALSE(HowToPlay::terrorist->getIsDying());
    driver->tap(enemyCentre());
    EXPECT_TRUE(overlayShown(tutorial)) << "every successful tap opens the overlay again";
    driver->advance(1.05f);
    const auto labels = niceWorkLabels(tutorial);
    // The first label is still a child, so the second tap makes two.
    ASSERT_EQ(labels.size(), 2u);
    for (engine::Label* label : labels) EXPECT_EQ(label->getOpacity(), 0);
}

TEST_F(HowToPlayTest, TheFighterRestartsEveryFiveSecondsCountedInTheProcessWideTime) {
    openTutorial();
    Terrorist* enemy = HowToPlay::terrorist;
    // Untapped he fires at 3.5 s and is down at 4.6 s; the restart raises him again.
    int frames = 0;
    // The restart sets the time back to exactly 0, which ends the loop. The second condition
    // forces at least one step, and the limit of 400 keeps a missing restart from looping forever.
    while (HowToPlay::time_passed > 0 || frames == 0) {
        driver->step();
        ++frames;
        ASSERT_LT(frames, 400);
    }
    // At 1/60 s a frame, 300 frames add up to about 5 s and the sum has to exceed it, which takes
    // the 301st. The tolerance of one covers rounding in the float sum.
    EXPECT_NEAR(frames + 1, 301, 1) << "the first frame whose sum exceeds 5 s (one frame ran when it opened)";
    EXPECT_TRUE(enemy->getIsUp());
    EXPECT_TRUE(enemy->getNoPenalty()) << "his shots cost nothing";
    driver->step();
    EXPECT_TRUE(showsFrame(enemy, "bh/0000")) << "the rise starts again";
}

TEST_F(HowToPlayTest, ASecondTutorialGoesOnCountingFromTheOldTime) {
    openTutorial();
    // 180 frames, which with the one run on opening make the 181 checked below.
    driver->advance(3.0f);
    releaseBack();  // leaves: the first tutorial is popped and destroyed
    driver->step(2);
    ASSERT_EQ(driver->director()->getRunningScene(), title);
    EXPECT_EQ(HowToPlay::terrorist, nullptr) << "the gone screen's pointers are cleared";
    EXPECT_NEAR(HowToPlay::time_passed, 181 / 60.0f, 0.001f) << "one frame when it opened, then 3 s";

    openTutorial();
    Terrorist* enemy = HowToPlay::terrorist;
    int frames = 0;
    // The new screen takes the count from 181 to 182 frames as it opens, so about 119 more reach
    // the restart. A value of at most 0.1 shows that the time has started again.
    while (HowToPlay::time_passed > 0.1f) {
        driver->step();
        ++frames;
        ASSERT_LT(frames, 400);
    }
    EXPECT_NEAR(181 + 1 + frames, 301, 1) << "restarted 2 s after the new screen came, not 5 s";
    driver->step();
    EXPECT_TRUE(showsFrame(enemy, "bh/0000"));
}

TEST_F(HowToPlayTest, TheOpenOverlayCoversBothItemsUntilItsExitButtonClosesIt) {
    HowToPlay* tutorial = openTutorial();
    driver->tap(enemyCentre());
    ASSERT_TRUE(overlayShown(tutorial));
    driver->clearLog();

    driver->tap(kBackItem);
    driver->tap(kPlayItem);
    // Gives a scene change two frames to show itself, so the checks do not pass merely because
    // they came too early.
    driver->step(2);
    EXPECT_EQ(played("click_button.aac"), 0);
    EXPECT_EQ(screen<HowToPlay>(), tutorial);
    EXPECT_FALSE(fading());

    // The scrolling menu climbs one point per frame while open.
    const float y = tutorial->getScrollingMenu()->getPositionY();
    driver->step(10);
    EXPECT_FLOAT_EQ(tutorial->getScrollingMenu()->getPositionY(), y + 10);

    // Pressed, dragged off the button and released: nothing.
    driver->touchDown(exitButtonCentre(tutorial));
    // The release in the middle of the screen is off the button, so the press must not count as a
    // click.
    driver->touchMove(engine::Vec2(0.5f * W, 0.5f * H));
    driver->touchUp(engine::Vec2(0.5f * W, 0.5f * H));
    EXPECT_TRUE(overlayShown(tutorial));
    driver->tap(exitButtonCentre(tutorial));
    EXPECT_EQ(played("click_button.aac"), 1);
    EXPECT_TRUE(overlayHidden(tutorial));
    EXPECT_EQ(tutorial->getScrollingMenu()->getPosition(), engine::Vec2(0.5f * W, -0.5f * H));
    driver->step(5);
    // A menu still climbing would be 5 points higher by now.
    EXPECT_EQ(tutorial->getScrollingMenu()->getPosition(), engine::Vec2(0.5f * W, -0.5f * H)) << "closed: it rests";

    // Now the play item is reachable: the game scene is pushed through a 1 s fade.
    driver->tap(kPlayItem);
    EXPECT_EQ(played("click_button.aac"), 2);
    driver->step();
    EXPECT_TRUE(fading());
    driver->advance(1.05f);
    EXPECT_EQ(driver->director()->getRunningScene()->getTag(), Util::kGameSceneTag);
    // The title, the tutorial and the game: the tutorial stays on the stack under the game.
    EXPECT_EQ(stackSize(), 3u);
}

TEST_F(HowToPlayTest, TheScrollingMenuWrapsFromAboveTheScreenToBelowIt) {
    HowToPlay* tutorial = openTutorial();
    driver->tap(enemyCentre());
    engine::Menu* menu = tutorial->getScrollingMenu();
    // The menu wraps once it is more than its own height above the screen. For a screen 1080 high
    // and a menu of 500 the limit is 1580: set to 1579, it reaches 1580 and stays, and the next
    // frame passes it and sends it back below. Setting the position spares the long climb.
    const float top = H + menu->getContentSize().height;
    menu->setPositionY(top - 1);
    driver->step();
    EXPECT_FLOAT_EQ(menu->getPositionY(), top) << "not greater yet";
    driver->step();
    EXPECT_FLOAT_EQ(menu->getPositionY(), -0.5f * H);
}

TEST_F(HowToPlayTest, BackClosesTheOpenOverlayFirstAndThenLeaves) {
    HowToPlay* tutorial = openTutorial();
    driver->tap(enemyCentre());
    ASSERT_TRUE(overlayShown(tutorial));
    driver->clearLog();

    releaseBack();
    EXPECT_TRUE(overlayHidden(tutorial));
    EXPECT_EQ(played("click_button.aac"), 0) << "only the exit button clicks when closing";
    driver->step();
    EXPECT_EQ(screen<HowToPlay>(), tutorial);

    // The other back key, now with the overlay closed: this time the release clicks and leaves the
    // screen.
    driver->releaseKey(engine::KeyCode::KEY_BACKSPACE);
    EXPECT_EQ(played("click_button.aac"), 1);
    driver->step();
    EXPECT_EQ(driver->director()->getRunningScene(), title);
}

TEST_F(HowToPlayTest, ATutorialUncoveredAfterANewerOneHasGoneCarriesOnWithoutItsPointers) {
    HowToPlay* first = openTutorial();
    // Kept because the shared pointer is about to be replaced. The fighter stays alive, as his
    // scene remains on the stack under the second tutorial.
    Terrorist* firstEnemy = HowToPlay::terrorist;
    openTutorial();  // a second one over it takes the process-wide pointers over
    ASSERT_NE(HowToPlay::terrorist, firstEnemy);
    releaseBack();
    driver->step(2);
    ASSERT_EQ(screen<HowToPlay>(), first);
    // The newer tutorial cleared the shared pointers when it went, and the older one does not get
    // its own back.
    EXPECT_EQ(HowToPlay::terrorist, nullptr);
    EXPECT_EQ(HowToPlay::backprite, nullptr);

    // Six seconds are more than the five between restarts, so the restart falls due while the
    // pointer is null.
    driver->advance(6.0f);  // a restart is due: nothing to restart
    // The saved pointer gives the place to tap, since enemyCentre would follow the null one.
    driver->tap(firstEnemy->getPosition());
    releaseBack();
    driver->step();
    EXPECT_EQ(driver->director()->getRunningScene(), title) << "the screen still leaves";
}

TEST_F(HowToPlayTest, TheBackItemPopsTheScreen) {
    openTutorial();
    driver->tap(kBackItem);
    EXPECT_EQ(played("click_button.aac"), 1);
    driver->step();
    EXPECT_EQ(driver->director()->getRunningScene(), title);
    // Only the title is left, so the tutorial was popped and not covered by another scene.
    EXPECT_EQ(stackSize(), 1u);
}

}  // namespace
