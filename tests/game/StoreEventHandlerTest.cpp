/*
 * Runs the store's event handler against an inventory service kept in a SQLite file and checks
 * what comes out: log lines, notifications, the balance event and the purchase sound. Tests give,
 * take or buy items through the service, or call the handler's reactions directly. The fixture's
 * listener records into vectors that the tests read, so a check sees whatever has gathered since
 * the last clear. The service gets its catalogue before the handler is added, and the handler is
 * removed while the service still exists. The last test works without the fixture and lets the
 * application do the start-up.
 */
#include "Classes/GameApplication.h"
#include "Classes/Missions.h"
#include "Classes/StoreEventHandler.h"
#include "Classes/ZarketaStoreAssets.h"

#include "engine/app/Director.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/events/Event.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/NotificationCenter.h"
#include "engine/testing/TestDriver.h"
#include "services/inventory/SqliteInventoryService.h"
#include "services/inventory/VirtualItems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using services::InventoryError;
using services::InventoryService;

namespace {

class StoreEventHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver = std::make_unique<engine::TestDriver>();
        dbPath = driver->writablePath() + "balances.db";
        openService();
        // Registered after openService, so nothing raised while the service opens is recorded. The
        // lambda holds this, so the vectors it fills are those of the running test.
        engine::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
            StoreEventHandler::kBalanceUpdatedEvent, [this](engine::EventCustom* e) {
                // The user data is an untyped pointer to an int; the number is copied here, so the
                // record doesn't depend on how long the event's own value lives.
                balanceEvents.push_back(*static_cast<int*>(e->getUserData()));
                // Events come after the commit: the service already reports the new balance.
                InventoryError err;
                balanceSeenInEvent.push_back(service()->getItemBalance("coins", &err));
            });
        // Drops the lines written while the service opened, among them the ready line, so a test
        // starts from an empty log.
        driver->clearLog();
    }
    void TearDown() override {
        // The handler must leave while the service still exists. The check covers a SetUp that
        // stopped before the handler was made.
        if (handler) service()->removeEventHandler(handler);
        handler.reset();
        InventoryService::destroyInstance();
        driver.reset();
    }

    // Start-up's order: common parameters, the catalogue, then the handler.
    void openService() {
        // Also used to reopen in mid-test: dbPath stays the same, so a second service reads the
        // balances the first one stored, and handler is overwritten with a new object.
        InventoryService::setInstance(std::make_unique<services::SqliteInventoryService>(dbPath));
        service()->setCommonParams({{"customSecret", engine::Value("0123456789012345678901234567890123456x")}});
        service()->initShared(ZarketaStoreAssets::create(), {});
        handler = StoreEventHandler::create();
        service()->addEventHandler(handler);
    }
    InventoryService* service() const { return InventoryService::getInstance(); }
    // Uses EXPECT because a gtest ASSERT needs a function returning void; after a failed read the
    // value is still returned and the test goes on.
    int balance(const std::string& id) const {
        InventoryError err;
        int b = service()->getItemBalance(id, &err);
        EXPECT_FALSE(err) << id << ": " << err.getMessage();
        return b;
    }
    // A failed ASSERT here returns from give only, not from the calling test, which then carries
    // on with too few items.
    void give(const std::string& id, int amount) {
        InventoryError err;
        service()->giveItem(id, amount, &err);
        ASSERT_FALSE(err) << err.getMessage();
    }
    // Keeps the lines that begin with the tag: rfind with position 0 can match only at the start,
    // so a line that merely mentions the tag later is left out.
    std::vector<std::string> handlerLines() const {
        std::vector<std::string> out;
        for (const auto& line : driver->logLines())
            if (line.rfind(StoreEventHandler::kLogTag, 0) == 0) out.push_back(line);
        return out;
    }

    std::unique_ptr<engine::TestDriver> driver;
    std::string dbPath;
    engine::RefPtr<StoreEventHandler> handler;
    std::vector<int> balanceEvents;
    // Filled in step with balanceEvents: entry i is what the service reported while event i was
    // being delivered.
    std::vector<int> balanceSeenInEvent;
};

TEST_F(StoreEventHandlerTest, BuyingTheHeartPackWithExactlyItsPrice) {
    give("coins", 2000);
    // Read before the purchase so that the check is on the gain of three, whatever the starting
    // number.
    const int hearts = balance("heart");
    // The gift has already recorded a 2000; without this clear the list would be 2000, 0 instead
    // of the single 0.
    balanceEvents.clear();
    driver->clearLog();

    InventoryError err;
    service()->buyItem("heart_3", &err);
    EXPECT_FALSE(err) << err.getMessage();
    EXPECT_EQ(balance("coins"), 0);
    EXPECT_EQ(balance("heart"), hearts + 3);
    EXPECT_EQ(balanceEvents, std::vector<int>{0});
    EXPECT_EQ(driver->playedEffects(), std::vector<std::string>{"purchase_sound.aac"});
    const auto& effect = driver->audio()->effects().back();
    EXPECT_FALSE(effect.loop);
    EXPECT_FLOAT_EQ(effect.pitch, 1.0f);
    EXPECT_FLOAT_EQ(effect.pan, 0.0f);
    EXPECT_FLOAT_EQ(effect.gain, 1.0f);
    // Compares the whole list, so order and number both count: the coins are charged (2000 - 2000
    // = 0) and the hearts added before the purchase is reported as done.
    EXPECT_EQ(handlerLines(), (std::vector<std::string>{"STOREEventHandler >>> ItemPurchaseStarted",
                                                        "STOREEventHandler >>> CurrencyBalanceChanged",
                                                        "STOREEventHandler >>> GoodBalanceChanged",
                                                        "STOREEventHandler >>> ItemPurchased"}));
}

