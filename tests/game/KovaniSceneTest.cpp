#include "Classes/KovaniScene.h"
#include "Classes/UserProfile.h"

#include "engine/app/Director.h"
#include "engine/scene/Scene.h"
#include "engine/storage/UserDefault.h"
#include "tests/game/GameTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::KeyCode;
using engine::UserDefault;

namespace {

// A screen that records the Back key, as the derived screens react to it.
class BackRecordingScreen : public KovaniScene {
public:
    static BackRecordingScreen* create(const std::string& name) {
        return engine::create(new BackRecordingScreen(), &BackRecordingScreen::initWithScreenName, name);
    }
    // The base handler is not called, so a key is recorded here and has no other effect in
    // KovaniScene. The codes are stored as int so that a test can compare them with plain numbers.
    void onKeyReleased(KeyCode key, engine::Event*) override { keys.push_back(static_cast<int>(key)); }
    std::vector<int> keys;
};

class KovaniSceneTest : public BridgedEngineTest {
protected:
    void SetUp() override {
        BridgedEngineTest::SetUp();
        // Dropping the singleton first makes the getInstance() below build a new profile instead
        // of handing back one left from earlier.
        UserProfile::destroyInstance();
        UserProfile::getInstance();  // a first run: empty profile, nothing stored
        scene = engine::Scene::create();
        driver->director()->runWithScene(scene);
        driver->step();
        // Cleared last, so that hasLog() and countLog() see only what the test itself causes.
        driver->clearLog();
    }
    void TearDown() override {
        // These are plain pointers without a reference; clearing them destroys no screen, it only
        // forgets them before the engine goes down.
        screens.clear();
        UserProfile::destroyInstance();
        BridgedEngineTest::TearDown();
    }
    // A live screen in the running scene (bridge calls run as its actions).
    KovaniScene* open(const std::string& name) {
        KovaniScene* s = KovaniScene::createWithScreenName(name);
        // The scene holds the screen from here on, which keeps it alive across frames; the vector
        // only remembers it for destroy().
        scene->addChild(s);
        screens.push_back(s);
        return s;
    }
    // Takes the screen out; it is destroyed when the frame's pool drains.
    void destroy(KovaniScene* s) {
        // The screen must come from open() and may be destroyed only once: erase() needs a
        // position that find() really found.
        screens.erase(std::find(screens.begin(), screens.end(), s));
        s->removeFromParent();
        driver->step();
    }
    std::string storedProfile() const { return UserDefault::getInstance()->getStringForKey("UserProfile"); }

