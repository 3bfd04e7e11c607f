/*
 * Checks how a career kill count turns into a rank, and how both reach the settings. A test seeds
 * the settings through start(), which rebuilds the Missions singleton so that it loads them, then
 * feeds kills in and compares the stored rank, the log and the rank events the fixture recorded.
 * The count lives in memory until it is saved, while a rank is stored as soon as it changes. The
 * last test checks the band table by itself, without an engine.
 */
#include "Classes/Missions.h"
#include "Classes/RankTable.h"

#include "engine/app/Director.h"
#include "engine/events/Event.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/storage/UserDefault.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

using engine::UserDefault;

namespace {

// Keeps two parallel lists, one entry in each per rank event: the rank the event carried and the
// rank found in the settings at that moment. Equal lists show that storing comes before
// announcing.
class MissionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The count is read when the singleton is created, so an instance left by an earlier test
        // would bring its old count into this one.
        Missions::destroyInstance();
        driver = std::make_unique<engine::TestDriver>();
        listener = engine::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
            Missions::kNewRankEvent, [this](engine::EventCustom* e) {
                // The event carries a pointer to an int, so the value is copied out here and the
                // pointer is not kept.
                events.push_back(*static_cast<int*>(e->getUserData()));
                // The rank is already stored when the listeners run.
                storedDuringEvent.push_back(UserDefault::getInstance()->getIntegerForKey("rank", -1));
            });
    }
    void TearDown() override {
        // The singleton goes first, while the engine it was used with still stands.
        Missions::destroyInstance();
        driver.reset();
    }

    // A process whose settings hold this count and, unless negative, this rank.
    Missions* start(int storedCount, int storedRank) {
        UserDefault::getInstance()->setIntegerForKey("all_games_kill", storedCount);
        // With a negative storedRank the key is not written here, which is how a career without
        // any rank is set up.
        if (storedRank >= 0) UserDefault::getInstance()->setIntegerForKey("rank", storedRank);
        // Must come after the settings are written: the next getInstance() loads the count, and an
        // existing instance would keep its old one.
        Missions::destroyInstance();
        Missions* m = Missions::getInstance();
        // Drops the lines logged during creation, so later log checks see just what the test
        // itself causes.
        driver->clearLog();
        return m;
    }
    // The default of -1 tells a rank that was never stored from a stored rank 0.
    int storedRank() const { return UserDefault::getInstance()->getIntegerForKey("rank", -1); }

    std::unique_ptr<engine::TestDriver> driver;
    engine::EventListenerCustom* listener = nullptr;
    std::vector<int> events;
    std::vector<int> storedDuringEvent;
};

// The creation line is still counted once after the second getInstance(), so that call returned
// the existing object and loaded nothing again.
TEST_F(MissionsTest, CreationLoadsTheStoredCount) {
    UserDefault::getInstance()->setIntegerForKey("all_games_kill", 4321);
    driver->clearLog();
    Missions* m = Missions::getInstance();
    EXPECT_EQ(m->getAllGamesKill(), 4321);
    EXPECT_TRUE(driver->hasLog("creating a missions singleton class"));
    EXPECT_TRUE(driver->hasLog("logging allgameskill : 4321"));
    EXPECT_EQ(Missions::getInstance(), m);
    EXPECT_EQ(driver->countLog("creating a missions singleton class"), 1);
}

// One kill at a band edge. For {99, 0, 1, true} the count starts at 99 with rank 0 stored; the
// kill makes it 100, which belongs to rank 1, so 1 is stored and announced. Where raises is false,
// rankAfter equals rankBefore.
struct EdgeCase {
    int countBefore;  // the kill brings the count to countBefore + 1
    int rankBefore;   // stored rank before the kill
    int rankAfter;    // stored rank after it
    bool raises;      // "new_rank" raised (with rankAfter)
};

// Names the case in test listings (the default prints raw bytes, padding included).
void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << "kill " << c.countBefore + 1 << " at rank " << c.rankBefore;
}