// The other side of the price limit: a bomb costs 250, so 249 coins must leave both balances as
// they were and raise no event.
TEST_F(StoreEventHandlerTest, ABombOneCoinShortIsNotBought) {
    give("coins", 249);
    balanceEvents.clear();
    driver->clearLog();

    InventoryError err;
    service()->buyItem("bomb", &err);
    EXPECT_TRUE(err);
    EXPECT_EQ(balance("coins"), 249);
    EXPECT_EQ(balance("bomb"), 0);
    EXPECT_TRUE(balanceEvents.empty());
    EXPECT_TRUE(driver->playedEffects().empty());
    // A started line is allowed here: "ItemPurchaseStarted" doesn't contain "ItemPurchased", as
    // the two part after "ItemPurchase".
    for (const auto& line : handlerLines()) EXPECT_EQ(line.find("ItemPurchased"), std::string::npos) << line;
}

TEST_F(StoreEventHandlerTest, EveryChangeOfCoinsRaisesOneBalanceEventWithTheNewBalance) {
    give("coins", 1000);  // gift
    InventoryError err;
    service()->buyItem("bomb", &err);  // purchase
    ASSERT_FALSE(err);
    service()->takeItem("coins", 100, &err);  // take
    ASSERT_FALSE(err);
    give("bomb", 2);  // a good: no coin event
    // From zero: the gift makes 1000, the bomb takes 250 and leaves 750, the take of 100 leaves
    // 650. A missing, doubled or extra event would change the list's length.
    EXPECT_EQ(balanceEvents, (std::vector<int>{1000, 750, 650}));
    EXPECT_EQ(balanceSeenInEvent, balanceEvents);
}

TEST_F(StoreEventHandlerTest, GoodChangesArePostedWithTheGoodAndItsNewBalance) {
    std::vector<std::pair<std::string, int>> seen;
    BalanceValue* target = BalanceValue::create(0);  // any object serves as the observer's key
    // Held until the observer is removed, since the centre knows the registration by this object;
    // the matching release follows the removal.
    target->retain();
    engine::NotificationCenter::getInstance()->addObserver(
        target,
        [&seen](engine::Ref* object) {
            auto* info = dynamic_cast<services::ItemArray*>(object);
            ASSERT_NE(info, nullptr);
            // The payload is a pair by position: the good first, its new balance second. A failed
            // ASSERT leaves only this callback, and the missing entry then shows up in the final
            // comparison.
            ASSERT_EQ(info->count(), 2u);
            auto* good = info->getObjectAtIndexAs<services::VirtualGood>(0);
            auto* value = info->getObjectAtIndexAs<BalanceValue>(1);
            ASSERT_NE(good, nullptr);
            ASSERT_NE(value, nullptr);
            seen.emplace_back(good->getItemId(), value->getValue());
        },
        "onGoodBalanceChanged");
    give("coins", 5000);
    InventoryError err;
    service()->buyItem("heart_3", &err);
    ASSERT_FALSE(err);
    service()->takeItem("heart", 1, &err);
    // The callback refers to the local vector seen, so it must be gone before the test returns.
    engine::NotificationCenter::getInstance()->removeAllObservers(target);
    target->release();
    // The pack is reported as the good it contains: buying heart_3 posts "heart" with 3, and
    // taking one posts "heart" with 2. The gift of coins adds no entry.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"heart", 3}, {"heart", 2}}));
}

TEST_F(StoreEventHandlerTest, TheHandlerLearnsOfTheReadyServiceAndBalancesPersist) {
    // Start-up adds the handler after initShared; the ready event still reaches it.
    EXPECT_EQ(std::count(driver->logLines().begin(), driver->logLines().end(),
                         "STOREEventHandler >>> StoreContorllerInitialized"),
              0)
        << "cleared in SetUp";
    give("coins", 300);
    // openService puts a new handler into the member, so the old one has to be taken off the
    // service while the test can still reach it.
    service()->removeEventHandler(handler);
    driver->clearLog();
    openService();
    EXPECT_EQ(std::count(driver->logLines().begin(), driver->logLines().end(),
                         "STOREEventHandler >>> StoreContorllerInitialized"),
              1);
    EXPECT_EQ(balance("coins"), 300);
}

