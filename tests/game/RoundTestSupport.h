#pragma once
// A whole round under test: the battlefield fixture with the inventory
// service opened on a SQLite file in the test's folder (as start-up opens it,
// with the game's catalogue), and helpers to reach the HUD, the pause and the
// game-over layers and to press their buttons with the finger.
// Shared by the round, HUD and pause tests.
#include "ZarketaAssaultTestSupport.h"

#include "Classes/GameOver.h"
#include "Classes/HUD.h"
#include "Classes/Pause.h"
#include "Classes/Title.h"
#include "Classes/ZarketaStoreAssets.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/storage/UserDefault.h"
#include "services/inventory/SqliteInventoryService.h"

#include <algorithm>
#include <string>

class RoundTest : public ZarketaAssaultFixture {
protected:
    void SetUp() override {
        ZarketaAssaultFixture::SetUp();
        if (openInventory) {
            services::InventoryService::setInstance(
                std::make_unique<services::SqliteInventoryService>(driver->writablePath() + "balances.db"));
            inventory()->setCommonParams({{"customSecret", engine::Value(std::string(38, 'x'))}});
            inventory()->initShared(ZarketaStoreAssets::create(), {});
        }
    }

    static services::InventoryService* inventory() { return services::InventoryService::getInstance(); }
    static int balance(const std::string& item) {
        services::InventoryError error;
        const int b = inventory()->getItemBalance(item, &error);
        EXPECT_FALSE(error) << item << ": " << error.getMessage();
        return b;
    }
    // Gives (or, for a negative amount, takes) units of an item.
    static void give(const std::string& item, int amount) {
        services::InventoryError error;
        if (amount >= 0) inventory()->giveItem(item, amount, &error);
        else inventory()->takeItem(item, -amount, &error);
        ASSERT_FALSE(error) << error.getMessage();
    }
    static int highscore() { return engine::UserDefault::getInstance()->getIntegerForKey("highscore", 0); }

    static Pause* pauseLayer() { return dynamic_cast<Pause*>(Util::layerWithTag(Util::kPauseLayerTag)); }
    static GameOver* gameOverLayer() { return dynamic_cast<GameOver*>(Util::layerWithTag(Util::kGameOverLayerTag)); }

    // The design point at the centre of a node's box.
    static engine::Vec2 centreOfNode(const engine::Node* node) {
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    }
    // Presses a button with the finger (touch down and up on its centre).
    void press(const engine::Node* node) { driver->tap(centreOfNode(node)); }

    // A game-over menu item by its position in the menu (offsets of the table).
    static engine::Node* frontItemAt(float x, float y) {
        for (engine::Node* item : gameOverLayer()->getFrontMenu()->getChildren())
            if (std::abs(item->getPositionX() - x) < 0.5f && std::abs(item->getPositionY() - y) < 0.5f) return item;
        return nullptr;
    }
    static float replayWidth() {
        return gameOverLayer()->getFrontMenu()->getChildren().at(3)->getContentSize().width;
    }
    static engine::Node* replayButton() { return frontItemAt(2 * replayWidth(), 0); }
    static engine::Node* leaderboardButton() { return frontItemAt(0, -2.5f * replayWidth()); }

    // Shots until the game is over (no shield active).
    static void loseAllLives() {
        HUD* h = hud();
        while (h && !h->isGameOver()) h->missedTerrorist();
    }

    int clicks() const {
        const auto effects = driver->playedEffects();
        return static_cast<int>(std::count(effects.begin(), effects.end(), "click_button.aac"));
    }

    bool openInventory = true;
};

// The title screen is running: its scene holds a Title layer.
inline bool titleRuns(engine::TestDriver& driver) {
    engine::Scene* scene = driver.runningScene();
    if (!scene) return false;
    for (engine::Node* child : scene->getChildren())
        if (dynamic_cast<Title*>(child)) return true;
    return false;
}