// Adds the parameter to the fixture, so the test body has both start() and GetParam().
class MissionsEdgeTest : public MissionsTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(MissionsEdgeTest, OneKillAtABandEdge) {
    const EdgeCase& c = GetParam();
    Missions* m = start(c.countBefore, c.rankBefore);
    m->checkAllGamesKill(1);
    EXPECT_EQ(m->getAllGamesKill(), c.countBefore + 1);
    EXPECT_EQ(storedRank(), c.rankAfter);
    EXPECT_TRUE(driver->hasLog("missions score : 1"));
    EXPECT_TRUE(driver->hasLog("missions _allGamesKill : " + std::to_string(c.countBefore + 1)));
    const std::string achieved = "Rank " + std::to_string(c.rankAfter) + " achieved";
    if (c.raises) {
        // The braces build a list holding the one value rankAfter, not a list of that length, so
        // this also proves that exactly one event came.
        EXPECT_EQ(events, std::vector<int>{c.rankAfter});
        EXPECT_EQ(storedDuringEvent, std::vector<int>{c.rankAfter});
        EXPECT_EQ(driver->countLog(achieved), 1);
        EXPECT_TRUE(driver->hasLog("rank : " + std::to_string(c.rankAfter)));
    } else {
        EXPECT_TRUE(events.empty());
        EXPECT_FALSE(driver->hasLog("achieved"));
    }
}

// Several edges appear as a pair, the last count below and the first count inside, to catch a band
// that is off by one. The row starting at INT_MAX - 1 ends exactly on INT_MAX, the highest count
// one kill can reach without overflowing an int.
INSTANTIATE_TEST_SUITE_P(Bands, MissionsEdgeTest,
                         ::testing::Values(EdgeCase{98, 0, 0, false},            // 99th kill
                                           EdgeCase{99, 0, 1, true},             // 100th
                                           EdgeCase{498, 1, 1, false},           // 499th
                                           EdgeCase{499, 1, 2, true},            // 500th
                                           EdgeCase{998, 2, 2, false},           // 999th
                                           EdgeCase{999, 2, 3, true},            // 1,000th
                                           EdgeCase{4999, 3, 4, true},           // 5,000th
                                           EdgeCase{9999, 4, 5, true},           // 10,000th
                                           EdgeCase{19999, 5, 6, true},          // 20,000th
                                           EdgeCase{49998, 6, 6, false},         // 49,999th
                                           EdgeCase{49999, 6, 7, true},          // 50,000th
                                           EdgeCase{59999, 7, 8, true},          // 60,000th
                                           EdgeCase{79999, 8, 9, true},          // 80,000th
                                           EdgeCase{99999, 9, 10, true},         // 100,000th
                                           EdgeCase{149998, 10, 10, false},      // 149,999th
                                           EdgeCase{149999, 10, 11, true},       // 150,000th
                                           EdgeCase{-5, 4, 4, false},            // negative counts hold no band
                                           EdgeCase{INT_MAX - 1, 11, 11, false}  // the top of the range
                                           ));

TEST_F(MissionsTest, AFreshCareerRaisesRankOneOnceOnTheHundredthKill) {
    Missions* m = start(0, -1);
    for (int kill = 1; kill <= 99; ++kill) m->checkAllGamesKill(1);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(storedRank(), -1) << "nothing is stored below 100";
    // getRank() reports 0 when no rank is stored, whereas the fixture's storedRank() shows the key
    // is absent.
    EXPECT_EQ(m->getRank(), 0);

    m->checkAllGamesKill(1);
    EXPECT_EQ(events, std::vector<int>{1});
    EXPECT_EQ(driver->countLog("Rank 1 achieved"), 1);

    // These 399 kills take the count from 100 to 499, all inside the band of rank 1, so no second
    // event may come.
    for (int kill = 101; kill <= 499; ++kill) m->checkAllGamesKill(1);
    EXPECT_EQ(events, std::vector<int>{1});
    m->checkAllGamesKill(1);
    // The outer parentheses stop the macro from taking the comma inside the braces as an argument
    // separator.
    EXPECT_EQ(events, (std::vector<int>{1, 2}));
}

