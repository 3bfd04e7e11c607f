// The title screen: the sound toggle on a fresh install, the drop-down panel
// and the credits page, the drifting panorama, the Back key, the screens it
// pushes, the leaderboard button logged in and out, the profile client's start after the screen has
// appeared, and the way back from a game through Title::mainMenu.
#include "tests/game/TitleTestSupport.h"

#include "Classes/HowToPlay.h"
#include "Classes/Intermediate.h"
#include "Classes/KovaniScene.h"
#include "Classes/Points.h"
#include "Classes/Rank.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"
#include "engine/base/RefPtr.h"
#include "engine/storage/UserDefault.h"

#include <functional>
#include <type_traits>

namespace {

using engine::KeyCode;
using online::EventCounter;
using quorl::facebook::Session;

using TitleTest = TitleTestBase;

constexpr float kW = 1920, kH = 1080;

// A missing setting reads as on both when the title is built and when the
// button is pressed, so the first press of a fresh install turns the sound off.
TEST_F(TitleTest, SoundOnAFreshInstallGoesOffAtTheFirstTapAndOnAgainAtTheSecond) {
    auto* settings = engine::UserDefault::getInstance();
    // A stored value reads the same whatever the default.
    auto stored = [settings] { return settings->getBoolForKey("sound", true) == settings->getBoolForKey("sound", false); };
    ASSERT_FALSE(stored());
    auto* audio = engine::AudioEngine::getInstance();
    audio->setEffectsVolume(0);  // as launch leaves a first run
    audio->setBackgroundMusicVolume(0);

    runTitle();
    ASSERT_NE(snd, nullptr);
    ASSERT_NE(pressedsound, nullptr);
    EXPECT_EQ(driver->audio()->currentMusic(), "game_scene.aac");
    EXPECT_TRUE(driver->audio()->musicPlaying());

    struct Step {
        const char* when;
        bool on;
        float effects, music;
    };
    const Step steps[] = {{"built", true, 0.7f, 0.3f}, {"first tap", false, 0, 0}, {"second tap", true, 0.7f, 0.3f},
                          {"third tap", false, 0, 0}};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(s.when);
        if (i > 0) {
            driver->tap(centreOf(snd));
            EXPECT_EQ(clicks(), static_cast<int>(i));
            ASSERT_TRUE(stored());
            EXPECT_EQ(settings->getBoolForKey("sound", !s.on), s.on);
        } else {
            EXPECT_FALSE(stored()) << "building the title stores nothing";
        }
        const char* frame = s.on ? "soundbtn_startpage.png" : "nosound_startpage.png";
        EXPECT_TRUE(shows(snd, frame));
        EXPECT_TRUE(shows(pressedsound, frame));
        EXPECT_EQ(pressedsound->getColor(), engine::Color3B(128, 128, 128));
        EXPECT_FLOAT_EQ(audio->getEffectsVolume(), s.effects);
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), s.music);
        EXPECT_FLOAT_EQ(driver->audio()->effectsVolume(), s.effects);
        EXPECT_FLOAT_EQ(driver->audio()->musicVolume(), s.music);
    }
}

TEST_F(TitleTest, StoredSoundOffIsShownAndSilentWhenBuilt) {
    engine::UserDefault::getInstance()->setBoolForKey("sound", false);
    runTitle();
    EXPECT_TRUE(shows(snd, "nosound_startpage.png"));
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance()->getEffectsVolume(), 0);
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance()->getBackgroundMusicVolume(), 0);
}

