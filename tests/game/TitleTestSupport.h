#pragma once
// The title screen under test: the online set-up (bridge, simulated social
// network, HTTP client) with the sprite sheet loaded as the splash leaves it.
// The profile client counts as started unless a test clears the flag, so no
// test talks to a service it did not set up.
#include "Classes/Title.h"
#include "Classes/Splash.h"
#include "engine/app/TransitionScene.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "tests/game/OnlineTestSupport.h"

#include <algorithm>
#include <string>

class TitleTestBase : public online::OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sprite2.plist"))
            << "the generated assets are missing: build the zk_assets target";
        KovaniProfileManager::setKovaniInitialized(true);
        flat = false;
    }
    void TearDown() override {
        flat = false;
        KovaniProfileManager::setKovaniInitialized(false);
        OnlineTest::TearDown();
    }

    // The title layer of a scene (null when it holds none).
    static Title* titleIn(engine::Scene* scene) {
        if (!scene) return nullptr;
        for (engine::Node* child : scene->getChildren())
            if (auto* title = dynamic_cast<Title*>(child)) return title;
        return nullptr;
    }
    // Runs a new title scene as the first scene; it has entered after one frame.
    Title* runTitle() {
        engine::Scene* scene = Title::createScene();
        driver->director()->runWithScene(scene);
        driver->step(1);
        Title* title = titleIn(driver->runningScene());
        EXPECT_NE(title, nullptr);
        return title;
    }
    // Where a node's centre is on the screen.
    static engine::Vec2 centreOf(const engine::Node* node) {
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace(engine::Vec2(0.5f * size.width, 0.5f * size.height));
    }
    static bool shows(const engine::Sprite* sprite, const std::string& frame) {
        auto* f = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
        return sprite && f && sprite->isFrameDisplayed(f);
    }
    int clicks() const {
        const auto played = driver->playedEffects();
        return static_cast<int>(std::count(played.begin(), played.end(), std::string(Title::kClickSound)));
    }
};
