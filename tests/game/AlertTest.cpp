/*
 * Checks the in-game notice for a new rank: the badge in the corner, the sliding panel with its
 * message, the particles and the sound. A test boots a driver, puts an Alert into a scene and then
 * raises a rank through Missions or sends the rank event itself. The alert answers that event, and
 * the global rank_event keeps the last rank for alerts created later in the same process. Results
 * are read from the alert's nodes, the captured log and the list of played effects.
 */
#include "Classes/Alert.h"
#include "Classes/Missions.h"
#include "Classes/RankTable.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"

#include "engine/app/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/Texture2D.h"
#include "engine/storage/UserDefault.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
    // The size is compared first, because the unsigned subtraction would wrap around if the tail
    // were longer than the text.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Owns the driver and rebuilds it on request, so a test can start over with other options such as
// no assets.
class AlertTest : public ::testing::Test {
protected:
    void SetUp() override { boot({}); }
    void TearDown() override {
        // Missions is dropped while the driver still exists, in the same order as in boot().
        Missions::destroyInstance();
        driver.reset();
    }
    void boot(const engine::TestDriver::Options& options) {
        Missions::destroyInstance();
        // The old driver is destroyed before the new one is made. Assigning directly would build
        // the second while the first was still alive.
        driver.reset();
        driver = std::make_unique<engine::TestDriver>(options);
        if (options.useGeneratedAssets) {
            ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sprite2.plist"));
        }
    }
    // A game scene (tag 2) holding just the alert (z 1, tag 5), made the
    // running scene at the next frame.
    Alert* startGame() {
        engine::Scene* scene = engine::Scene::create();
        scene->setTag(Util::kGameSceneTag);
        Alert* alert = Alert::create();
        scene->addChild(alert, 1, Util::kAlertLayerTag);
        // Only the first scene is started with runWithScene(). Later calls replace the running
        // one, which is how the tests begin another game.
        if (driver->director()->getRunningScene())
            driver->director()->replaceScene(scene);
        else
            driver->director()->runWithScene(scene);
        driver->step();
        return alert;
    }
    // A career count of `count`, stored rank `rank`, and one kill.
    void killAt(int count, int rank) {
        engine::UserDefault::getInstance()->setIntegerForKey("all_games_kill", count);
        engine::UserDefault::getInstance()->setIntegerForKey("rank", rank);
        // The instance is dropped after the numbers are stored, so the next one starts from them.
        // With count 99, the single kill reported then makes 100.
        Missions::destroyInstance();
        Missions::getInstance()->checkAllGamesKill(1);
    }
    bool showsFrame(engine::Sprite* sprite, const std::string& name) const {
        engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        // A name missing from the cache counts as not shown, so the sprite is never compared with
        // null.
        return frame && sprite->isFrameDisplayed(frame);
    }
    // Counts every rank-up sound the driver has recorded so far, so tests with an earlier
    // promotion compare against a count taken beforehand.
    int rankUpSounds() const {
        int n = 0;
        for (const auto& name : driver->playedEffects()) n += name == "rankup.aac";
        return n;
    }

    std::unique_ptr<engine::TestDriver> driver;
};

