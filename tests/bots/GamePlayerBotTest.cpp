// The game player's skill settings: its aim (shots against kills) and the
// power-ups it may fire, played on a real game scene with its inventory.
#include "bots/GamePlayerBot.h"

#include "Classes/Alert.h"
#include "Classes/GameOver.h"
#include "Classes/HUD.h"
#include "Classes/Missions.h"
#include "Classes/Terrorist.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"
#include "Classes/ZarketaStoreAssets.h"
#include "engine/app/Director.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/testing/TestDriver.h"
#include "services/bridge/NativeBridge.h"
#include "services/inventory/SqliteInventoryService.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Played {
    int score = 0, shots = 0, kills = 0, bombsUsed = 0, shakabulasUsed = 0, shieldsUsed = 0;
};

// A frame as the game and the bot see it: every fighter's state, place, box,
// opacity and the frame of its animation shown, the score and coins, and how many nodes the HUD holds (coins and
// cries leave it when their fades end).
std::string seen(int frame) {
    std::string line = std::to_string(frame);
    char part[160];
    for (const Terrorist* t : Util::gameLayer()->getAllTerrorists()) {
        // The frame shown is read first: reading the box brings the fighter's
        // actions up to the frame, and the frame must be right before that.
        const engine::SpriteFrame* shown = t->getSpriteFrame();
        const engine::Vec2 cell = shown ? shown->getRect().origin : engine::Vec2(-1, -1);
        const engine::Rect box = t->getBoundingBox();
        std::snprintf(part, sizeof part, " |%d%d %.6g,%.6g %.6gx%.6g %d frame %.6g,%.6g", t->getIsUp(), t->getIsDying(),
                      t->getPositionX(), t->getPositionY(), box.size.width, box.size.height, t->getOpacity(), cell.x,
                      cell.y);
        line += part;
    }
    HUD* hud = Util::hud();
    std::snprintf(part, sizeof part, " score %d coins %d nodes %zu", hud->getScore(), hud->getCoinsEarned(),
                  hud->getChildrenCount());
    return line + part;
}

// One game from a stock of power-ups, played by the bot until its game over
// (or ten simulated minutes). With a trace, every frame adds a line of what
// the game and the bot can see, and the log's lines follow.
Played play(const bots::GamePlayerBot::Settings& settings, int stock, bool unseen = false,
            std::vector<std::string>* trace = nullptr) {
    Played out;
    engine::TestDriver::Options options;
    options.seed = 21;
    options.keepLog = trace != nullptr;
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
    rank_event = 0;  // the process-wide rank of the last promotion: each game here starts as a fresh process
    engine::Director* director = driver->director();
    director->setFramesUnseen(unseen);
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
        if (trace) trace->push_back(seen(frame));
    }
    if (trace) trace->insert(trace->end(), driver->logLines().begin(), driver->logLines().end());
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

// A game whose frames no one sees (as the headless program and the lab play
// them) is the same game frame for frame: the steps the action manager skips
// change nothing the game, the bot or the log can tell.
TEST(GamePlayerBot, AGameNoOneSeesIsTheSameGameFrameForFrame) {
    bots::GamePlayerBot::Settings eager;
    eager.powerUpChance = 0.2;  // bombs and Shakabulas: particles and fades
    std::vector<std::string> drawn, unseen;
    const Played a = play(eager, 3, false, &drawn);
    const Played b = play(eager, 3, true, &unseen);
    EXPECT_GT(a.bombsUsed + a.shakabulasUsed, 0);
    EXPECT_GT(drawn.size(), 600u);
    for (std::size_t i = 0; i < drawn.size() && i < unseen.size(); ++i) ASSERT_EQ(unseen[i], drawn[i]) << "line " << i;
    EXPECT_EQ(unseen.size(), drawn.size());
    EXPECT_EQ(b.score, a.score);
}
