// The game layer: layout, the spawn timer and its cap, the difficulty curve,
// touches, the bomb and the Shakabula.
#include "ZarketaAssaultTestSupport.h"

#include "engine/audio/RecordingAudioBackend.h"
#include "engine/scene/Sprite.h"

#include <algorithm>

namespace {

using engine::Vec2;
using ZarketaAssaultTest = ZarketaAssaultFixture;

TEST_F(ZarketaAssaultTest, SceneIsTaggedAndAsksForAnInterstitial) {
    engine::Scene* scene = ZarketaAssault::createScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getTag(), 2);
    ASSERT_NE(scene->getChildByTag(0), nullptr);
    EXPECT_EQ(scene->getChildByTag(0)->getLocalZOrder(), 0);
    EXPECT_EQ(bridge->sentNames(), std::vector<std::string>{"cacheInterstitial"});
    EXPECT_TRUE(bridge->sentMessages().front().params.empty());
}

TEST_F(ZarketaAssaultTest, LaysOutThreeRowsOfSixBottomRowFirst) {
    ZarketaAssault* game = startGame();
    ASSERT_NE(game, nullptr);
    const auto& all = game->getAllTerrorists();
    const float w = all[0]->getContentSize().width, h = all[0]->getContentSize().height;
    const engine::Size size = Util::screenSize();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 6; ++c) {
            Terrorist* t = all[static_cast<std::size_t>(r * 6 + c)];
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            EXPECT_NEAR(t->getPositionX(), size.width / 2 - 2.5f * w + static_cast<float>(c) * w, 0.01);
            EXPECT_NEAR(t->getPositionY(), size.height / 2 - h + static_cast<float>(r) * h, 0.01);
            EXPECT_EQ(t->getLocalZOrder(), 1);
            EXPECT_EQ(t->getParent(), game);
            EXPECT_FALSE(t->getIsUp());
        }
    }
    EXPECT_EQ(game->getTerroristCap(), 15);
    EXPECT_EQ(game->getTerroristsAtOnce(), 3);
    EXPECT_FLOAT_EQ(game->getSpawnInterval(), 0.5f);
    EXPECT_FLOAT_EQ(game->getLevelUpTime(), 10.0f);

    // The background fills the visible area at z 0; the title music loops.
    auto* bg = dynamic_cast<engine::Sprite*>(game->getChildren().front());
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->getLocalZOrder(), 0);
    EXPECT_NEAR(bg->getBoundingBox().size.width, size.width, 0.01);
    EXPECT_NEAR(bg->getBoundingBox().size.height, size.height, 0.01);
    EXPECT_EQ(driver->audio()->currentMusic(), "TitleScene.aac");
    const auto& music = driver->audio()->musicCalls();
    ASSERT_GE(music.size(), 2u);
    EXPECT_EQ(music[music.size() - 2], "stop");
    EXPECT_EQ(music.back(), "play TitleScene.aac loop");
}

TEST_F(ZarketaAssaultTest, RaisesAtMostThreeAtFirstAndAtMostOneEveryHalfSecond) {
    ZarketaAssault* game = startHarmlessGame();
    ASSERT_NE(game, nullptr);
    std::vector<int> raiseFrames;  // frames whose tick raised a fighter (the timer restarts at 0)
    bool timerRanOnWhileFull = false;
    for (int frame = 1; frame <= 590; ++frame) {  // the first 9.8 s: no difficulty step yet
        const int upBefore = upCount(game);
        driver->step(1);
        ASSERT_LE(upCount(game), 3) << "frame " << frame;
        if (game->getSpawnTimer() == 0.0f) {
            raiseFrames.push_back(frame);
            EXPECT_LT(upBefore, 3) << "a raise with the field full at frame " << frame;
        }
        if (upCount(game) == 3 && game->getSpawnTimer() > game->getSpawnInterval()) timerRanOnWhileFull = true;
    }
    ASSERT_GE(raiseFrames.size(), 3u);
    EXPECT_GE(raiseFrames[0], 30);
    for (std::size_t i = 1; i < raiseFrames.size(); ++i)
        EXPECT_GE(raiseFrames[i] - raiseFrames[i - 1], 30) << "raise " << i;
    EXPECT_TRUE(timerRanOnWhileFull);
}

