// A whole round: its layers, the end of the game and the game-over layer's
// buttons (the HUD and the pause layer have tests of their own).
#include "RoundTestSupport.h"

#include "Classes/Store.h"
#include "engine/app/Director.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/scene/ParticleSystem.h"

namespace {

using engine::Vec2;

// The tags matter because the pause and game-over helpers find their layers by tag. The size is
// asserted first, since the loop and the casts below index five children.
TEST_F(RoundTest, SceneHoldsItsLayersInOrderWithTheirTagsAndDepths) {
    engine::Scene* scene = ZarketaAssault::createScene();
    ASSERT_NE(scene, nullptr);
    const auto& layers = scene->getChildren();
    ASSERT_EQ(layers.size(), 5u);
    // A tag is not an index: 2 is skipped, so the layer at index 2 carries tag 3.
    const int tags[] = {0, 1, 3, 4, 5};
    const int depths[] = {0, 1, 1, 1, 1};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(layers[i]->getTag(), tags[i]) << "layer " << i;
        EXPECT_EQ(layers[i]->getLocalZOrder(), depths[i]) << "layer " << i;
    }
    EXPECT_NE(dynamic_cast<HUD*>(layers[1]), nullptr);
    EXPECT_NE(dynamic_cast<Pause*>(layers[2]), nullptr);
    EXPECT_NE(dynamic_cast<GameOver*>(layers[3]), nullptr);
    // The HUD registers under its screen name; the game-over layer under none.
    EXPECT_EQ(dynamic_cast<HUD*>(layers[1])->getScreenName(), "HUD");
    EXPECT_EQ(dynamic_cast<GameOver*>(layers[3])->getScreenName(), "");
}

// A score equal to the best is no new best; one above it is stored and marked.
TEST_F(RoundTest, ScoreEqualToTheBestIsNoNewBestOneAboveItIs) {
    struct Case {
        int kills;
        bool best;
        const char* line;
    };
    // The stored best is put back to 12 for each case, so the second does not depend on the first:
    // 12 kills leave it at 12, 13 kills raise it to 13.
    for (const Case& c : {Case{12, false, "SCORE:   12"}, Case{13, true, "HIGHSCORE: 13"}}) {
        SCOPED_TRACE(c.line);
        engine::UserDefault::getInstance()->setIntegerForKey("highscore", 12);
        ASSERT_NE(startQuietGame(), nullptr);
        for (int i = 0; i < c.kills; ++i) hud()->didScore();
        EXPECT_EQ(hud()->getScoreLabel()->getString(), std::to_string(c.kills));
        // Fetched while the game still runs, so the same layer is seen with its menus hidden now
        // and shown after the last life is lost.
        GameOver* over = gameOverLayer();
        EXPECT_FALSE(over->getFrontMenu()->isVisible());
        EXPECT_FALSE(over->getBackMenu()->isVisible());
        loseAllLives();
        EXPECT_EQ(highscore(), c.best ? 13 : 12);
        EXPECT_TRUE(over->getFrontMenu()->isVisible());
        EXPECT_TRUE(over->getBackMenu()->isVisible());
        EXPECT_EQ(over->getScoreLabel()->getString(), c.line);
        EXPECT_EQ(over->getHighScoreEffect()->isActive(), c.best);
        // The battlefield is frozen: nothing rises any more.
        Util::gameLayer()->scheduleUpdate();
        // Updates have just been scheduled again, so a count of 0 after two seconds cannot be put
        // down to a layer that gets no updates.
        driver->advance(2);
        EXPECT_EQ(upCount(Util::gameLayer()), 0);
    }
}

TEST_F(RoundTest, BackAfterTheGameIsOverGoesToTheTitleOnce) {
    ASSERT_NE(startQuietGame(), nullptr);
    loseAllLives();
    // Earlier sounds are dropped so that clicks() counts the Back key alone; exactly one click
    // means the key was not handled twice.
    driver->audio()->clear();
    driver->releaseKey(engine::KeyCode::KEY_ESCAPE);
    EXPECT_EQ(clicks(), 1);
    EXPECT_FALSE(pauseLayer()->getIsPaused());  // the pause layer leaves Back to it now
    driver->step(2);
    EXPECT_TRUE(titleRuns(*driver));
}

// Two ways lead to the title, each tried in its own round: the pause menu's item and the game-over
// menu's.
TEST_F(RoundTest, MainMenuButtonsGoToTheTitle) {
    ASSERT_NE(startQuietGame(), nullptr);
    press(pauseLayer()->getPauseButton());
    engine::Node* menuItem = nullptr;
    // The wanted item is the one right of the menu's origin; with several there, the last would be
    // taken.
    for (engine::Node* item : pauseLayer()->getPauseMenu()->getChildren())
        if (item->getPositionX() > 1) menuItem = item;
    ASSERT_NE(menuItem, nullptr);
    press(menuItem);
    driver->step(2);
    EXPECT_TRUE(titleRuns(*driver));

    ASSERT_NE(startQuietGame(), nullptr);
    loseAllLives();
    // Mirrors the replay button, which sits two button widths to the right of the menu's origin.
    engine::Node* back = frontItemAt(-2 * replayWidth(), 0);
    ASSERT_NE(back, nullptr);
    press(back);
    driver->step(2);
    EXPECT_TRUE(titleRuns(*driver));
}

TEST_F(RoundTest, ReplayBuildsANewGame) {
    ASSERT_NE(startQuietGame(), nullptr);
    // One kill makes the old score 1, so the 0 read after the replay must come from a new count.
    hud()->didScore();
    loseAllLives();
    engine::Scene* old = driver->runningScene();
    ASSERT_NE(replayButton(), nullptr);
    driver->audio()->clear();
    press(replayButton());
    EXPECT_EQ(clicks(), 1);
    driver->step(2);
    // The old scene's pointer is only compared, never followed, as the scene may be gone by now.
    ASSERT_NE(driver->runningScene(), old);
    EXPECT_EQ(hud()->getScore(), 0);
    EXPECT_FALSE(gameOverLayer()->isShown());
    EXPECT_EQ(Util::gameLayer()->getAllTerrorists().size(), 18u);
}

TEST_F(RoundTest, StoreButtonOpensTheStoreThroughAFade) {
    ASSERT_NE(startQuietGame(), nullptr);
    loseAllLives();
    engine::Node* store = frontItemAt(0, 0);
    ASSERT_NE(store, nullptr);
    driver->audio()->clear();
    press(store);
    EXPECT_EQ(clicks(), 1);
    // The wait must outlast the fade: the store layer is looked for directly in the running scene,
    // not through a transition.
    driver->advance(1.2f);
    engine::Scene* scene = driver->runningScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_FALSE(scene->getChildren().empty());
    EXPECT_NE(dynamic_cast<Store*>(scene->getChildren().front()), nullptr);
}

}  // namespace
