// The application object: launch settings, the sound setting, background
// and foreground, and the push notification handler.
#include "ZarketaAssaultTestSupport.h"

#include "Classes/GameApplication.h"
#include "engine/app/GLView.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/events/EventDispatcher.h"
#include "engine/storage/UserDefault.h"

namespace {

using GameApplicationTest = ZarketaAssaultFixture;

TEST_F(GameApplicationTest, LaunchSetsTheDisplayAndKeepsAViewTheHostMade) {
    engine::Director* director = driver->director();
    engine::GLView* hostView = director->getOpenGLView();
    ASSERT_NE(hostView, nullptr);
    // Statistics on and 30 frames per second are the opposite of what launch sets, so the checks
    // below cannot pass on values that were there before.
    director->setDisplayStats(true);
    director->setAnimationInterval(1.0 / 30);

    GameApplication app;
    EXPECT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(director->getOpenGLView(), hostView);
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    EXPECT_FLOAT_EQ(director->getContentScaleFactor(), 1.0f);
    // Keeping the host's view does not mean leaving it alone: launch still gives it the design
    // size and the policy.
    EXPECT_EQ(hostView->getDesignResolutionSize(), engine::Size(1920, 1080));
    EXPECT_EQ(hostView->getResolutionPolicy(), engine::ResolutionPolicy::EXACT_FIT);
}

TEST_F(GameApplicationTest, LaunchMakesTheZarketaViewWhenThereIsNone) {
    engine::Director* director = driver->director();
    // Takes away the view the test driver supplied, so launch has to make its own and name it.
    director->setOpenGLView(nullptr);
    GameApplication app;
    EXPECT_TRUE(app.applicationDidFinishLaunching());
    ASSERT_NE(director->getOpenGLView(), nullptr);
    EXPECT_EQ(director->getOpenGLView()->getViewName(), "Zarketa");
    EXPECT_EQ(director->getOpenGLView()->getDesignResolutionSize(), engine::Size(1920, 1080));
}

TEST_F(GameApplicationTest, ScreenThatIsNotWideShowsTheWholeDesignAreaStretched) {
    engine::Director* director = driver->director();
    director->getOpenGLView()->setFrameSize(1440, 1080);  // 4:3
    GameApplication app;
    app.applicationDidFinishLaunching();
    engine::GLView* view = director->getOpenGLView();
    EXPECT_EQ(view->getVisibleSize(), engine::Size(1920, 1080));
    EXPECT_EQ(view->getVisibleOrigin(), engine::Vec2(0, 0));
    // EXACT_FIT scales each axis by itself: 1440 / 1920 = 0.75 across and 1080 / 1080 = 1 down.
    // Nothing is cut off, so the visible area is the full design size with its origin at 0, 0.
    EXPECT_FLOAT_EQ(view->getScaleX(), 0.75f);
    EXPECT_FLOAT_EQ(view->getScaleY(), 1.0f);
}

TEST_F(GameApplicationTest, SoundSettingDecidesTheVolumesAtLaunch) {
    struct Case {
        const char* name;
        int stored;  // -1: no setting (first start), 0 false, 1 true
        float volume;
    };
    // A missing setting has to act like sound off, so a first start is silent.
    const Case cases[] = {{"first start", -1, 0.0f}, {"sound off", 0, 0.0f}, {"sound on", 1, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* settings = engine::UserDefault::getInstance();
        // The stored value would otherwise carry over from the previous round; deleting it is also
        // what produces the first-start case.
        settings->deleteValueForKey("sound");
        if (c.stored >= 0) settings->setBoolForKey("sound", c.stored == 1);
        auto* audio = engine::AudioEngine::getInstance();
        // Both volumes start at 1, so the zeros in the first two cases must come from the launch.
        audio->setEffectsVolume(1);
        audio->setBackgroundMusicVolume(1);

        GameApplication app;
        app.applicationDidFinishLaunching();
        EXPECT_EQ(audio->getEffectsVolume(), c.volume);
        EXPECT_EQ(audio->getBackgroundMusicVolume(), c.volume);
        // The backend is asked as well as the engine, to show that the volume was passed on and
        // not just remembered.
        EXPECT_EQ(driver->audio()->effectsVolume(), c.volume);
        EXPECT_EQ(driver->audio()->musicVolume(), c.volume);
    }
}

TEST_F(GameApplicationTest, BackgroundStopsAndForegroundResumesAndAnnouncesTheReturn) {
    engine::Director* director = driver->director();
    GameApplication app;
    app.applicationDidFinishLaunching();
    startGame();  // the title music runs
    int resumed = 0;
    director->getEventDispatcher()->addCustomEventListener("APP_RESUMED_EVENT",
                                                           [&](engine::EventCustom*) { ++resumed; });
    // The second round shows that pausing and resuming can be repeated, and that the listener
    // hears one event for each return instead of a growing number.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_TRUE(director->isAnimating());
        app.applicationDidEnterBackground();
        EXPECT_FALSE(director->isAnimating());
        EXPECT_EQ(driver->audio()->musicCalls().back(), "pause");
        EXPECT_FALSE(driver->audio()->musicPlaying());
        // Going to the background announces nothing: in round 2 the count is still 1 here and
        // becomes 2 after the return.
        EXPECT_EQ(resumed, round - 1);

        app.applicationWillEnterForeground();
        EXPECT_TRUE(director->isAnimating());
        EXPECT_EQ(driver->audio()->musicCalls().back(), "resume");
        EXPECT_TRUE(driver->audio()->musicPlaying());
        EXPECT_EQ(resumed, round);  // once per return
    }
}

TEST_F(GameApplicationTest, NotificationHandlerLogsMessageAndData) {
    // Called on the class with no application object or launch, so the handler has to work without
    // either. Message and data each go to a log line of their own.
    GameApplication::HandleReceivedNotification("Double coins today", "{\"campaign\":\"x\"}", true);
    EXPECT_EQ(driver->countLog("message: Double coins today"), 1);
    EXPECT_EQ(driver->countLog("additionalData: {\"campaign\":\"x\"}"), 1);
}

}  // namespace