TEST_F(ZarketaAssaultTest, FullFieldWaitsAndRaisesOnTheFirstFrameWithAFreeSlot) {
    ZarketaAssault* game = startHarmlessGame();
    ASSERT_NE(game, nullptr);
    // Three up after about 1.5 s; the first of them is down again at about 5.1 s.
    driver->advance(2);
    ASSERT_EQ(upCount(game), 3);
    int frames = 0;
    while (upCount(game) == 3 && frames < 600) {
        driver->step(1);
        ++frames;
    }
    ASSERT_EQ(upCount(game), 2) << "a fighter should have ducked by now";
    const float waited = game->getSpawnTimer();
    EXPECT_GT(waited, 3.0f);  // the timer ran on while the field was full
    driver->step(1);
    EXPECT_EQ(upCount(game), 3);
    EXPECT_EQ(game->getSpawnTimer(), 0.0f);
}

TEST_F(ZarketaAssaultTest, DifficultyStepsAtTheirTimesWithExactIntervals) {
    ZarketaAssault* game = startHarmlessGame();
    ASSERT_NE(game, nullptr);
    struct Step {
        float at;        // seconds of game time
        int atOnce;
        float interval;  // decreased in double precision, stored in single
    };
    const Step expected[] = {
        {10, 4, 0x1.cccccc0p-2f},  {30, 5, 0x1.9999980p-2f},  {60, 6, 0x1.6666640p-2f},
        {100, 7, 0x1.3333300p-2f}, {150, 8, 0x1.fffffa0p-3f}, {210, 9, 0x1.9999940p-3f},
        {280, 10, 0x1.33332e0p-3f}, {360, 11, 0x1.9999900p-4f}, {450, 12, 0x1.9999900p-4f},
        {550, 13, 0x1.9999900p-4f}, {660, 14, 0x1.9999900p-4f}, {780, 15, 0x1.9999900p-4f},
    };
    std::size_t next = 0;
    int maxUp = 0;
    for (int tick = 1; tick <= 800 * 60; ++tick) {
        const int atOnce = game->getTerroristsAtOnce();
        driver->step(1);
        maxUp = std::max(maxUp, upCount(game));
        ASSERT_LE(upCount(game), game->getTerroristsAtOnce());
        if (game->getTerroristsAtOnce() == atOnce) continue;
        ASSERT_LT(next, std::size(expected)) << "an extra step at tick " << tick;
        const Step& s = expected[next];
        const float t = static_cast<float>(tick) / 60.0f;
        SCOPED_TRACE(testing::Message() << "step " << next + 1 << " at " << t << " s");
        // Each step may come one frame late (the timer restarts at 0 in the step's frame).
        EXPECT_GE(t, s.at - 1e-3f);
        EXPECT_LE(t, s.at + static_cast<float>(next + 1) / 60.0f + 1e-3f);
        EXPECT_EQ(game->getTerroristsAtOnce(), s.atOnce);
        EXPECT_EQ(game->getSpawnInterval(), s.interval);
        EXPECT_EQ(game->getLevelUpTimer(), 0.0f);
        ++next;
    }
    EXPECT_EQ(next, std::size(expected));
    EXPECT_LT(game->getSpawnInterval(), 0.1f);  // just under 0.1, and it stays there
    EXPECT_FLOAT_EQ(game->getLevelUpTime(), 130.0f);
    EXPECT_EQ(maxUp, 15);  // at least three fighters are always down
}