// A run the host muted (the desktop's --mute) shows the sound as off, stored
// on or not, and a tap still stores the player's choice, as a setting for
// later runs, without the button claiming sound for this one.
TEST_F(TitleTest, AMutedRunShowsTheSoundOffAndStoresNothingOfIt) {
    auto* settings = engine::UserDefault::getInstance();
    settings->setBoolForKey("sound", true);
    engine::AudioEngine::getInstance()->setMutedForRun(true);
    Title* title = runTitle();
    EXPECT_TRUE(shows(snd, "nosound_startpage.png"));
    EXPECT_TRUE(shows(pressedsound, "nosound_startpage.png"));
    EXPECT_TRUE(settings->getBoolForKey("sound", false)) << "the stored setting is left as it was";
    title->soundSettings(nullptr);
    EXPECT_FALSE(settings->getBoolForKey("sound", true));
    EXPECT_TRUE(shows(snd, "nosound_startpage.png"));
    title->soundSettings(nullptr);
    EXPECT_TRUE(settings->getBoolForKey("sound", false));
    EXPECT_TRUE(shows(snd, "nosound_startpage.png"));
    engine::AudioEngine::getInstance()->setMutedForRun(false);
}

TEST_F(TitleTest, PanelDropsAndRisesAndTheCreditsReopenFromTheBottom) {
    Title* title = runTitle();
    ASSERT_NE(title->getDropDown(), nullptr);
    engine::Sprite* panel = title->getDropDown();
    const float ph = panel->getContentSize().height;
    EXPECT_FLOAT_EQ(panel->getPositionY(), kH + 0.3f * ph);
    EXPECT_EQ(panel->getParent(), title);
    EXPECT_EQ(panel->getLocalZOrder(), Title::kDropDownZOrder);
    // Only the chevron peeks out: the panel's other buttons are above the window.
    EXPECT_LT(centreOf(title->getChevronDown()).y, kH);
    EXPECT_GT(centreOf(title->getCreditsButton()).y, kH);

    driver->tap(centreOf(title->getChevronDown()));
    driver->advance(0.6f);
    EXPECT_FLOAT_EQ(panel->getPositionY(), kH - 0.3f * ph);
    EXPECT_TRUE(title->getChevronUp()->isVisible());
    EXPECT_TRUE(title->getChevronUp()->isTouchEnabled());
    EXPECT_FALSE(title->getChevronDown()->isVisible());
    EXPECT_FALSE(title->getChevronDown()->isTouchEnabled());

    engine::Label* text = title->getCreditsText();
    ASSERT_NE(text, nullptr);
    const int before = clicks();
    driver->tap(centreOf(title->getCreditsButton()));
    EXPECT_EQ(clicks(), before + 1);
    EXPECT_TRUE(flat);
    EXPECT_TRUE(title->getCreditsBackground()->isVisible());
    EXPECT_TRUE(title->getCreditsBackButton()->isVisible());
    EXPECT_FLOAT_EQ(text->getPositionY(), 0);
    driver->step(30);
    EXPECT_FLOAT_EQ(text->getPositionY(), 60);  // two points a frame

    driver->tap(centreOf(title->getCreditsBackButton()));
    EXPECT_FALSE(flat);
    EXPECT_FALSE(title->getCreditsBackground()->isVisible());
    EXPECT_FALSE(title->getCreditsBackButton()->isVisible());
    driver->step(10);
    EXPECT_FLOAT_EQ(text->getPositionY(), 60);  // still while closed

    driver->tap(centreOf(title->getCreditsButton()));
    EXPECT_TRUE(flat);
    EXPECT_FLOAT_EQ(text->getPositionY(), 0) << "reopened from the bottom";
    driver->step(1);
    EXPECT_FLOAT_EQ(text->getPositionY(), 2);

    // Past 2.8 h the text starts again from the bottom, on the same frame.
    text->setPositionY(2.8f * kH - 1);
    driver->step(1);
    EXPECT_FLOAT_EQ(text->getPositionY(), 0);

    // A second tap on the credits button while the page is open only clicks.
    text->setPositionY(100);
    driver->tap(centreOf(title->getCreditsButton()));
    EXPECT_FLOAT_EQ(text->getPositionY(), 100);
    title->exitCredits(nullptr, Title::TouchType::ENDED);

    driver->tap(centreOf(title->getChevronUp()));
    driver->advance(0.6f);
    EXPECT_FLOAT_EQ(panel->getPositionY(), kH + 0.3f * ph);
    EXPECT_TRUE(title->getChevronDown()->isVisible());
    EXPECT_FALSE(title->getChevronUp()->isVisible());
    EXPECT_FALSE(title->getChevronUp()->isTouchEnabled());
}

