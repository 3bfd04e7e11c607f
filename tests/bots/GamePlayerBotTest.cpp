// The game player's skill settings: its aim (shots against kills) and the
// power-ups it may fire, played on a real game scene with its inventory.
#include "bots/GamePlayerBot.h"

#include "Classes/GameOver.h"
#include "Classes/HUD.h"
#include "Classes/Missions.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"
#include "Classes/ZarketaStoreAssets.h"
#include "engine/app/Director.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/testing/TestDriver.h"
#include "services/bridge/NativeBridge.h"
#include "services/inventory/SqliteInventoryService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Played {
    int score = 0, shots = 0, kills = 0, bombsUsed = 0, shakabulasUsed = 0, shieldsUsed = 0;
};

// One game from a stock of power-ups, played by the bot until its game over
// (or ten simulated minutes).
Played play(const bots::GamePlayerBot::Settings& settings, int stock) {
    Played out;
    engine::TestDriver::Options options;
    options.seed = 21;
    options.keepLog = false;
    auto driver = std::make_unique<engine::TestDriver>(options);
    EXPECT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sprite2.plist"));
    Missions::destroyInstance();
    services::InventoryService::setInstance(
        std::make_unique<services::SqliteInventoryService>(driver->writablePath() + "balances.db"));
    auto* inventory = services::InventoryService::getInstance();
    inventory->setCommonParams({{"customSecret", engine::Value(std::string(38, 'x'))}});
    inventory->initShared(ZarketaStoreAssets::create(), {});
    services::InventoryError error;
    for (const char* item : {"bomb", "shakabula", "shield"})
        if (stock > 0) inventory->giveItem(item, stock, &error);
    engine::Director* director = driver->director();
    director->runWithScene(ZarketaAssault::createScene());
    driver->step(1);
    bots::GamePlayerBot bot(engine::RandomStream(77), settings);
    double now = 0;
    for (int frame = 0; frame < 10 * 3600; ++frame) {
        GameOver* over = Util::gameOverLayer();
        if (over && over->isShown()) break;
        bot.think(Util::gameLayer(), director->getOpenGLView(), now);
        bot.takePowerUpUsed();
        director->mainLoop(engine::TestDriver::kFrameTime);
        now += engine::TestDriver::kFrameTime;
    }
    out.score = Util::hud()->getScore();
    out.shots = bot.shots();
    out.kills = bot.kills();
    out.bombsUsed = stock - number_of_bomb;
    out.shakabulasUsed = stock - number_of_shakabula;
    out.shieldsUsed = stock - number_of_shield;
    services::InventoryService::destroyInstance();
    Missions::destroyInstance();
    driver.reset();
    services::NativeBridge::destroyInstance();
    return out;
}

}  // namespace

TEST(GamePlayerBot, ItsAimDecidesHowManyShotsKillAndEveryKillIsCounted) {
    // Without power-ups every point is a fighter killed by a tap.
    const Played sure = play({}, 0);
    EXPECT_GT(sure.score, 20);
    EXPECT_EQ(sure.kills, sure.score);
    EXPECT_EQ(sure.shots, sure.kills);  // a default player never misses

    bots::GamePlayerBot::Settings shaky;
    shaky.accuracy = 0.5;
    const Played half = play(shaky, 0);
    EXPECT_EQ(half.kills, half.score);
    // Misses beside a fighter sometimes land on a neighbour, so a little over half kill.
    EXPECT_GT(half.shots, half.kills * 13 / 10) << half.shots << " shots, " << half.kills << " kills";
    EXPECT_LT(half.shots, half.kills * 25 / 10) << half.shots << " shots, " << half.kills << " kills";
}

TEST(GamePlayerBot, APowerUpItMayNotFireIsNeverPressed) {
    bots::GamePlayerBot::Settings eager;
    eager.powerUpChance = 0.2;
    const Played all = play(eager, 3);
    EXPECT_GT(all.bombsUsed + all.shakabulasUsed, 0);
    EXPECT_GT(all.score, all.kills);  // the bombs and Shakabulas scored too

    struct Case {
        bool shield, bomb, shakabula;
    };
    for (const Case c : {Case{false, true, true}, Case{true, false, true}, Case{true, true, false},
                         Case{false, false, false}}) {
        bots::GamePlayerBot::Settings s = eager;
        s.useShield = c.shield;
        s.useBomb = c.bomb;
        s.useShakabula = c.shakabula;
        const Played p = play(s, 3);
        if (!c.shield) {
            EXPECT_EQ(p.shieldsUsed, 0);
        }
        if (!c.bomb) {
            EXPECT_EQ(p.bombsUsed, 0);
        }
        if (!c.shakabula) {
            EXPECT_EQ(p.shakabulasUsed, 0);
        }
        if (!c.bomb && !c.shakabula) {
            EXPECT_EQ(p.score, p.kills);
        }
    }
}
