// Start-up's first screens: the splash loads what every later screen needs
// and hands over to the poster after 3 s; the poster hands over to the title
// after 3 s or at the first tap, and only one title is ever made.
#include "tests/game/TitleTestSupport.h"

#include "Classes/GameApplication.h"
#include "Classes/Poster.h"
#include "engine/storage/UserDefault.h"

#include <memory>

namespace {

using SplashPosterTest = TitleTestBase;

template <class T>
T* layerIn(engine::Scene* scene) {
    if (!scene) return nullptr;
    if (auto* transition = dynamic_cast<engine::TransitionScene*>(scene)) scene = transition->getInScene();
    for (engine::Node* child : scene->getChildren())
        if (auto* layer = dynamic_cast<T*>(child)) return layer;
    return nullptr;
}

TEST_F(SplashPosterTest, LaunchRunsTheSplashWhichLoadsTheSoundsAndTheSpriteSheet) {
    engine::SpriteFrameCache::destroyInstance();  // nothing loaded yet, as at a real start
    auto* frames = engine::SpriteFrameCache::getInstance();
    ASSERT_EQ(frames->getSpriteFrameByName("zarketatitle.png"), nullptr);
    network->settings().storedLogin = true;
    startSession();

    GameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    driver->step(1);
    Splash* splash = layerIn<Splash>(driver->runningScene());
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(driver->countLog("Starting splash screen"), 1);
    EXPECT_NE(frames->getSpriteFrameByName("zarketatitle.png"), nullptr);
    EXPECT_NE(frames->getSpriteFrameByName("bh/0000"), nullptr);

    const auto& music = driver->audio()->musicCalls();
    EXPECT_EQ(std::vector<std::string>(music.begin(), music.begin() + 2),
              (std::vector<std::string>{"preload TitleScene.aac", "preload game_scene.aac"}));
    std::vector<std::string> preloads;
    for (const auto& call : driver->audio()->effectCalls())
        if (call.rfind("preload ", 0) == 0) preloads.push_back(call);
    EXPECT_EQ(preloads, (std::vector<std::string>{"preload shield_ricohet2.aac", "preload terrorist_killed.aac",
                                                  "preload grenade.aac", "preload shield.aac",
                                                  "preload shakabula.aac"}));
    ASSERT_FALSE(driver->audio()->effects().empty());
    const auto& logoSound = driver->audio()->effects().front();
    EXPECT_EQ(logoSound.name, "logosound.aac");
    EXPECT_FALSE(logoSound.loop);
    EXPECT_FLOAT_EQ(logoSound.gain, 1.0f);

    // The logo plays its frames at 12 a second over a white page.
    engine::Sprite* logo = splash->getLogo();
    EXPECT_FLOAT_EQ(logo->getScaleX(), 2);
    EXPECT_EQ(logo->getPosition(), engine::Vec2(960, 540));
    driver->advance(1.0f);
    EXPECT_TRUE(shows(logo, "logo/0012") || shows(logo, "logo/0013"));

    // The stored login was reopened without a dialog.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(quorl::facebook::Session::getActiveSession()->isOpened());
    EXPECT_EQ(callsOfKind("open"), 1);
    EXPECT_FALSE(FBManager::isInitialLogin());
}

struct TimingCase {
    const char* name;
    float tapAt;  // seconds after launch; 0: no tap
    float titleBuiltBy;
};

class SplashPosterTimingTest : public SplashPosterTest, public ::testing::WithParamInterface<TimingCase> {};

// The splash hands over after 3 s through a 0.5 s fade; the poster's own 3 s
// count from then, so without a tap the title is up at 6.5 s.
TEST_P(SplashPosterTimingTest, OneTitleIsMadeWithOrWithoutATap) {
    const TimingCase& c = GetParam();
    auto* settings = engine::UserDefault::getInstance();
    settings->deleteValueForKey("sound");  // a first run: silent until the title
    GameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    auto* audio = engine::AudioEngine::getInstance();
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0);

    driver->advance(2.9f);
    EXPECT_EQ(driver->countLog("Starting poster screen"), 0);
    driver->advance(0.2f);  // 3.1 s
    EXPECT_EQ(driver->countLog("Starting poster screen"), 1);
    EXPECT_TRUE(driver->director()->isSceneTransitionRunning());
    driver->advance(0.5f);  // 3.6 s
    ASSERT_NE(layerIn<Poster>(driver->runningScene()), nullptr);
    EXPECT_FALSE(driver->director()->isSceneTransitionRunning());
    EXPECT_EQ(driver->director()->getSceneStackSize(), 1u) << "the splash was replaced, not pushed";
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0);

    if (c.tapAt > 0) {
        driver->advance(c.tapAt - 3.6f);
        EXPECT_EQ(driver->countLog("Starting title screen"), 0);
        driver->tap({960, 540});
        EXPECT_EQ(driver->countLog("Starting title screen"), 1) << "a tap hands over at once";
    }
    const float now = c.tapAt > 0 ? c.tapAt : 3.6f;
    driver->advance(c.titleBuiltBy - 0.2f - now);
    EXPECT_EQ(driver->countLog("Starting title screen"), c.tapAt > 0 ? 1 : 0);
    driver->advance(0.3f);
    EXPECT_EQ(driver->countLog("Starting title screen"), 1);
    driver->advance(0.6f);
    Title* title = layerIn<Title>(driver->runningScene());
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(driver->director()->isSceneTransitionRunning());
    EXPECT_EQ(driver->director()->getSceneStackSize(), 1u);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.7f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.3f);

    // The poster's delay never fires after a tap: still one title, seconds later.
    driver->advance(5.0f);
    EXPECT_EQ(driver->countLog("Starting title screen"), 1);
    EXPECT_EQ(layerIn<Title>(driver->runningScene()), title);
    EXPECT_EQ(bridge->selectors().groupsFor("setUserAgent"), std::vector<std::string>{"TitleScene"});
}

INSTANTIATE_TEST_SUITE_P(Taps, SplashPosterTimingTest,
                         ::testing::Values(TimingCase{"NoTap", 0, 6.0f}, TimingCase{"TapAtFourSeconds", 4.0f, 4.0f},
                                           TimingCase{"TapJustBeforeTheDelay", 5.9f, 5.9f}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SplashPosterTest, ATapAfterTheDelayHasFiredMakesNoSecondTitle) {
    GameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    driver->advance(5.5f);
    // Frame by frame up to the one in which the delay hands over.
    int frames = 0;
    while (driver->countLog("Starting title screen") == 0 && frames++ < 120) driver->step(1);
    ASSERT_EQ(driver->countLog("Starting title screen"), 1);
    driver->tap({960, 540});  // before the fade starts
    driver->advance(1.0f);
    EXPECT_EQ(driver->countLog("Starting title screen"), 1);
    EXPECT_NE(layerIn<Title>(driver->runningScene()), nullptr);
    EXPECT_EQ(bridge->selectors().groupsFor("setUserAgent"), std::vector<std::string>{"TitleScene"});
}

TEST_F(SplashPosterTest, TapsDuringTheFadeAndOnTheSplashDoNothing) {
    GameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    driver->advance(1.0f);
    driver->tap({960, 540});  // the splash takes no taps
    driver->advance(2.2f);    // 3.2 s: the fade to the poster runs
    ASSERT_TRUE(driver->director()->isSceneTransitionRunning());
    driver->tap({960, 540});
    driver->advance(0.5f);
    EXPECT_EQ(driver->countLog("Starting title screen"), 0);
    EXPECT_NE(layerIn<Poster>(driver->runningScene()), nullptr);
}

}  // namespace