TEST_F(TitleTest, PanelButtonsActOnTheReleaseOnly) {
    Title* title = runTitle();
    for (auto type : {Title::TouchType::BEGAN, Title::TouchType::MOVED, Title::TouchType::CANCELED}) {
        title->showDropDown(nullptr, type);
        title->showCreditsPage(nullptr, type);
        title->GoToRankScreen(nullptr, type);
    }
    driver->step(40);
    EXPECT_FALSE(flat);
    EXPECT_TRUE(title->getChevronDown()->isVisible());
    EXPECT_EQ(clicks(), 0);
}

TEST_F(TitleTest, MidGroundCopiesWrapAfterAWidthAndAFrameStillAWidthApart) {
    runTitle();
    ASSERT_NE(midG, nullptr);
    ASSERT_NE(midG_clone, nullptr);
    // Frames the panorama has moved so far (the first frame may have ticked).
    const int moved = static_cast<int>(midG->getPositionX() - 0.5f * kW);
    EXPECT_FLOAT_EQ(midG_clone->getPositionX(), -0.5f * kW + static_cast<float>(moved));
    EXPECT_FLOAT_EQ(bG->getPositionX() - bG_clone->getPositionX(), kW);

    driver->step(static_cast<int>(kW) + 1 - moved);
    EXPECT_FLOAT_EQ(midG->getPositionX(), -0.5f * kW + 1);
    EXPECT_FLOAT_EQ(midG_clone->getPositionX(), 0.5f * kW + 1);
    // The hills drift a quarter point a frame; the sky, far hills and foreground stay.
    EXPECT_FLOAT_EQ(bG->getPositionX(), 0.5f * kW + 0.25f * (kW + 1));
    EXPECT_FLOAT_EQ(bG->getPositionX() - bG_clone->getPositionX(), kW);
    EXPECT_FLOAT_EQ(sky->getPositionX(), 0.5f * kW);
    EXPECT_FLOAT_EQ(bG2->getPositionX(), 0.5f * kW);
    EXPECT_FLOAT_EQ(foreG->getPositionX(), 0.5f * kW);
}

TEST_F(TitleTest, BackClosesAnOpenCreditsPageAndOtherwiseEndsTheProgram) {
    for (KeyCode key : {KeyCode::KEY_BACK, KeyCode::KEY_BACKSPACE}) {
        SCOPED_TRACE(static_cast<int>(key));
        Title* title = runTitle();
        title->showCreditsPage(nullptr, Title::TouchType::ENDED);
        ASSERT_TRUE(flat);
        driver->clearLog();
        driver->releaseKey(key);
        EXPECT_TRUE(driver->hasLog("Key press detected: " + std::to_string(static_cast<int>(key))));
        EXPECT_FALSE(flat);
        EXPECT_FALSE(title->getCreditsBackground()->isVisible());
        EXPECT_FALSE(title->getCreditsBackButton()->isVisible());
        driver->step(2);
        EXPECT_FALSE(driver->director()->hasEnded()) << "the program goes on";
        EXPECT_EQ(driver->runningScene()->getChildren().front(), title);

        driver->releaseKey(key);
        driver->step(1);
        EXPECT_TRUE(driver->director()->hasEnded());
        EXPECT_EQ(driver->director()->getSceneStackSize(), 0u);
    }
}