// Must see a process where no rank has been announced yet, so it checks in
// a child that starts the test program afresh.
TEST_F(AlertTest, AFreshProcessShowsNoBadgeWhateverTheStoredRank) {
    // In this style the child runs the test program again from the start and does not copy the
    // current process, where an earlier test may already have changed rank_event.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            engine::UserDefault::getInstance()->setIntegerForKey("rank", 5);
            driver->clearLog();
            Alert* alert = startGame();
            int failures = 0;
            auto check = [&failures](bool ok, const char* what) {
                // Ordinary test failures in the child would not reach the parent. Each failed
                // check is therefore printed to stderr and turned into a nonzero exit code.
                if (!ok) {
                    std::fprintf(stderr, "failed: %s\n", what);
                    ++failures;
                }
            };
            check(rank_event == 0, "rank_event starts at 0");
            check(driver->countLog("It should Never Show this...") == 1, "the line is logged once");
            check(alert->getRankBadge()->getSpriteFrame() == nullptr, "no badge");
            check(!driver->hasLog("ALERT :Showing Rank...."), "no panel");
            check(alert->getMessageLabel()->getString() == "New Rank Achieved", "initial message");
            std::exit(failures == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Follows one announcement in time: about a second to rise, five seconds at rest, then the
// particles stop and the panel sinks again.
TEST_F(AlertTest, TheFirstPromotionShowsBadgeAndPanelForFiveSeconds) {
    Alert* alert = startGame();
    engine::Sprite* panel = alert->getPanel();
    ASSERT_NE(panel, nullptr);
    const float w = Util::screenSize().width;
    const float ph = panel->getContentSize().height;
    // The panel is centred on its position, so at minus one full height its top edge lies half a
    // height below the screen.
    EXPECT_FLOAT_EQ(panel->getPositionY(), -ph) << "starts a full height below the edge";
    EXPECT_FALSE(alert->getParticles()->isActive()) << "particles stopped at once";
    driver->clearLog();

    killAt(99, 0);  // the 100th career kill
    EXPECT_EQ(rank_event, 1);
    EXPECT_TRUE(showsFrame(alert->getRankBadge(), "secondlieutenanticon.png"));
    EXPECT_EQ(alert->getMessageLabel()->getString(), "You are now 2nd LIEUTENANT");
    EXPECT_EQ(driver->countLog("ALERT :Showing Rank...."), 1);
    EXPECT_EQ(rankUpSounds(), 1);
    EXPECT_TRUE(alert->getParticles()->isActive());

    driver->advance(1.1f);
    // Half a height up, the centred panel has its lower side exactly on the edge of the screen.
    EXPECT_NEAR(panel->getPositionY(), ph / 2, 0.01) << "rests on the bottom edge";
    EXPECT_NEAR(panel->getPositionX(), w / 2, 0.01);
    driver->advance(4.8f);  // 5.9 s
    // The particles still run at 5.9 s and have stopped by 6.2 s, which fixes the end of the rest
    // to about six seconds after the kill.
    EXPECT_TRUE(alert->getParticles()->isActive());
    EXPECT_NEAR(panel->getPositionY(), ph / 2, 0.01);
    driver->advance(0.3f);  // 6.2 s
    EXPECT_FALSE(alert->getParticles()->isActive());
    driver->advance(1.0f);  // 7.2 s
    // It ends higher than it started, with its top edge exactly at 0, which is still just out of
    // view.
    EXPECT_NEAR(panel->getPositionY(), -ph / 2, 0.01) << "sinks half a height below the edge";
    EXPECT_EQ(panel->getNumberOfRunningActions(), 0u);
}

TEST_F(AlertTest, TheBadgeParticlesAndPanelAreLaidOutAndStackedAsBuilt) {
    Alert* alert = startGame();
    const float w = Util::screenSize().width;

    engine::Sprite* badge = alert->getRankBadge();
    EXPECT_EQ(badge->getParent(), alert);
    // With the anchor in its own lower right corner, the badge stays 10 units from both edges
    // whatever its size or scale.
    EXPECT_FLOAT_EQ(badge->getPositionX(), w - 10);
    EXPECT_FLOAT_EQ(badge->getPositionY(), 10);
    EXPECT_FLOAT_EQ(badge->getScale(), 0.75f);
    EXPECT_EQ(badge->getAnchorPoint(), engine::Vec2(1, 0)) << "hangs from the bottom-right corner";
    EXPECT_EQ(badge->getLocalZOrder(), 1);

    engine::ParticleSystem* particles = alert->getParticles();
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(particles->getParent(), alert);
    EXPECT_FLOAT_EQ(particles->getPositionX(), 0.5f * w);
    EXPECT_FLOAT_EQ(particles->getPositionY(), 0);
    EXPECT_TRUE(particles->isVisible());
    // The particles lie below the badge and the panel, which both have z-order 1, so they cannot
    // cover the message.
    EXPECT_EQ(particles->getLocalZOrder(), 0);

    engine::Sprite* panel = alert->getPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getParent(), alert);
    EXPECT_TRUE(showsFrame(panel, "innertransparentbg2.png"));
    EXPECT_FLOAT_EQ(panel->getPositionX(), 0.5f * w);
    EXPECT_EQ(panel->getLocalZOrder(), 1);

    engine::Label* label = alert->getMessageLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getParent(), panel);
    // Only the file name is compared. If the path has no slash, rfind() gives npos, and adding 1
    // wraps to 0, so the whole text is used.
    EXPECT_EQ(label->getBMFontFilePath().substr(label->getBMFontFilePath().rfind('/') + 1), "RegularFont.fnt");
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::LEFT);
    EXPECT_FLOAT_EQ(label->getMaxLineWidth(), 0);
    EXPECT_FLOAT_EQ(label->getScale(), 1.5f);
    // The label is a child of the panel, so its position is measured inside the panel and it moves
    // along when the panel slides.
    EXPECT_FLOAT_EQ(label->getPositionX(), 0.5f * panel->getContentSize().width);
    EXPECT_FLOAT_EQ(label->getPositionY(), 0.5f * panel->getContentSize().height);
    EXPECT_EQ(label->getLocalZOrder(), 1);
}

