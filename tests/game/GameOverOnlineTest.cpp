// The game-over layer on the online road: a new best is uploaded only while
// the social session is open, and the leaderboard button logs in first and
// waits for the score upload.
#include "Classes/GameOver.h"
#include "Classes/HUD.h"
#include "Classes/LeaderBoard.h"
#include "Classes/Missions.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "services/inventory/InventoryService.h"
#include "tests/game/OnlineTestSupport.h"

#include <algorithm>

namespace {

using online::EventCounter;
using quorl::facebook::Session;

class GameOverOnlineTest : public online::OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        Missions::destroyInstance();
        ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sprite2.plist"));
        server = std::make_unique<online::ScriptedServer>();
        KovaniProfileManager::setBaseUrl(server->baseUrl());
    }
    void TearDown() override {
        services::InventoryService::destroyInstance();
        Missions::destroyInstance();
        OnlineTest::TearDown();
    }

    // A game of `kills` after a best of 12, played to its end.
    void playGame(int kills) {
        engine::UserDefault::getInstance()->setIntegerForKey("highscore", 12);
        driver->director()->runWithScene(ZarketaAssault::createScene());
        driver->step(1);
        Util::gameLayer()->unscheduleUpdate();
        HUD* hud = dynamic_cast<HUD*>(Util::hudLayer());
        ASSERT_NE(hud, nullptr);
        for (int i = 0; i < kills; ++i) hud->didScore();
        while (!hud->isGameOver()) hud->missedTerrorist();
    }
    static GameOver* over() { return dynamic_cast<GameOver*>(Util::layerWithTag(Util::kGameOverLayerTag)); }
    std::vector<std::string> scoreUploads() const {
        std::vector<std::string> out;
        for (const auto& a : server->arrivals())
            if (a.method == "POST" && a.path == "/apps/score/" + online::kGameId) out.push_back(a.body);
        return out;
    }
    int clicks() const {
        const auto effects = driver->playedEffects();
        return static_cast<int>(std::count(effects.begin(), effects.end(), "click_button.aac"));
    }
    void pressLeaderboard() {
        engine::Menu* menu = over()->getFrontMenu();
        engine::Node* button = menu->getChildren().front();  // the first item of the menu
        const engine::Size size = button->getContentSize();
        driver->tap(button->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
    }

    std::unique_ptr<online::ScriptedServer> server;
};

TEST_F(GameOverOnlineTest, NewBestIsUploadedWhileLoggedIn) {
    network->settings().storedLogin = true;
    Session* session = startSession();
    FBManager::getInstance()->init();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(session->isOpened());

    playGame(13);
    EXPECT_TRUE(over()->isShown());
    ASSERT_TRUE(settle());
    EXPECT_EQ(scoreUploads(), std::vector<std::string>{"score=13"});
}

TEST_F(GameOverOnlineTest, ScoresAreNotUploadedWhenLoggedOutOrNotBeaten) {
    startSession();
    playGame(13);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(scoreUploads().empty());
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("highscore", 0), 13);
    EXPECT_FALSE(KovaniProfileManager::hasInstance());
}

TEST_F(GameOverOnlineTest, EqualScoreWhileLoggedInIsNotUploaded) {
    network->settings().storedLogin = true;
    startSession();
    FBManager::getInstance()->init();
    ASSERT_TRUE(settle());
    playGame(12);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(scoreUploads().empty());
}

TEST_F(GameOverOnlineTest, LeaderboardWhileLoggedOutLogsInAndWaitsForTheUpload) {
    UserProfile::getInstance()->setID("known-1");
    Session* session = startSession();
    playGame(3);
    EventCounter uploaded("SCORES_UPLOADED_EVENT");
    driver->audio()->clear();
    engine::RefPtr<GameOver> layer(over());
    pressLeaderboard();
    EXPECT_EQ(clicks(), 1);
    EXPECT_TRUE(FBManager::isInitialLogin());
    EXPECT_TRUE(layer->isWaitingForScores());

    // Login, details, profile update, login again, the best score re-sent.
    ASSERT_TRUE(waitFor([&] { return uploaded.count > 0; }));
    EXPECT_TRUE(session->isOpened());
    EXPECT_EQ(uploaded.count, 1);
    EXPECT_FALSE(layer->isWaitingForScores());  // the listener removed itself
    EXPECT_EQ(clicks(), 2);                       // and pressed the button once more
    EXPECT_EQ(scoreUploads(), std::vector<std::string>{"score=12"});
    // The leaderboard comes in through a one-second fade.
    driver->advance(1.2f);
    ASSERT_NE(driver->runningScene(), nullptr);
    ASSERT_FALSE(driver->runningScene()->getChildren().empty());
    EXPECT_NE(dynamic_cast<LeaderBoard*>(driver->runningScene()->getChildren().front()), nullptr);
    ASSERT_TRUE(settle());
}

TEST_F(GameOverOnlineTest, LeaderboardWaitEndsWithTheLayer) {
    startSession();
    playGame(3);
    pressLeaderboard();
    ASSERT_TRUE(over()->isWaitingForScores());
    pressLeaderboard();  // a second press waits on the same listener
    over()->replay();
    driver->step(2);
    ASSERT_NE(over(), nullptr);
    EXPECT_FALSE(over()->isWaitingForScores());  // the new game's layer waits for nothing
    driver->audio()->clear();
    // The old layer is gone with its scene: the event reaches nothing of it.
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("SCORES_UPLOADED_EVENT");
    EXPECT_EQ(clicks(), 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(clicks(), 0);  // nor does the upload that follows the login
}

}  // namespace
