// The pause layer: pausing and resuming a round, leaving it, and Back.
#include "RoundTestSupport.h"

#include "engine/audio/RecordingAudioBackend.h"

namespace {

using engine::Vec2;
using PauseTest = RoundTest;

TEST_F(PauseTest, GameLeftThroughPauseBooksNothingButKeepsItsKillsInMemory) {
    give("coins", 50);
    give("heart", 2);
    ASSERT_NE(startQuietGame(), nullptr);
    HUD* h = hud();
    coinRange = 3;
    for (int i = 0; i < 40 && h->getCoinsEarned() < 8; ++i) h->scoreHighlight(Vec2(900, 500));
    for (int i = 0; i < 5; ++i) h->didScore();
    h->missedTerrorist();
    engine::Scene* old = driver->runningScene();

    press(pauseLayer()->getPauseButton());
    ASSERT_TRUE(pauseLayer()->getIsPaused());
    // The restart item: left of the centre in the pause menu.
    engine::Node* restart = nullptr;
    for (engine::Node* item : pauseLayer()->getPauseMenu()->getChildren())
        if (item->getPositionX() < -1) restart = item;
    ASSERT_NE(restart, nullptr);
    press(restart);
    driver->step(1);
    ASSERT_NE(driver->runningScene(), old);
    ASSERT_NE(hud(), nullptr);
    EXPECT_EQ(hud()->getScore(), 0);
    EXPECT_EQ(hud()->getLives(), 5);  // the hearts are still there
    EXPECT_EQ(balance("coins"), 50);
    EXPECT_EQ(balance("heart"), 2);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("all_games_kill", 0), 0);
    EXPECT_EQ(Missions::getInstance()->getAllGamesKill(), 5);
    // The next game over stores them with its own.
    hud()->didScore();
    loseAllLives();
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("all_games_kill", 0), 6);
}

TEST_F(PauseTest, PausedFighterResumesHisUpTimeWhereItStopped) {
    ZarketaAssault* game = startQuietGame();
    ASSERT_NE(game, nullptr);
    Terrorist* t = game->getAllTerrorists()[4];
    t->start();
    driver->advance(2.5f);  // one second left
    HUD* h = hud();
    press(pauseLayer()->getPauseButton());
    ASSERT_TRUE(pauseLayer()->getIsPaused());
    EXPECT_TRUE(pauseLayer()->getPauseMenu()->isVisible());
    EXPECT_FALSE(pauseLayer()->getPauseButton()->isVisible());
    EXPECT_FALSE(game->isTouchEnabled());
    EXPECT_EQ(driver->audio()->musicCalls().back(), "pause");
    // The HUD's own effects run on while the battlefield is frozen.
    h->scoreHighlight(Vec2(900, 500));
    engine::Node* argh = h->getChildren().back();
    engine::RefPtr<engine::Node> keepArgh(argh);
    driver->advance(10);
    EXPECT_EQ(h->getLives(), 3);
    EXPECT_TRUE(t->getIsUp());
    EXPECT_EQ(argh->getParent(), nullptr);  // faded out and gone while the battlefield stood still

    engine::Node* resume = nullptr;
    for (engine::Node* item : pauseLayer()->getPauseMenu()->getChildren())
        if (item->getPosition() == Vec2(0, 0) && dynamic_cast<engine::MenuItem*>(item)->hasCallback()) resume = item;
    ASSERT_NE(resume, nullptr);
    press(resume);
    EXPECT_FALSE(pauseLayer()->getIsPaused());
    EXPECT_TRUE(game->isTouchEnabled());
    EXPECT_EQ(driver->audio()->musicCalls().back(), "resume");
    driver->advance(0.95f);
    EXPECT_EQ(h->getLives(), 3);
    driver->advance(0.1f);
    EXPECT_EQ(h->getLives(), 2);
}

TEST_F(PauseTest, BackDuringPlayPausesWithoutLeavingAndTheGameOverLayerWaits) {
    ASSERT_NE(startQuietGame(), nullptr);
    engine::Scene* scene = driver->runningScene();
    driver->audio()->clear();
    driver->releaseKey(engine::KeyCode::KEY_BACK);
    driver->step(2);
    EXPECT_TRUE(pauseLayer()->getIsPaused());
    EXPECT_EQ(clicks(), 0);  // Back pauses without the click
    EXPECT_EQ(driver->runningScene(), scene);
    EXPECT_FALSE(gameOverLayer()->isShown());

    // On a paused game Back is the pause layer's main-menu button, once.
    driver->releaseKey(engine::KeyCode::KEY_BACKSPACE);
    EXPECT_EQ(clicks(), 1);
    driver->step(2);
    EXPECT_TRUE(titleRuns(*driver));
}

}  // namespace
