#include "Classes/Intermediate.h"
#include "Classes/Missions.h"
#include "Classes/Rank.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/Texture2D.h"
#include "engine/scene/TextureCache.h"
#include "engine/storage/UserDefault.h"
#include "tests/game/MenuScreenTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using engine::UserDefault;

namespace {

class RankTest : public MenuScreenTest {
protected:
    // The stored rank and career count, the count loaded as start-up does,
    // then kills of a game in progress on top; opens the rank screen.
    Rank* openWith(int rank, int storedKills, int killsInGame = 0) {
        UserDefault::getInstance()->setIntegerForKey("rank", rank);
        UserDefault::getInstance()->setIntegerForKey("all_games_kill", storedKills);
        // This must follow the two writes: the new instance takes its count from storage, while a
        // surviving one would carry kills over from an earlier case.
        Missions::destroyInstance();
        Missions* missions = Missions::getInstance();
        for (int i = 0; i < killsInGame; ++i) missions->checkAllGamesKill(1);
        // Cleared just before opening, so a later log check sees only what this opening wrote.
        driver->clearLog();
        open(Rank::createScene());
        return screen<Rank>();
    }
};

struct RankCase {
    int rank, storedKills, killsInGame;
    const char* title;
    const char* count;
    const char* line;
    const char* icon;  // "" none; else a sprite frame or (file true) an image file
    bool file;
};

// GoogleTest prints a failing parameter through this operator; without it the struct would show as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const RankCase& c) {
    return os << "rank " << c.rank << " with " << c.storedKills << "+" << c.killsInGame << " kills";
}

class RankCases : public RankTest, public ::testing::WithParamInterface<RankCase> {};

TEST_P(RankCases, ShowsTheTitleCountLineAndIconOfTheStoredRank) {
    const RankCase& c = GetParam();
    Rank* rank = openWith(c.rank, c.storedKills, c.killsInGame);
    ASSERT_NE(rank, nullptr);
    EXPECT_EQ(rank->getRankTitleLabel()->getString(), c.title);
    EXPECT_EQ(rank->getCountLabel()->getString(), c.count);
    EXPECT_EQ(rank->getNextMissionLabel()->getString(), c.line);
    engine::Sprite* icon = rank->getRankIcon();
    if (std::string(c.icon).empty()) {
        EXPECT_EQ(icon->getSpriteFrame(), nullptr);
        EXPECT_EQ(icon->getTexture(), nullptr);
        EXPECT_EQ(icon->getContentSize(), engine::Size::ZERO);
    } else if (c.file) {
        EXPECT_EQ(icon->getTexture(), driver->director()->getTextureCache()->addImage(c.icon));
    } else {
        auto* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(c.icon);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(icon->isFrameDisplayed(frame));
    }
    const bool outOfTable = c.rank < 0 || c.rank > 11;
    EXPECT_EQ(driver->hasLog("it should never get to this point"), outOfTable);
    // The frame round the icon shows only round an icon: no empty badge frame for a rank without one.
    ASSERT_NE(rank->getIconBox(), nullptr);
    if (!outOfTable) {
        EXPECT_EQ(rank->getIconBox()->isVisible(), !std::string(c.icon).empty());
    }
}

// The kills needed are the next threshold minus the count: 100 - 37 = 63 for rank 0, 1000 - 450 =
// 550 for rank 2. In the last case 100 + 2147483647 would not fit an int, so the line shows the
// int maximum, 2147483647.
INSTANTIATE_TEST_SUITE_P(
    ByRank, RankCases,
    ::testing::Values(
        RankCase{0, 37, 0, "Cadet", "37", "Next mission: Take out 63 terrorists to become Second Lieutenant!", "",
                 false},
        // The in-memory count, with the kills of a game still in progress.
        RankCase{0, 30, 7, "Cadet", "37", "Next mission: Take out 63 terrorists to become Second Lieutenant!", "",
                 false},
        // A stored rank ahead of the persisted count.
        RankCase{2, 450, 0, "First Lieutenant", "450", "Next mission: Take out 550 terrorists to become a Captain!",
                 "firstlieutenanticon.png", false},
        RankCase{9, 85000, 0, "LT-General", "85000", "Next mission: Take out 15000 terrorists to become General!",
                 "threestars.png", true},
        RankCase{10, 100000, 0, "General", "100000",
                 "Next mission: Take out 50000 terrorists to become The General of the Army(GOA)", "fourstars.png",
                 true},
        RankCase{11, 150000, 0, "GOA", "150000", "You are now the Supreme Ranking Officer", "generalofthearmyicon.png",
                 false},
        RankCase{12, 20, 0, "", "20", "Next Mission", "", false},
        RankCase{-1, 20, 0, "", "20", "Next Mission", "", false},
        // A corrupt count far below zero: no overflow in the kills still needed.
        RankCase{0, -2147483647, 0, "Cadet", "-2147483647",
                 "Next mission: Take out 2147483647 terrorists to become Second Lieutenant!", "", false}));

TEST_F(RankTest, TheLineScrollsLeftOnePointPerFrameAndComesBackFromTheRight) {
    Rank* rank = openWith(0, 37);
    engine::Label* line = rank->getNextMissionLabel();
    // open() ran one frame already.
    EXPECT_FLOAT_EQ(line->getPositionX(), 0.5f * W - 1);
    EXPECT_FLOAT_EQ(line->getPositionY(), 0.6f * line->getContentSize().height);
    // With the frame from opening this makes 1728 points, which is 0.9 of a width of 1920: from
    // 960 to -768. The next frame passes the limit and ends at 2687, so the jump and a one-point
    // move share a frame.
    driver->step(1727);  // x = -0.4w exactly: not below yet
    EXPECT_FLOAT_EQ(line->getPositionX(), -0.4f * W);
    driver->step();
    EXPECT_FLOAT_EQ(line->getPositionX(), 1.4f * W - 1);
    driver->step();
    EXPECT_FLOAT_EQ(line->getPositionX(), 1.4f * W - 2);
}

// The click counts run on through all three visits, hence 1, 2 and 3. Each scene change is checked
// only after a step.
TEST_F(RankTest, BackPopsAndPlayReplacesItWithTheLoadoutScreen) {
    openWith(1, 120);
    releaseBack();
    EXPECT_EQ(played("click_button.aac"), 1);
    driver->step();
    EXPECT_EQ(driver->director()->getRunningScene(), title);

    openWith(1, 120);
    driver->tap(engine::Vec2(0.35f * W - 60, 0.1f * H + 50));  // the back item hangs left of its point
    EXPECT_EQ(played("click_button.aac"), 2);
    driver->step();
    EXPECT_EQ(driver->director()->getRunningScene(), title);

    openWith(1, 120);
    driver->tap(engine::Vec2(0.65f * W + 60, 0.1f * H + 40));  // the play item stands right of its point
    EXPECT_EQ(played("click_button.aac"), 3);
    driver->step();
    EXPECT_TRUE(fading());
    // Long enough for the fade to finish, after which the loadout screen is the current one.
    driver->advance(1.05f);
    EXPECT_NE(screen<Intermediate>(), nullptr);
    EXPECT_EQ(stackSize(), 2u) << "replaced, not pushed";
}

}  // namespace
