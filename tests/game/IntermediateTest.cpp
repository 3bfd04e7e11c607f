/*
 * Drives the loadout screen with simulated taps and key releases, and checks what each way out of
 * it does to the scene stack, the stored settings and the item balances. A test opens the screen
 * over the title scene, taps a point, steps once to see the fade begin and advances 1.05 seconds
 * to find it done. The stored isNew value decides whether a play leads to the tutorial or to the
 * game, so a test that needs a given state writes it before the tap. Stack sizes tell a replaced
 * scene from a pushed one.
 */
#include "Classes/HowToPlay.h"
#include "Classes/Intermediate.h"
#include "Classes/Missions.h"
#include "Classes/Store.h"
#include "Classes/Util.h"
#include "engine/storage/UserDefault.h"
#include "tests/game/MenuScreenTestSupport.h"

#include <gtest/gtest.h>

using engine::UserDefault;

namespace {

class IntermediateTest : public MenuScreenTest {
protected:
    // These points are fractions of the screen size and have to stay on their buttons. If the
    // layout moves, a tap lands beside the button and the later checks fail.
    static constexpr engine::Vec2 kPlay{0.5f * W, 0.25f * H};
    static constexpr engine::Vec2 kBack{0.35f * W, 0.15f * H};

    UserDefault* settings() const { return UserDefault::getInstance(); }
};

TEST_F(IntermediateTest, TheFirstPlayOpensTheTutorialWithTheStarterKitAndAClearedCareerCount) {
    // The value has to be stored before the Missions instance is created, because that instance
    // keeps its own copy. The play then clears only the stored value, so 0 and 57 are both right
    // further down.
    settings()->setIntegerForKey("all_games_kill", 57);
    Missions::getInstance();  // start-up has loaded the count already
    open(Intermediate::createScene());
    ASSERT_NE(screen<Intermediate>(), nullptr);
    EXPECT_EQ(screen<Intermediate>()->getScreenName(), "IntermediateScene");

    driver->tap(kPlay);
    EXPECT_EQ(played("click_button.aac"), 1);
    EXPECT_EQ(settings()->getIntegerForKey("isNew"), 1);
    EXPECT_EQ(settings()->getIntegerForKey("all_games_kill"), 0);
    EXPECT_EQ(Missions::getInstance()->getAllGamesKill(), 57) << "the in-memory count is not touched";
    EXPECT_EQ(balance("shield"), 3);
    EXPECT_EQ(balance("bomb"), 3);
    EXPECT_EQ(balance("shakabula"), 3);
    EXPECT_EQ(balance("coins"), 0);
    EXPECT_EQ(balance("heart"), 0);

    driver->step();
    EXPECT_TRUE(fading());
    driver->advance(1.05f);
    EXPECT_FALSE(fading());
    EXPECT_NE(screen<HowToPlay>(), nullptr);
    // The title and the tutorial make two. A pushed tutorial would have left the loadout screen in
    // between and made three.
    EXPECT_EQ(stackSize(), 2u) << "the tutorial replaced the loadout screen";

    // Leaving the tutorial goes back to the title; the next visit plays.
    releaseBack();
    driver->step();
    EXPECT_EQ(driver->director()->getRunningScene(), title);
    open(Intermediate::createScene());
    driver->tap(kPlay);
    driver->advance(1.05f);
    EXPECT_EQ(driver->director()->getRunningScene()->getTag(), Util::kGameSceneTag);
    EXPECT_EQ(stackSize(), 3u) << "the game is pushed over the loadout screen";
    EXPECT_EQ(balance("shield"), 3) << "the starter kit comes once";
    EXPECT_EQ(settings()->getIntegerForKey("isNew"), 1);
}

TEST_F(IntermediateTest, ALaterPlayPushesTheGameAndChangesNothingStored) {
    settings()->setIntegerForKey("isNew", 1);
    settings()->setIntegerForKey("all_games_kill", 420);
    open(Intermediate::createScene());
    Intermediate* loadout = screen<Intermediate>();
    ASSERT_NE(loadout, nullptr);

    driver->tap(kPlay);
    driver->step();
    EXPECT_TRUE(fading());
    driver->advance(1.05f);
    ASSERT_NE(Util::gameLayer(), nullptr);
    EXPECT_EQ(stackSize(), 3u);
    // Index 0 is the title, 1 the loadout screen and 2 the game.
    EXPECT_EQ(driver->director()->getSceneAt(1), loadout->getParent()) << "the loadout screen stays below the game";
    EXPECT_EQ(settings()->getIntegerForKey("all_games_kill"), 420);
    EXPECT_EQ(balance("shield"), 0);
    EXPECT_EQ(balance("bomb"), 0);
    EXPECT_EQ(balance("shakabula"), 0);
}

TEST_F(IntermediateTest, TheStoreButtonPushesTheStoreAndLeavingItComesBack) {
    open(Intermediate::createScene());
    Intermediate* loadout = screen<Intermediate>();
    ASSERT_NE(loadout, nullptr);
    driver->tap(engine::Vec2(0.5f * W, 0.45f * H));
    EXPECT_EQ(played("click_button.aac"), 1);
    driver->step();
    EXPECT_TRUE(fading());
    driver->advance(1.05f);
    ASSERT_NE(screen<Store>(), nullptr);
    EXPECT_EQ(stackSize(), 3u) << "the store is pushed over the loadout screen";
    releaseBack();
    driver->step(2);
    // Comparing with the scene opened earlier shows that the same screen was uncovered, not a new
    // one built.
    EXPECT_EQ(driver->director()->getRunningScene(), loadout->getParent());
}

TEST_F(IntermediateTest, BackKeysAndTheBackButtonPopWithAClick) {
    struct Case {
        const char* how;
        engine::KeyCode key;  // KEY_NONE: the back button
    };
    for (const Case& c : {Case{"Back", engine::KeyCode::KEY_BACK}, Case{"Backspace", engine::KeyCode::KEY_BACKSPACE},
                          Case{"back button", engine::KeyCode::KEY_NONE}}) {
        SCOPED_TRACE(c.how);
        open(Intermediate::createScene());
        // The click count runs on through the cases, so each one compares with the count just
        // before its own input.
        const int clicks = played("click_button.aac");
        if (c.key == engine::KeyCode::KEY_NONE)
            driver->tap(kBack);
        else
            driver->releaseKey(c.key);
        EXPECT_EQ(played("click_button.aac"), clicks + 1);
        driver->step();
        EXPECT_EQ(driver->director()->getRunningScene(), title);
        EXPECT_EQ(stackSize(), 1u);
    }
    // Other keys do nothing.
    open(Intermediate::createScene());
    driver->releaseKey(engine::KeyCode::KEY_ENTER);
    driver->step();
    EXPECT_NE(screen<Intermediate>(), nullptr);
}

}  // namespace
