#pragma once
// Screens under test: the online set-up (bridge, simulated social network,
// HTTP client), the sprite sheet loaded as the splash screen does, the
// inventory service opened as start-up opens it (the catalogue and the
// store's event handler), and a plain scene at the bottom of the stack, so
// that a screen pushed over it can pop itself as it does in the game.
#include "Classes/StoreEventHandler.h"
#include "Classes/ZarketaStoreAssets.h"
#include "engine/app/Application.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "services/inventory/SqliteInventoryService.h"
#include "tests/game/OnlineTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace screens {

class ScreenTest : public online::OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sprite2.plist"))
            << "the generated assets are missing: build the zk_assets target";
        using services::InventoryService;
        InventoryService::setInstance(
            std::make_unique<services::SqliteInventoryService>(driver->writablePath() + "balances.db"));
        InventoryService::getInstance()->setCommonParams(
            {{"customSecret", engine::Value("0123456789012345678901234567890123456x")}});
        InventoryService::getInstance()->initShared(ZarketaStoreAssets::create(), {});
        handler = StoreEventHandler::create();
        InventoryService::getInstance()->addEventHandler(handler);

        base = engine::Scene::create();
        driver->director()->runWithScene(base);
        driver->step();
        driver->clearLog();
    }
    void TearDown() override {
        engine::Application::setUrlOpener(nullptr);
        services::InventoryService::getInstance()->removeEventHandler(handler);
        handler = nullptr;
        services::InventoryService::destroyInstance();
        OnlineTest::TearDown();
    }

    // Pushes the scene and runs the frame that enters it; returns its layer.
    template <class Layer>
    Layer* push(engine::Scene* scene) {
        driver->director()->pushScene(scene);
        driver->step();
        EXPECT_EQ(driver->runningScene(), scene);
        return scene->getChildren().empty() ? nullptr : dynamic_cast<Layer*>(scene->getChildren().front());
    }

    int coins() const { return balance("coins"); }
    static int balance(const std::string& id) {
        services::InventoryError error;
        return services::InventoryService::getInstance()->getItemBalance(id, &error);
    }
    static void give(const std::string& id, int amount) {
        services::InventoryError error;
        services::InventoryService::getInstance()->giveItem(id, amount, &error);
    }
    int played(const std::string& effect) const {
        const auto effects = driver->playedEffects();
        return static_cast<int>(std::count(effects.begin(), effects.end(), effect));
    }
    // The labels among the node's children, as texts.
    static std::vector<std::string> labelTexts(const engine::Node* node) {
        std::vector<std::string> texts;
        for (engine::Node* child : node->getChildren())
            if (auto* label = dynamic_cast<engine::Label*>(child)) texts.push_back(label->getString());
        return texts;
    }
    static bool hasText(const engine::Node* node, const std::string& text) {
        const auto texts = labelTexts(node);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // A design point at the centre of the node's box.
    static engine::Vec2 centreOf(const engine::Node* node) {
        const engine::Size s = node->getContentSize();
        return node->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2));
    }

    engine::RefPtr<StoreEventHandler> handler;
    engine::Scene* base = nullptr;
};

}  // namespace screens