TEST_F(AlertTest, ARankEventOutsideTheTableChangesNothingButStillRunsThePanel) {
    Alert* alert = startGame();
    Missions::getInstance()->setRank(4);  // a badge and message to keep
    driver->clearLog();
    const int soundsBefore = rankUpSounds();
    // The table runs from 1 to 11, so 0 and 12 lie just outside its two ends, and -3 checks
    // negative numbers.
    for (int bogus : {0, 12, -3}) {
        SCOPED_TRACE(bogus);
        // The event carries a pointer to the local number. The checks can follow at once, because
        // the listener has run by the time the call returns.
        driver->director()->getEventDispatcher()->dispatchCustomEvent(Missions::kNewRankEvent, &bogus);
        // The value is stored even when it is out of range, and being a global it stays set after
        // this test.
        EXPECT_EQ(rank_event, bogus);
        EXPECT_TRUE(showsFrame(alert->getRankBadge(), "majoricon.png"));
        EXPECT_EQ(alert->getMessageLabel()->getString(), "You are now a MAJOR");
    }
    EXPECT_EQ(driver->countLog("It should Never Show this..."), 3);
    EXPECT_EQ(driver->countLog("ALERT :Showing Rank...."), 3);
    // The sound is tied to the panel and not to a valid rank, so each of the three events plays it
    // once.
    EXPECT_EQ(rankUpSounds(), soundsBefore + 3);
}

TEST_F(AlertTest, ALaterGameStartsWithTheLastBadgeButNoPanel) {
    startGame();
    killAt(99, 0);
    driver->clearLog();
    const int soundsBefore = rankUpSounds();

    // The new alert has received no event. It takes its badge and message from the rank the first
    // game left in rank_event, and must not announce it again.
    Alert* next = startGame();
    EXPECT_TRUE(showsFrame(next->getRankBadge(), "secondlieutenanticon.png"));
    EXPECT_EQ(next->getMessageLabel()->getString(), "You are now 2nd LIEUTENANT");
    EXPECT_FALSE(driver->hasLog("ALERT :Showing Rank...."));
    EXPECT_FALSE(driver->hasLog("It should Never Show this..."));
    EXPECT_EQ(rankUpSounds(), soundsBefore);
    EXPECT_FLOAT_EQ(next->getPanel()->getPositionY(), -next->getPanel()->getContentSize().height);
    EXPECT_EQ(next->getPanel()->getNumberOfRunningActions(), 0u);
}

TEST_F(AlertTest, OnlyTheCurrentGamesAlertAnswersAPromotion) {
    engine::EventDispatcher* dispatcher = driver->director()->getEventDispatcher();
    // Listeners are counted before and after, since the engine may have some of its own and only
    // the difference belongs to the alert.
    const std::size_t baseline = dispatcher->getListenerCount();
    startGame();
    const std::size_t withOneAlert = dispatcher->getListenerCount();
    EXPECT_GT(withOneAlert, baseline);

    Alert* current = startGame();  // the first game's scene leaves the stack and goes
    driver->step();
    EXPECT_EQ(dispatcher->getListenerCount(), withOneAlert) << "the old alert's listener is gone";

    driver->clearLog();
    // One kill on top of 499 makes 500 and raises rank 1 to 2. An old alert still listening would
    // double the log line and the sound.
    killAt(499, 1);
    EXPECT_EQ(driver->countLog("ALERT :Showing Rank...."), 1);
    EXPECT_EQ(rankUpSounds(), 1);
    EXPECT_TRUE(showsFrame(current->getRankBadge(), "firstlieutenanticon.png"));
}

// One row for each rank. imageFile tells whether the icon comes from an image file of its own or
// from a frame in the sprite sheet.
struct IconCase {
    int rank;
    const char* icon;
    bool imageFile;
    const char* message;
};

// Names the case in test listings (the default prints raw bytes, padding included).
void PrintTo(const IconCase& c, std::ostream* os) { *os << "rank " << c.rank << " " << c.icon; }