TEST_F(TitleTest, LeaderboardWhileLoggedOutLogsInAndWaitsForTheUploadedScores) {
    startReferenceService();
    engine::UserDefault::getInstance()->setIntegerForKey("highscore", 77);
    KovaniProfileManager::getInstance();  // signed in before, as the title's time-out would
    ASSERT_TRUE(settle());
    Session* session = startSession();
    ASSERT_FALSE(session->isOpened());

    Title* title = runTitle();
    engine::EventDispatcher* dispatcher = driver->director()->getEventDispatcher();
    const std::size_t listeners = dispatcher->getListenerCount();
    EventCounter uploaded("SCORES_UPLOADED_EVENT");
    driver->tap({0.95f * kW, 0.5f * kH});
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(callsOfKind("open"), 1);
    EXPECT_TRUE(FBManager::isInitialLogin());
    EXPECT_EQ(title->getLeaderboardWaitCount(), 1u);

    // The login opens the session; the client fetches the details, updates the
    // profile, logs in again and uploads the best score, which ends the wait.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(session->isOpened());
    EXPECT_EQ(uploaded.count, 1);
    EXPECT_EQ(title->getLeaderboardWaitCount(), 0u);
    EXPECT_EQ(clicks(), 2) << "the button's handler ran again";
    EXPECT_EQ(callsOfKind("open"), 1) << "the open session needs no second login";
    EXPECT_EQ(driver->director()->getSceneStackSize(), 2u) << "the leaderboard is pushed over the title";
    driver->advance(1.1f);
    driver->director()->popScene();  // as its back button does
    driver->step(2);
    EXPECT_EQ(driver->director()->getSceneStackSize(), 1u);
    EXPECT_EQ(dispatcher->getListenerCount(), listeners + 1);  // the counter's only

    // Later uploads find no wait of this title.
    dispatcher->dispatchCustomEvent("SCORES_UPLOADED_EVENT");
    EXPECT_EQ(clicks(), 2);

    // Logged in now: a tap neither logs in again nor waits, it opens the leaderboard.
    driver->tap({0.95f * kW, 0.5f * kH});
    EXPECT_EQ(clicks(), 3);
    EXPECT_EQ(callsOfKind("open"), 1);
    EXPECT_EQ(title->getLeaderboardWaitCount(), 0u);
    driver->step(1);
    EXPECT_EQ(driver->director()->getSceneStackSize(), 2u);
}

// As on the game-over layer, one wait at a time: a further tap while logged
// out starts the login again but adds no second wait.
TEST_F(TitleTest, LoggedOutTapsShareOneWaitAndItGoesWithTheTitle) {
    network->settings().acceptLogin = false;
    startSession();
    engine::EventDispatcher* dispatcher = driver->director()->getEventDispatcher();
    const std::size_t before = dispatcher->getListenerCount();
    Title* title = runTitle();
    const std::size_t listeners = dispatcher->getListenerCount();
    for (int tap = 1; tap <= 3; ++tap) {
        title->goToLeaderBoard(nullptr);
        ASSERT_TRUE(settle());  // refused: the session stays closed
    }
    EXPECT_EQ(callsOfKind("open"), 3);
    EXPECT_EQ(title->getLeaderboardWaitCount(), 1u);
    EXPECT_EQ(dispatcher->getListenerCount(), listeners + 1);

    // The title goes with its scene; so do its waits.
    driver->director()->replaceScene(engine::Scene::create());
    driver->step(2);
    EXPECT_EQ(dispatcher->getListenerCount(), before);
    const int clicked = clicks();
    dispatcher->dispatchCustomEvent("SCORES_UPLOADED_EVENT");
    EXPECT_EQ(clicks(), clicked);
}

// Two taps before the login completes: the one login opens one leaderboard.
TEST_F(TitleTest, TwoTapsWhileLoggedOutOpenTheLeaderboardOnce) {
    startReferenceService();
    engine::UserDefault::getInstance()->setIntegerForKey("highscore", 77);
    KovaniProfileManager::getInstance();
    ASSERT_TRUE(settle());
    Session* session = startSession();
    Title* title = runTitle();
    driver->tap({0.95f * kW, 0.5f * kH});
    driver->tap({0.95f * kW, 0.5f * kH});
    EXPECT_EQ(title->getLeaderboardWaitCount(), 1u);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(session->isOpened());
    EXPECT_EQ(title->getLeaderboardWaitCount(), 0u);
    driver->advance(1.1f);
    EXPECT_EQ(driver->director()->getSceneStackSize(), 2u) << "one leaderboard over the title";
}