    engine::Scene* scene = nullptr;
    std::vector<KovaniScene*> screens;
};

TEST_F(KovaniSceneTest, ANamedScreenRegistersBothSelectorsUnderItsName) {
    KovaniScene* title = open("TitleScene");
    EXPECT_EQ(title->getScreenName(), "TitleScene");
    EXPECT_TRUE(title->isKeyboardEnabled());
    EXPECT_EQ(bridge->selectors().groupsFor("registerDevice"), std::vector<std::string>{"TitleScene"});
    EXPECT_EQ(bridge->selectors().groupsFor("setUserAgent"), std::vector<std::string>{"TitleScene"});
    // One screen makes two entries, one for each selector.
    EXPECT_EQ(bridge->selectors().size(), 2u);
}

TEST_F(KovaniSceneTest, TheUserAgentReachesTheProfileAtTheNextFrameAndIsSaved) {
    open("TitleScene");
    // The quotes, slashes and semicolons must survive both the delivery and the save and reload
    // checked below.
    const std::string agent = "Mozilla/5.0 (Linux; Android 14; \"Pixel\") AppleWebKit/537.36";
    ASSERT_TRUE(bridge->call("setUserAgent", {{"user-agent", engine::Value(agent)}}));
    EXPECT_EQ(UserProfile::getInstance()->getUserAgent(), "") << "delivered as an action, not at once";
    driver->step();
    EXPECT_EQ(UserProfile::getInstance()->getUserAgent(), agent);
    EXPECT_TRUE(driver->hasLog("My user agent no is: " + agent));
    // Saved: a restart finds it.
    UserProfile::destroyInstance();
    // The new instance can know the agent only from storage, as the one that received it is gone.
    EXPECT_EQ(UserProfile::getInstance()->getUserAgent(), agent);
}

TEST_F(KovaniSceneTest, AnEmptyOrMissingUserAgentChangesNothing) {
    open("StoreScene");
    // Set in memory only. If one of the calls below got through, it would replace this value or
    // write the profile, and both are checked.
    UserProfile::getInstance()->setUserAgent("kept");
    bridge->call("setUserAgent", {{"user-agent", engine::Value("")}});
    bridge->call("setUserAgent", {});
    bridge->call("setUserAgent", {{"userAgent", engine::Value("wrong key")}});
    bridge->call("registerDevice", {{"user-agent", engine::Value("not this selector")}});
    driver->step(2);
    EXPECT_EQ(UserProfile::getInstance()->getUserAgent(), "kept");
    EXPECT_EQ(storedProfile(), "") << "nothing written";
    EXPECT_FALSE(driver->hasLog("My user agent no is"));
}

TEST_F(KovaniSceneTest, OnlyTheEarliestLiveRegistrationGetsTheCall) {
    open("TitleScene");
    open("IntermediateScene");
    bridge->call("setUserAgent", {{"user-agent", engine::Value("UA-1")}});
    driver->step();
    // Both screens are registered for the selector; a call handed to each of them would log the
    // line twice.
    EXPECT_EQ(driver->countLog("My user agent no is: UA-1"), 1);
}

TEST_F(KovaniSceneTest, DestroyingAScreenRemovesItsGroupAndOnlyItsGroup) {
    KovaniScene* title = open("TitleScene");
    open("Leaderboard");
    // The title screen registered first and would have taken the call; once it is gone, the next
    // registration, Leaderboard, takes it.
    destroy(title);
    EXPECT_EQ(bridge->selectors().groupsFor("setUserAgent"), std::vector<std::string>{"Leaderboard"});
    bridge->call("setUserAgent", {{"user-agent", engine::Value("UA-2")}});
    driver->step();
    EXPECT_EQ(UserProfile::getInstance()->getUserAgent(), "UA-2");
}

// A replay builds the new HUD before the old game scene goes, and the main
// menu a new title before the old ones go: the screen that goes takes only
// its own registrations, and the newer one of its name still gets calls.
TEST_F(KovaniSceneTest, DestroyingOneOfTwoSameNamedScreensKeepsTheOthersRegistrations) {
    KovaniScene* oldTitle = open("TitleScene");
    open("HUD");
    open("TitleScene");
    destroy(oldTitle);
    EXPECT_EQ(bridge->selectors().groupsFor("setUserAgent"), (std::vector<std::string>{"HUD", "TitleScene"}));
    EXPECT_EQ(bridge->selectors().size(), 4u);
    destroy(screens.front());  // the HUD: the new title is the one left to answer
    bridge->call("setUserAgent", {{"user-agent", engine::Value("UA-3")}});
    driver->step();
    EXPECT_EQ(UserProfile::getInstance()->getUserAgent(), "UA-3");
}

TEST_F(KovaniSceneTest, AnUnnamedLayerRegistersNothingAndItsDestructionRemovesNothing) {
    open("TitleScene");
    // Built as a plain layer, like the game-over layer.
    struct Plain : KovaniScene {
        static Plain* make() {
            auto* p = new Plain();
            p->init();
            return p;
        }
    };
    Plain* plain = Plain::make();
    EXPECT_EQ(plain->getScreenName(), "");
    EXPECT_EQ(bridge->selectors().size(), 2u);
    plain->release();  // made without the pool: this destroys it
    EXPECT_EQ(bridge->selectors().size(), 2u);

    // A screen built with the empty name registers under the empty group; an
    // unnamed layer going away leaves it, as it leaves every other.
    open("");
    EXPECT_EQ(bridge->selectors().size(), 4u);
    Plain::make()->release();
    EXPECT_EQ(bridge->selectors().groupsFor("setUserAgent"), (std::vector<std::string>{"TitleScene", ""}));
}

TEST_F(KovaniSceneTest, TheBackKeyReachesTheRunningScreen) {
    BackRecordingScreen* screen = BackRecordingScreen::create("PointsScene");
    scene->addChild(screen);
    driver->step();
    driver->releaseKey(KeyCode::KEY_BACK);
    driver->releaseKey(KeyCode::KEY_BACKSPACE);
    // Both keys arrive in the order they were released; 6 and 7 are the values of KEY_BACK and
    // KEY_BACKSPACE.
    EXPECT_EQ(screen->keys, (std::vector<int>{6, 7}));
}

}  // namespace