TEST_F(ZarketaAssaultTest, TouchKillsTheFirstFighterUpUnderThePointOnly) {
    ZarketaAssault* game = startQuietGame();
    ASSERT_NE(game, nullptr);
    Terrorist* a = game->getAllTerrorists()[0];
    Terrorist* b = game->getAllTerrorists()[1];
    a->start();
    b->start();
    driver->step(1);
    // The shared edge of two neighbours lies in both boxes: only the first is hit.
    const engine::Rect box = a->getBoundingBox();
    driver->audio()->clear();
    driver->tap(Vec2(box.getMaxX(), box.getMidY()));
    driver->step(1);
    EXPECT_TRUE(a->getIsDying());
    EXPECT_FALSE(b->getIsDying());
    EXPECT_EQ(score(), 1);
    EXPECT_EQ(driver->playedEffects(), std::vector<std::string>{"terrorist_killed.aac"});

    // A dying fighter is not hit again by a touch.
    driver->tap(centreOf(a));
    driver->step(1);
    EXPECT_EQ(score(), 1);
    EXPECT_EQ(driver->playedEffects().size(), 1u);

    // A fighter that is down is not hit.
    driver->tap(centreOf(game->getAllTerrorists()[5]));
    EXPECT_EQ(score(), 1);
}

TEST_F(ZarketaAssaultTest, BombArmedFiresOnEmptyGroundOnceAndOnlyOnce) {
    ZarketaAssault* game = startQuietGame();
    ASSERT_NE(game, nullptr);
    game->setBomb(true);
    const std::size_t childrenBefore = game->getChildrenCount();
    driver->tap(kOpenGround);
    EXPECT_FALSE(game->isBombArmed());
    EXPECT_EQ(driver->playedEffects(), std::vector<std::string>{"grenade.aac"});
    ASSERT_EQ(game->getChildrenCount(), childrenBefore + 1);  // the blast, kept after it has played
    engine::Node* blast = game->getChildren().back();
    EXPECT_EQ(blast->getLocalZOrder(), 3);
    EXPECT_EQ(blast->getPosition(), kOpenGround);

    driver->tap(kOpenGround);
    EXPECT_EQ(driver->playedEffects().size(), 1u);
}

// The blast square reaches 325 to the left and below the touch and 400 to
// the right and above; a fighter counts by the top-right corner of his box.
TEST_F(ZarketaAssaultTest, BombCatchesFightersByTheirTopRightCorner) {
    struct Case {
        float dx, dy;  // corner minus touch point
        bool caught;
    };
    const Case cases[] = {
        {390, 390, true},   {-390, 0, false}, {400, 400, true},  {400.5f, 0, false},
        {-325, -325, true}, {0, -325.5f, false}, {0, 0, true},   {-325.5f, 400, false},
    };
    ZarketaAssault* game = startQuietGame();
    ASSERT_NE(game, nullptr);
    Terrorist* t = game->getAllTerrorists()[8];
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "corner at (" << c.dx << ", " << c.dy << ") from the point");
        t->start();
        driver->step(1);
        const engine::Rect box = t->getBoundingBox();
        const int killsBefore = score();
        game->dropBomb(Vec2(box.getMaxX() - c.dx, box.getMaxY() - c.dy));
        driver->step(1);
        EXPECT_EQ(t->getIsDying(), c.caught);
        EXPECT_EQ(score() - killsBefore, c.caught ? 1 : 0);
        t->stopEarly();
        driver->advance(1.2f);
        ASSERT_FALSE(t->getIsUp());
    }
}

TEST_F(ZarketaAssaultTest, BombStrikesDyingFightersAgainAndSkipsThoseDown) {
    ZarketaAssault* game = startQuietGame();
    ASSERT_NE(game, nullptr);
    Terrorist* t = game->getAllTerrorists()[8];
    Terrorist* down = game->getAllTerrorists()[9];
    t->start();
    driver->step(1);
    t->wasTapped();
    driver->advance(0.5f);
    ASSERT_TRUE(t->getIsDying());

    game->dropBomb(centreOf(t));  // both corners lie in the square
    EXPECT_EQ(score(), 1);
    EXPECT_FALSE(down->getIsUp());
    // The death restarts: he is down 1.0 s after the bomb, not after the first hit.
    driver->advance(0.8f);
    EXPECT_TRUE(t->getIsUp());
    driver->advance(0.3f);
    EXPECT_FALSE(t->getIsUp());
}

