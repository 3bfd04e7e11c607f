// One fighter of a quiet battlefield (nothing else rises): rise, aim, shot,
// duck, death and the flags; his shots reach the HUD.
#include "ZarketaAssaultTestSupport.h"

#include <cstdio>

namespace {

class TerroristTest : public ZarketaAssaultFixture {
protected:
    void SetUp() override {
        ZarketaAssaultFixture::SetUp();
        ZarketaAssault* game = startQuietGame();
        ASSERT_NE(game, nullptr);
        fighter = game->getAllTerrorists()[0];
        ASSERT_NE(fighter, nullptr);
    }

    // Number of the "bh/%04d" frame the fighter shows, or -1.
    int shownFrame() const {
        char name[16];
        for (int i = 0; i <= 51; ++i) {
            std::snprintf(name, sizeof name, "bh/%04d", i);
            if (shows(fighter, name)) return i;
        }
        return -1;
    }

    Terrorist* fighter = nullptr;
};

TEST_F(TerroristTest, NewFighterIsDownAndShowsFirstFrame) {
    EXPECT_FALSE(fighter->getIsUp());
    EXPECT_FALSE(fighter->getIsDying());
    EXPECT_FALSE(fighter->getArmed());
    EXPECT_FLOAT_EQ(fighter->getUpTime(), 3.5f);
    EXPECT_EQ(shownFrame(), 0);
}

TEST_F(TerroristTest, UntouchedFighterFiresAfterUpTimeThenDucksAndGoesDown) {
    fighter->start();
    EXPECT_TRUE(fighter->getIsUp());  // at once, not at the next frame
    EXPECT_TRUE(fighter->getArmed());

    driver->advance(3.45f);
    EXPECT_EQ(shotsTaken(), 0);
    driver->advance(0.1f);
    EXPECT_EQ(shotsTaken(), 1);
    // Ducking: still up and not dying, so a tap would still kill him.
    EXPECT_TRUE(fighter->getIsUp());
    EXPECT_FALSE(fighter->getIsDying());

    driver->advance(0.95f);  // 4.5 s: the 1.1 s duck is not over
    EXPECT_TRUE(fighter->getIsUp());
    driver->advance(0.2f);  // 4.7 s
    EXPECT_FALSE(fighter->getIsUp());
    EXPECT_EQ(shownFrame(), 0);  // the duck ends on the first rise frame
    EXPECT_TRUE(fighter->getArmed());  // only stopEarly clears it
    EXPECT_EQ(fighter->getNumberOfRunningActions(), 0u);

    driver->advance(5);
    EXPECT_EQ(shotsTaken(), 1);  // once per raise
}

TEST_F(TerroristTest, RisesThenLoopsTheAimFrames) {
    fighter->start();
    std::vector<int> frames;
    for (int i = 0; i < 200; ++i) {  // 3.33 s, before the shot
        driver->step(1);
        frames.push_back(shownFrame());
    }
    // 0.1 s per frame: rise 0..10 in the first 1.1 s, then the aim frames from 11.
    EXPECT_EQ(frames.front(), 0);
    EXPECT_EQ(frames[65], 10);  // 1.1 s
    EXPECT_EQ(frames[67], 11);
    for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_GE(frames[i], frames[i - 1]) << "at frame " << i;
    EXPECT_GE(frames.back(), 32);
    EXPECT_LE(frames.back(), 34);
    EXPECT_EQ(fighter->getNumberOfRunningActions(), 2u);  // the up-time and the aim loop
}

TEST_F(TerroristTest, TapAtThreePointFourSecondsNeverFires) {
    fighter->start();
    driver->advance(3.4f);
    fighter->wasTapped();
    EXPECT_FALSE(fighter->getIsDying());  // set by the first step of the death sequence
    driver->step(1);
    EXPECT_TRUE(fighter->getIsDying());
    EXPECT_TRUE(fighter->getIsUp());

    driver->advance(0.95f);
    EXPECT_TRUE(fighter->getIsUp());
    driver->advance(0.1f);
    EXPECT_FALSE(fighter->getIsUp());
    EXPECT_FALSE(fighter->getIsDying());
    EXPECT_EQ(shownFrame(), 51);  // the last death frame stays

    driver->advance(5);
    EXPECT_EQ(shotsTaken(), 0);
}

TEST_F(TerroristTest, TapWhileDuckingKillsAfterTheShotCounted) {
    fighter->start();
    driver->advance(3.7f);
    ASSERT_EQ(shotsTaken(), 1);
    ASSERT_TRUE(fighter->getIsUp());
    fighter->wasTapped();
    driver->step(1);
    EXPECT_TRUE(fighter->getIsDying());
    driver->advance(1.05f);
    EXPECT_FALSE(fighter->getIsUp());
    EXPECT_EQ(shownFrame(), 51);
    EXPECT_EQ(shotsTaken(), 1);
}

TEST_F(TerroristTest, StopEarlyOnADyingFighterDucksInsteadAndClearsBothFlags) {
    fighter->start();
    driver->advance(1);
    fighter->wasTapped();
    driver->step(1);
    ASSERT_TRUE(fighter->getIsDying());

    fighter->stopEarly();
    EXPECT_FALSE(fighter->getIsUp());  // at once
    EXPECT_FALSE(fighter->getArmed());
    EXPECT_TRUE(fighter->getIsDying());  // until the duck has ended
    driver->advance(0.5f);
    EXPECT_LT(shownFrame(), 10);  // the duck frames, not the death frames
    driver->advance(0.65f);
    EXPECT_FALSE(fighter->getIsUp());
    EXPECT_FALSE(fighter->getIsDying());
    EXPECT_EQ(shownFrame(), 0);
    EXPECT_EQ(shotsTaken(), 0);
}

// A death cut short by stopEarly leaves the dying mark until the duck ends;
// a raise in that time must not leave the fighter up and untappable.
TEST_F(TerroristTest, RaiseRightAfterACutShortDeathCanBeTapped) {
    fighter->start();
    driver->advance(1);
    fighter->wasTapped();
    driver->step(1);
    fighter->stopEarly();
    ASSERT_TRUE(fighter->getIsDying());
    ASSERT_FALSE(fighter->getIsUp());

    fighter->start();
    EXPECT_TRUE(fighter->getIsUp());
    EXPECT_FALSE(fighter->getIsDying());
    driver->step(1);
    driver->tap(centreOf(fighter));
    driver->step(1);
    EXPECT_TRUE(fighter->getIsDying());
    EXPECT_EQ(score(), 1);
    driver->advance(4);
    EXPECT_FALSE(fighter->getIsUp());
    EXPECT_EQ(shotsTaken(), 0);
}

TEST_F(TerroristTest, StopEarlyBeforeTheShotCostsNothing) {
    fighter->start();
    driver->advance(2);
    fighter->stopEarly();
    driver->advance(4);
    EXPECT_EQ(shotsTaken(), 0);
    EXPECT_FALSE(fighter->getIsUp());
    // The next raise arms him again.
    fighter->start();
    EXPECT_TRUE(fighter->getArmed());
    driver->advance(3.6f);
    EXPECT_EQ(shotsTaken(), 1);
}

TEST_F(TerroristTest, NoPenaltyFighterDucksWithoutAShot) {
    fighter->start(true);
    EXPECT_TRUE(fighter->getNoPenalty());
    driver->advance(3.6f);
    EXPECT_TRUE(fighter->getIsUp());  // ducking
    driver->advance(1.2f);
    EXPECT_FALSE(fighter->getIsUp());
    EXPECT_EQ(shotsTaken(), 0);
}

TEST_F(TerroristTest, RaisingAgainRestartsEverything) {
    fighter->start();
    driver->advance(3);
    fighter->start();  // the first up-time is dropped with the other actions
    driver->advance(3);  // 6 s after the first raise, 3 s after the second
    EXPECT_EQ(shotsTaken(), 0);
    driver->advance(0.6f);
    EXPECT_EQ(shotsTaken(), 1);
}

}  // namespace
