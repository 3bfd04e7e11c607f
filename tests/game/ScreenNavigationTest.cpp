// Moving between screens: which keys mean Back, and the click that comes
// before a push or a pop, which lands on the right scene.
#include "Classes/ScreenNavigation.h"

#include "engine/app/Director.h"
#include "engine/app/TransitionScene.h"
#include "engine/scene/Scene.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using engine::KeyCode;

// Tries each code from 0 to 200, so a key wrongly taken for Back fails with its number in the
// message.
TEST(ScreenNavigationTest, OnlyBackAndBackspaceMeanBack) {
    for (int code = 0; code <= 200; ++code) {
        const bool back = code == 6 || code == 7;
        EXPECT_EQ(screen_navigation::isBack(static_cast<KeyCode>(code)), back) << "key code " << code;
    }
    // Ties the raw numbers above to the named key that the screens' tests release.
    EXPECT_TRUE(screen_navigation::isBack(KeyCode::KEY_ESCAPE));
}

// Runs each move over a plain scene in a real director. The scene factories are passed as plain
// function pointers and cannot reach the fixture object, so what they need and what they record is
// kept in static members.
class ScreenMovesTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver = std::make_unique<engine::TestDriver>();
        s_driver = driver.get();
        // Static members outlive a test, so a list left by the previous one would otherwise still
        // be here.
        s_effectsWhenBuilt.clear();
        below = engine::Scene::create();
        driver->director()->runWithScene(below);
        driver->step(1);
    }
    void TearDown() override {
        // Cleared before the driver is destroyed, so the static pointer never refers to a dead
        // driver.
        s_driver = nullptr;
        driver.reset();
    }

    // Scene factories as screens have them; they note what had played by then.
    static engine::Scene* newScene() {
        // Copied before the scene is created: a click played only after the factory returned would
        // be missing from the list.
        s_effectsWhenBuilt = s_driver->playedEffects();
        s_built = engine::Scene::create();
        return s_built;
    }
    // Stands for a screen that fails to build, yet still records the sounds, which proves that it
    // was called.
    static engine::Scene* noScene() {
        s_effectsWhenBuilt = s_driver->playedEffects();
        return nullptr;
    }
    // The running scene, seen through a transition that is still fading.
    engine::Scene* shown() const {
        engine::Scene* scene = driver->runningScene();
        if (auto* fade = dynamic_cast<engine::TransitionScene*>(scene)) scene = fade->getInScene();
        return scene;
    }

    std::unique_ptr<engine::TestDriver> driver;
    engine::Scene* below = nullptr;
    static inline engine::TestDriver* s_driver = nullptr;
    static inline engine::Scene* s_built = nullptr;
    static inline std::vector<std::string> s_effectsWhenBuilt;
};

TEST_F(ScreenMovesTest, ClickThenPushPlaysTheClickBeforeTheNewScreenIsBuiltAndFadesItInOverThisOne) {
    screen_navigation::clickThenPush(&ScreenMovesTest::newScene, 1.0f);
    EXPECT_EQ(s_effectsWhenBuilt, std::vector<std::string>{"click_button.aac"});
    driver->step(1);
    // One frame after the push the fade itself is the running scene, so the new screen is found
    // through shown().
    EXPECT_NE(dynamic_cast<engine::TransitionFade*>(driver->runningScene()), nullptr);
    EXPECT_EQ(shown(), s_built);
    // Slightly longer than the 1.0 s fade, after which the new scene runs by itself.
    driver->advance(1.1f);
    EXPECT_EQ(driver->runningScene(), s_built);
    EXPECT_EQ(driver->director()->getSceneStackSize(), 2u);  // the first one waits below

    screen_navigation::clickThenPop();
    driver->step(1);
    EXPECT_EQ(driver->runningScene(), below);
    // The list covers the whole test: one click from the push and one from the pop.
    EXPECT_EQ(driver->playedEffects(), (std::vector<std::string>{"click_button.aac", "click_button.aac"}));
}

TEST_F(ScreenMovesTest, AScreenThatCannotBeBuiltOnlyClicks) {
    screen_navigation::clickThenPush(&ScreenMovesTest::noScene, 1.0f);
    EXPECT_EQ(s_effectsWhenBuilt, std::vector<std::string>{"click_button.aac"});
    // Waits as long as a successful push would take, so a late scene change would still be caught.
    driver->advance(1.1f);
    EXPECT_EQ(driver->runningScene(), below);
    EXPECT_EQ(driver->director()->getSceneStackSize(), 1u);
}

}  // namespace