TEST_F(StoreEventHandlerTest, EveryReactionLogsItsLineAndPostsItsNotification) {
    // Built directly rather than taken from the catalogue, because the reactions are called
    // without any purchase and need only an object to pass on.
    auto* shield = services::SingleUseVirtualGood::create("Shield", "", "shield", "coins", 2000);
    auto* bomb = services::SingleUseVirtualGood::create("Bomb", "", "bomb", "coins", 250);
    struct Case {
        const char* line;          // after the tag
        const char* notification;  // posted with the good; null when none
        std::function<void()> raise;
    };
    const Case cases[] = {
        {"GoodEquipped", "onGoodEquipped", [&] { handler->onGoodEquipped(shield); }},
        {"GoodUnEquipped", "onGoodUnEquipped", [&] { handler->onGoodUnEquipped(shield); }},
        {"GoodUpgrade", "onGoodUpgrade", [&] { handler->onGoodUpgrade(shield, bomb); }},
        {"UnexpectedErrorInStore", nullptr, [&] { handler->onUnexpectedErrorInStore("disk gone"); }},
        {"StoreContorllerInitialized", nullptr, [&] { handler->onStoreControllerInitialized(); }},
        {"ItemPurchaseStarted", nullptr, [&] { handler->onItemPurchaseStarted(shield); }},
    };
    // onGoodBalanceChanged is watched although no case expects it, so that a stray post would make
    // the comparison fail.
    const char* const names[] = {"onGoodEquipped", "onGoodUnEquipped", "onGoodUpgrade", "onGoodBalanceChanged"};
    BalanceValue* observer = BalanceValue::create(0);
    observer->retain();
    std::vector<std::pair<std::string, engine::Ref*>> posted;
    // The callback receives only the object, so each registration carries its own name to tell the
    // notifications apart.
    for (const char* name : names)
        engine::NotificationCenter::getInstance()->addObserver(
            observer, [&posted, name](engine::Ref* object) { posted.emplace_back(name, object); }, name);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        driver->clearLog();
        posted.clear();
        c.raise();
        EXPECT_EQ(handlerLines(), std::vector<std::string>{std::string("STOREEventHandler >>> ") + c.line});
        // Compares the pointer, not just the name: for the upgrade case the object must be the
        // shield, the first argument, and not the bomb.
        if (c.notification)
            EXPECT_EQ(posted, (std::vector<std::pair<std::string, engine::Ref*>>{{c.notification, shield}}));
        else
            EXPECT_TRUE(posted.empty());
        // Not cleared between cases, so a coin event raised by an earlier case would be caught
        // here too.
        EXPECT_TRUE(balanceEvents.empty());
        EXPECT_TRUE(driver->playedEffects().empty());
    }
    engine::NotificationCenter::getInstance()->removeAllObservers(observer);
    observer->release();
}

TEST(StoreLaunchTest, LaunchStartsTheInventoryBeforeTheRanksAndTeardownRemovesTheHandler) {
    engine::TestDriver driver;
    InventoryService::setInstance(
        std::make_unique<services::SqliteInventoryService>(driver.writablePath() + "balances.db"));
    // Drops an instance left by an earlier test, so that launch has to create it and write the
    // line searched for below.
    Missions::destroyInstance();
    std::vector<int> events;
    driver.director()->getEventDispatcher()->addCustomEventListener(
        StoreEventHandler::kBalanceUpdatedEvent,
        [&events](engine::EventCustom* e) { events.push_back(*static_cast<int*>(e->getUserData())); });
    InventoryError err;
    {
        GameApplication app;
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        const auto& lines = driver.logLines();
        auto ready = std::find(lines.begin(), lines.end(), "STOREEventHandler >>> StoreContorllerInitialized");
        auto ranks = std::find(lines.begin(), lines.end(), "creating a missions singleton class");
        ASSERT_NE(ready, lines.end());
        ASSERT_NE(ranks, lines.end());
        // Positions in the log stand for order in time. Both searches must have succeeded first,
        // or an end iterator would be compared as if it were a position.
        EXPECT_LT(ready - lines.begin(), ranks - lines.begin());
        EXPECT_FALSE(driver.hasLog("before setCommonParams")) << "the secret is handed over first";

        InventoryService::getInstance()->giveItem("coins", 10, &err);
        EXPECT_FALSE(err);
        EXPECT_EQ(events, std::vector<int>{10});
    }
    driver.clearLog();
    // The application is gone but the service lives on, so the coins rise from 10 to 15 while the
    // list keeps its one entry.
    InventoryService::getInstance()->giveItem("coins", 5, &err);
    EXPECT_FALSE(err);
    EXPECT_EQ(events, std::vector<int>{10}) << "the handler left with the application";
    EXPECT_FALSE(driver.hasLog(StoreEventHandler::kLogTag));
    InventoryService::destroyInstance();
    Missions::destroyInstance();
}

}  // namespace