class AlertIconTest : public AlertTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(AlertIconTest, EachRankShowsItsIconFromItsSource) {
    const IconCase& c = GetParam();
    Alert* alert = startGame();
    Missions::getInstance()->setRank(c.rank);
    engine::Sprite* badge = alert->getRankBadge();
    ASSERT_NE(badge->getTexture(), nullptr);
    // An image file is recognised by the end of its texture path, as folders may stand before the
    // name. The lookup in the cache makes sure that no sheet frame of that name exists.
    if (c.imageFile) {
        EXPECT_TRUE(endsWith(badge->getTexture()->getPath(), c.icon)) << badge->getTexture()->getPath();
        EXPECT_EQ(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(c.icon), nullptr)
            << "not a sheet frame";
    } else {
        EXPECT_TRUE(showsFrame(badge, c.icon));
    }
    EXPECT_EQ(alert->getMessageLabel()->getString(), c.message);
    EXPECT_FALSE(driver->hasLog("Error loading"));
}

// Covers all ranks of the table, 1 to 11. Ranks 8 to 10 take their stars from separate image
// files, the others from the sheet.
INSTANTIATE_TEST_SUITE_P(
    Ranks, AlertIconTest,
    ::testing::Values(IconCase{1, "secondlieutenanticon.png", false, "You are now 2nd LIEUTENANT"},
                      IconCase{2, "firstlieutenanticon.png", false, "You are now 1st LIEUTENANT"},
                      IconCase{3, "captainicon.png", false, "You are now a CAPTAIN"},
                      IconCase{4, "majoricon.png", false, "You are now a MAJOR"},
                      IconCase{5, "lieutenantcolonelicon.png", false, "You are now a LT-COLONEL"},
                      IconCase{6, "colonelicon.png", false, "You are now a COLONEL"},
                      IconCase{7, "brigadiergeneralicon.png", false, "You are now a BGD-GENERAL"},
                      IconCase{8, "twostars.png", true, "You are now a MAJ-GENERAL"},
                      IconCase{9, "threestars.png", true, "You are now a LT-GENERAL"},
                      IconCase{10, "fourstars.png", true, "You are now a GENERAL"},
                      IconCase{11, "generalofthearmyicon.png", false, "You are the SUPREME COMMANDER"}));

TEST_F(AlertTest, AnIconThatCannotBeSetIsLoggedAndTheMessageStillChanges) {
    startGame();
    Alert* alert = dynamic_cast<Alert*>(driver->runningScene()->getChildByTag(Util::kAlertLayerTag));
    ASSERT_NE(alert, nullptr);
    // The frame is removed after the alert has been built, so the failure happens during the
    // promotion itself.
    engine::SpriteFrameCache::getInstance()->removeSpriteFrameByName("captainicon.png");
    driver->clearLog();
    Missions::getInstance()->setRank(3);
    EXPECT_TRUE(driver->hasLog("Error loading captain icon from sprite sheet: "));
    EXPECT_TRUE(driver->hasLog("captainicon.png"));
    EXPECT_EQ(alert->getMessageLabel()->getString(), "You are now a CAPTAIN");
    EXPECT_EQ(driver->countLog("ALERT :Showing Rank...."), 1);
}

TEST_F(AlertTest, WithoutAnyAssetsTheAlertStillBuildsAndAnnounces) {
    engine::TestDriver::Options bare;
    bare.useGeneratedAssets = false;
    // This replaces the driver made in SetUp(), so from here on neither the sheet nor the image
    // files are there.
    boot(bare);
    startGame();
    driver->clearLog();
    Missions::getInstance()->setRank(8);
    EXPECT_TRUE(driver->hasLog("Error loading major general from sprite sheet: "));
    EXPECT_EQ(driver->countLog("ALERT :Showing Rank...."), 1);
    EXPECT_EQ(rankUpSounds(), 1);
    // Eight seconds reach past the end of the whole panel sequence at about 7.2 s, so its later
    // steps also run without assets.
    driver->advance(8.0f);
}

TEST_F(AlertTest, TheGameSceneCarriesItsAlertAboveEveryOtherLayer) {
    engine::Scene* scene = ZarketaAssault::createScene();
    ASSERT_NE(scene, nullptr);
    auto* alert = dynamic_cast<Alert*>(scene->getChildByTag(Util::kAlertLayerTag));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getLocalZOrder(), 1);
    // Being last in the list of children, the alert is drawn after its siblings and so appears on
    // top of them.
    EXPECT_EQ(scene->getChildren().back(), alert);
}

}  // namespace
