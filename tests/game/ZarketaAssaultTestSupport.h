#pragma once
// A headless engine with the generated assets, the sprite sheet loaded (as
// the splash screen does), an in-process app side for the bridge, and
// helpers to run the game scene frame by frame.
#include "Classes/HUD.h"
#include "Classes/Missions.h"
#include "Classes/Terrorist.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"
#include "engine/app/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "services/inventory/InventoryService.h"
#include "tests/game/GameTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ZarketaAssaultFixture : public BridgedEngineTest {
protected:
    void SetUp() override {
        BridgedEngineTest::SetUp();
        // The career count is loaded from this test's own settings.
        Missions::destroyInstance();
        ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sprite2.plist"))
            << "the generated assets are missing: build the zk_assets target";
    }

    void TearDown() override {
        // The balances live in the driver's folder: close them before it goes.
        services::InventoryService::destroyInstance();
        Missions::destroyInstance();
        BridgedEngineTest::TearDown();
    }

    // Runs a new game scene; after the first frame the battlefield is built
    // and its tick runs from the next frame on.
    ZarketaAssault* startGame() {
        engine::Scene* scene = ZarketaAssault::createScene();
        EXPECT_NE(scene, nullptr);
        driver->director()->runWithScene(scene);
        driver->step(1);
        ZarketaAssault* layer = Util::gameLayer();
        EXPECT_NE(layer, nullptr);
        if (layer) {
            EXPECT_EQ(layer->getAllTerrorists().size(), 18u);
        }
        return layer;
    }

    // A game whose fighters' shots cost nothing (as the tutorial's), so that
    // it runs as long as a test likes; kills still score.
    ZarketaAssault* startHarmlessGame() {
        ZarketaAssault* layer = startGame();
        if (!layer) return nullptr;
        for (Terrorist* t : layer->getAllTerrorists()) {
            t->start(true);  // the mark stays for every later raise
            t->stopEarly();
        }
        return layer;
    }

    // The same battlefield with its tick stopped: nothing rises but what a
    // test raises itself.
    ZarketaAssault* startQuietGame() {
        ZarketaAssault* layer = startGame();
        if (layer) layer->unscheduleUpdate();
        return layer;
    }

    // The running game's HUD, or null.
    static HUD* hud() { return dynamic_cast<HUD*>(Util::hudLayer()); }
    // The running game's score (kills by touch, bomb and Shakabula), or -1.
    static int score() {
        HUD* h = hud();
        return h ? h->getScore() : -1;
    }
    // Shots that have cost a life in the running game (no shield, no extra lives).
    static int shotsTaken() {
        HUD* h = hud();
        return h ? HUD::kBaseLives + number_of_lives - h->getLives() : -1;
    }

    static int upCount(const ZarketaAssault* layer) { return static_cast<int>(layer->getTerrorists(true).size()); }

    static int dyingCount(const ZarketaAssault* layer) {
        int n = 0;
        for (Terrorist* t : layer->getAllTerrorists()) n += t->getIsDying() ? 1 : 0;
        return n;
    }

    static engine::Vec2 centreOf(const Terrorist* t) {
        const engine::Rect box = t->getBoundingBox();
        return {box.getMidX(), box.getMidY()};
    }

    // The fighter's shown frame is the cache's frame of that name.
    static bool shows(const Terrorist* t, const std::string& frame) {
        auto* f = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
        return f && t->isFrameDisplayed(f);
    }

    // A point on open ground, far from the rows of fighters.
    static constexpr engine::Vec2 kOpenGround{20, 20};
};