TEST_F(MissionsTest, TheTopRankLineIsLoggedOnEveryKillButAnnouncedOnce) {
    Missions* m = start(149999, 10);
    const std::string line = "IF U DEY C DIS OMO GUY U BI BAD O!!!!!";
    m->checkAllGamesKill(1);
    m->checkAllGamesKill(1);
    m->checkAllGamesKill(5);
    EXPECT_EQ(events, std::vector<int>{11});
    // The line goes by calls, not by kills: three calls give three lines, though their arguments
    // add up to 7.
    EXPECT_EQ(driver->countLog(line), 3);
    // The line follows the promotion on the kill that earns it.
    const auto& lines = driver->logLines();
    auto achieved = std::find(lines.begin(), lines.end(), "Rank 11 achieved");
    auto top = std::find(lines.begin(), lines.end(), line);
    ASSERT_NE(achieved, lines.end());
    EXPECT_LT(achieved - lines.begin(), top - lines.begin());
}

// The kill brings the count to 151, in the band of rank 1, so the stored 3 is replaced by 1. Going
// down uses the same event and log line as going up.
TEST_F(MissionsTest, AStoredRankAheadOfTheCountFollowsItDown) {
    Missions* m = start(150, 3);
    m->checkAllGamesKill(1);
    EXPECT_EQ(events, std::vector<int>{1});
    EXPECT_EQ(storedRank(), 1);
    EXPECT_TRUE(driver->hasLog("Rank 1 achieved"));
}

// Counts below 100 have no band, so the stored 5 survives up to 99. The hundredth kill finds rank
// 1 and replaces the 5 with it.
TEST_F(MissionsTest, BelowOneHundredAStoredRankIsLeftAlone) {
    Missions* m = start(20, 5);
    for (int kill = 21; kill <= 99; ++kill) m->checkAllGamesKill(1);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(m->getRank(), 5);
    m->checkAllGamesKill(1);
    EXPECT_EQ(events, std::vector<int>{1});
    EXPECT_EQ(m->getRank(), 1);
}

TEST_F(MissionsTest, KillsReachTheSettingsOnlyAtGameOver) {
    Missions* m = start(10, -1);
    m->checkAllGamesKill(1);
    m->checkAllGamesKill(1);
    EXPECT_EQ(m->getAllGamesKill(), 12);
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("all_games_kill"), 10);
    m->setAllGamesKill(0);  // the argument is ignored
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("all_games_kill"), 12);

    // A kill left unsaved is lost with the process; the count reloads.
    m->checkAllGamesKill(1);
    // Memory held 13 here but the settings still 12, so the rebuilt singleton starts from 12.
    Missions::destroyInstance();
    EXPECT_EQ(Missions::getInstance()->getAllGamesKill(), 12);
}

// The count is 0 here, so setRank() takes the rank as given and does not compare it with the band
// of the count.
TEST_F(MissionsTest, SetRankStoresLogsAndAnnouncesAtOnce) {
    Missions* m = start(0, -1);
    m->setRank(7);
    EXPECT_EQ(events, std::vector<int>{7});
    EXPECT_EQ(storedDuringEvent, std::vector<int>{7});
    EXPECT_EQ(m->getRank(), 7);
    EXPECT_TRUE(driver->hasLog("rank : 7"));
}

TEST(RankTableTest, BandsCoverTheCountsWithoutGapsOrOverlaps) {
    for (int rank = 1; rank <= RankTable::kHighestRank; ++rank) {
        // Rank 0 has an entry too, so rank 1 can be compared with the row before it like the
        // others.
        const RankInfo* prev = RankTable::find(rank - 1);
        const RankInfo* cur = RankTable::find(rank);
        ASSERT_NE(cur, nullptr);
        EXPECT_EQ(cur->minKills, prev->maxKills + 1) << rank;
        EXPECT_EQ(RankTable::rankForKills(cur->minKills), rank);
        EXPECT_EQ(RankTable::rankForKills(cur->maxKills), rank);
        EXPECT_EQ(prev->nextThreshold, cur->minKills) << rank;
    }
    // Counts under the first band give -1 rather than 0, although the table has a row for rank 0.
    EXPECT_EQ(RankTable::rankForKills(99), -1);
    EXPECT_EQ(RankTable::rankForKills(0), -1);
    EXPECT_EQ(RankTable::rankForKills(INT_MIN), -1);
    EXPECT_EQ(RankTable::find(-1), nullptr);
    EXPECT_EQ(RankTable::find(12), nullptr);
}

}  // namespace
