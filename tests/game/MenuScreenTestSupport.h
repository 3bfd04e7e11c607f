#pragma once
// Menu screens under test: a headless engine with the sprite sheet loaded
// (as the splash screen does), the in-process app side of the bridge, the
// inventory service opened with the game's catalogue (as start-up does), a
// fresh career count, and a plain scene standing in for the title below the
// screen under test.
#include "Classes/Missions.h"
#include "Classes/ZarketaStoreAssets.h"
#include "engine/app/Director.h"
#include "engine/app/TransitionScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "services/inventory/SqliteInventoryService.h"
#include "tests/game/GameTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

class MenuScreenTest : public BridgedEngineTest {
protected:
    void SetUp() override {
        BridgedEngineTest::SetUp();
        Missions::destroyInstance();
        ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sprite2.plist"))
            << "the generated assets are missing: build the zk_assets target";
        services::InventoryService::setInstance(
            std::make_unique<services::SqliteInventoryService>(driver->writablePath() + "balances.db"));
        inventory()->setCommonParams({{"customSecret", engine::Value("0123456789012345678901234567890123456x")}});
        inventory()->initShared(ZarketaStoreAssets::create(), {});
        title = engine::Scene::create();
        driver->director()->runWithScene(title);
        driver->step();
        driver->clearLog();
    }
    void TearDown() override {
        Missions::destroyInstance();
        BridgedEngineTest::TearDown();
        services::InventoryService::destroyInstance();
    }

    services::InventoryService* inventory() const { return services::InventoryService::getInstance(); }
    int balance(const std::string& id) const {
        services::InventoryError error;
        const int b = inventory()->getItemBalance(id, &error);
        EXPECT_FALSE(error) << id << ": " << error.getMessage();
        return b;
    }

    // Pushes the scene over the title and runs the frame that shows it.
    void open(engine::Scene* scene) {
        ASSERT_NE(scene, nullptr);
        driver->director()->pushScene(scene);
        driver->step();
    }
    // The running scene's first child of type T (the screen's layer), or null.
    template <class T>
    T* screen() const {
        engine::Scene* running = driver->director()->getRunningScene();
        if (!running) return nullptr;
        for (engine::Node* child : running->getChildren())
            if (auto* layer = dynamic_cast<T*>(child)) return layer;
        return nullptr;
    }
    bool fading() const {
        return dynamic_cast<engine::TransitionFade*>(driver->director()->getRunningScene()) != nullptr;
    }
    int played(const std::string& effect) const {
        const auto effects = driver->playedEffects();
        return static_cast<int>(std::count(effects.begin(), effects.end(), effect));
    }
    std::size_t stackSize() const { return driver->director()->getSceneStackSize(); }
    void releaseBack() { driver->releaseKey(engine::KeyCode::KEY_BACK); }

    engine::Scene* title = nullptr;  // stand-in for the screen that pushed ours
    static constexpr float W = 1920, H = 1080;
};