// Each control clicks and pushes its screen through a 1 s fade; the title
// stays below and comes back when the screen pops itself.
TEST_F(TitleTest, NavigationPushesEachScreenOverTheTitleWithAOneSecondFade) {
    Title* title = runTitle();
    struct Case {
        const char* what;
        std::function<void()> use;
        std::function<bool(engine::Scene*)> opened;  // null: no screen to open yet
    };
    auto holds = [](auto* typeTag) {
        using T = std::remove_pointer_t<decltype(typeTag)>;
        return [](engine::Scene* scene) {
            for (engine::Node* child : scene->getChildren())
                if (dynamic_cast<T*>(child)) return true;
            return false;
        };
    };
    const Case cases[] = {
        {"start", [&] { driver->tap({0.5f * kW, 0.4f * kH}); }, holds(static_cast<Intermediate*>(nullptr))},
        {"how to play", [&] { driver->tap({0.85f * kW, 0.1f * kH}); }, holds(static_cast<HowToPlay*>(nullptr))},
        {"missions", [&] { title->GoToRankScreen(nullptr, Title::TouchType::ENDED); },
         holds(static_cast<Rank*>(nullptr))},
        {"free coins", [&] { driver->tap({0.5f * kW, 0.1f * kH}); }, holds(static_cast<Points*>(nullptr))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = clicks();
        c.use();
        EXPECT_EQ(clicks(), before + 1);
        driver->step(1);
        if (!c.opened) {
            EXPECT_EQ(driver->director()->getSceneStackSize(), 1u);
            continue;
        }
        ASSERT_EQ(driver->director()->getSceneStackSize(), 2u);
        auto* fade = dynamic_cast<engine::TransitionFade*>(driver->runningScene());
        ASSERT_NE(fade, nullptr);
        EXPECT_FLOAT_EQ(fade->getDuration(), 1.0f);
        EXPECT_TRUE(c.opened(fade->getInScene()));
        EXPECT_EQ(titleIn(driver->director()->getSceneAt(0)), title);
        driver->advance(1.1f);
        driver->director()->popScene();  // as the screen's own back does
        driver->step(2);
        EXPECT_EQ(titleIn(driver->runningScene()), title);
    }
}

// The profile client is started 2 s after the title has appeared, once per
// process, however often the title comes back; the user agent is asked for on
// every appearance.
TEST_F(TitleTest, EachAppearanceAsksForTheUserAgentAndTheProfileClientStartsOnce) {
    online::ScriptedServer server;
    KovaniProfileManager::setBaseUrl(server.baseUrl());
    KovaniProfileManager::setKovaniInitialized(false);

    runTitle();
    EXPECT_EQ(bridge->countSent("fetchUserAgent"), 1);
    driver->advance(1.9f);
    EXPECT_FALSE(KovaniProfileManager::hasInstance());
    driver->advance(0.2f);
    EXPECT_TRUE(KovaniProfileManager::hasInstance());
    EXPECT_TRUE(KovaniProfileManager::isKovaniInitialized());
    EXPECT_EQ(driver->countLog("Initializing kovani after time out..."), 1);
    EXPECT_EQ(UserProfile::getInstance()->getUserAgent(), services::InProcessBridge::kDesktopUserAgent);

    // A pushed screen pops itself three times; the title comes back each time.
    // (Loading a profile that was never stored asks for the user agent too.)
    for (int visit = 1; visit <= 3; ++visit) {
        SCOPED_TRACE(visit);
        driver->director()->pushScene(engine::TransitionFade::create(1.0f, engine::Scene::create()));
        driver->advance(1.5f);
        const int asked = bridge->countSent("fetchUserAgent");
        driver->director()->popScene();
        driver->advance(3.0f);
        EXPECT_EQ(bridge->countSent("fetchUserAgent"), asked + 1);
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(driver->countLog("Initializing kovani after time out..."), 1);
    EXPECT_EQ(driver->countLog("creating kovani profile manager instance"), 1);
    EXPECT_EQ(server.arrivalsAt("/apps/" + online::kGameId + "/user").size(), 1u);
}

TEST_F(TitleTest, APushIdsStartBeforeTheTimeOutLeavesTheTitleNothingToStart) {
    KovaniProfileManager::setKovaniInitialized(true);  // the push ids came first
    runTitle();
    driver->advance(2.5f);
    EXPECT_FALSE(KovaniProfileManager::hasInstance());
    EXPECT_FALSE(driver->hasLog("Initializing kovani after time out..."));
}

// The new title replaces the running scene at once. Back on it ends the
// program, so nothing can reach the scenes below it again: they go with the
// scene it replaces, and a session of round trips does not pile them up.
TEST_F(TitleTest, MainMenuReplacesTheRunningSceneAtOnceAndTheScenesBelowGo) {
    runTitle();
    driver->director()->pushScene(engine::Scene::create());
    driver->step(1);
    const engine::RefPtr<engine::Scene> below(driver->director()->getSceneAt(0));
    Title::mainMenu();
    driver->step(1);
    ASSERT_EQ(driver->director()->getSceneStackSize(), 1u);
    EXPECT_EQ(below->getReferenceCount(), 1u) << "only this test holds the first title now";
    EXPECT_FALSE(below->isRunning());
    EXPECT_FALSE(driver->director()->isSceneTransitionRunning());
    EXPECT_NE(titleIn(driver->runningScene()), nullptr);
    EXPECT_EQ(driver->countLog("Starting title screen"), 2);
}

// After a game the first title is still on the stack, covered, with the
// earliest registrations; the reply to the new title's "fetchUserAgent" goes
// there and must still arrive.
TEST_F(TitleTest, AfterAGameTheUserAgentReplyReachesTheNewTitle) {
    engine::UserDefault::getInstance()->setIntegerForKey("isNew", 1);  // not the first play
    Title* first = runTitle();
    driver->step(3);
    // The start item pushes the loadout; its play button pushes the game.
    first->GoToIntermediateScene(nullptr);
    driver->advance(1.5f);
    Intermediate* loadout = nullptr;
    for (engine::Node* child : driver->runningScene()->getChildren())
        if (auto* l = dynamic_cast<Intermediate*>(child)) loadout = l;
    ASSERT_NE(loadout, nullptr);
    loadout->GoToZarketaAssault(nullptr);
    driver->advance(2.0f);
    ASSERT_NE(Util::gameLayer(), nullptr);

    // The game ends; its main-menu button returns to a new title.
    bridge->setUserAgent("Mozilla/5.0 (Linux; Android 14) after a game");
    const int asked = bridge->countSent("fetchUserAgent");
    Title::mainMenu();
    driver->step(1);
    // The first title and the loadout below the game are gone with it.
    ASSERT_EQ(driver->director()->getSceneStackSize(), 1u);
    EXPECT_EQ(bridge->selectors().groupsFor("setUserAgent"), (std::vector<std::string>{"TitleScene"}));
    EXPECT_EQ(bridge->countSent("fetchUserAgent"), asked + 1);
    driver->step(3);
    EXPECT_EQ(UserProfile::getInstance()->getUserAgent(), "Mozilla/5.0 (Linux; Android 14) after a game");
    EXPECT_EQ(driver->countLog("My user agent no is: Mozilla/5.0 (Linux; Android 14) after a game"), 1);

    // And again each time the new title comes back from a pushed screen.
    bridge->setUserAgent("second");
    driver->director()->pushScene(engine::Scene::create());
    driver->step(2);
    driver->director()->popScene();
    driver->step(4);
    EXPECT_EQ(UserProfile::getInstance()->getUserAgent(), "second");
}

}  // namespace