TEST_F(ZarketaAssaultTest, ShakabulaFortySecondsInResetsTheCurveAndStepsOnTheNextFrame) {
    ZarketaAssault* game = startHarmlessGame();
    ASSERT_NE(game, nullptr);
    driver->advance(40);
    ASSERT_EQ(game->getTerroristsAtOnce(), 5);
    ASSERT_FLOAT_EQ(game->getLevelUpTime(), 30.0f);
    ASSERT_NEAR(game->getLevelUpTimer(), 10.0f, 0.05f);
    const int up = upCount(game);
    ASSERT_GT(up, 0);
    const float spawnTimer = game->getSpawnTimer();

    game->setShakabula(true);
    driver->clearLog();
    driver->tap(kOpenGround);
    EXPECT_FALSE(game->isShakabulaArmed());
    EXPECT_EQ(game->getTerroristsAtOnce(), 3);
    EXPECT_EQ(game->getSpawnInterval(), 0.5f);
    EXPECT_EQ(game->getLevelUpTime(), 10.0f);
    EXPECT_EQ(game->getSpawnTimer(), spawnTimer);  // timers are not reset
    EXPECT_EQ(driver->countLog("terroristatonce= 3"), 1);
    EXPECT_EQ(score(), up);
    EXPECT_EQ(driver->playedEffects().back(), "shakabula.aac");

    driver->step(1);  // 10 s have passed since the last step: it steps at once
    EXPECT_EQ(dyingCount(game), up);
    EXPECT_EQ(game->getTerroristsAtOnce(), 4);
    EXPECT_EQ(game->getSpawnInterval(), 0x1.cccccc0p-2f);
    EXPECT_EQ(game->getLevelUpTime(), 20.0f);
    EXPECT_EQ(game->getLevelUpTimer(), 0.0f);
}

TEST_F(ZarketaAssaultTest, BothPowerUpsFireOnOneTouchShakabulaFirst) {
    ZarketaAssault* game = startQuietGame();
    ASSERT_NE(game, nullptr);
    game->setShakabula(true);
    game->setBomb(true);
    driver->tap(kOpenGround);
    EXPECT_EQ(driver->playedEffects(), (std::vector<std::string>{"shakabula.aac", "grenade.aac"}));
    EXPECT_FALSE(game->isShakabulaArmed());
    EXPECT_FALSE(game->isBombArmed());
}

TEST_F(ZarketaAssaultTest, TapThatFiresAPowerUpStrikesItsFighterTwice) {
    ZarketaAssault* game = startQuietGame();
    ASSERT_NE(game, nullptr);
    Terrorist* t = game->getAllTerrorists()[3];
    t->start();
    driver->step(1);
    game->setShakabula(true);
    driver->tap(centreOf(t));
    // Struck by the tap and, not yet marked dying, again by the Shakabula.
    EXPECT_EQ(score(), 2);
    EXPECT_EQ(driver->playedEffects(), (std::vector<std::string>{"terrorist_killed.aac", "shakabula.aac"}));
    EXPECT_EQ(t->getNumberOfRunningActions(), 1u);  // one death sequence, restarted
    driver->step(1);
    EXPECT_TRUE(t->getIsDying());
    driver->advance(1.05f);
    EXPECT_FALSE(t->getIsUp());

    // The same with the bomb on the fighter's own box.
    Terrorist* u = game->getAllTerrorists()[4];
    u->start();
    driver->step(1);
    game->setBomb(true);
    driver->tap(centreOf(u));
    EXPECT_EQ(score(), 4);
}

TEST_F(ZarketaAssaultTest, NoTouchesBeforeTheBattlefieldIsBuilt) {
    engine::Scene* scene = ZarketaAssault::createScene();
    auto* game = dynamic_cast<ZarketaAssault*>(scene->getChildByTag(0));
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->isTouchEnabled());
    EXPECT_TRUE(game->getAllTerrorists().empty());
    driver->director()->runWithScene(scene);
    driver->step(1);
    EXPECT_TRUE(game->isTouchEnabled());
    EXPECT_EQ(game->getAllTerrorists().size(), 18u);
}

}  // namespace
