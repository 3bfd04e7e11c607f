/*
 * Drives the store screen through a scripted driver and checks what a player would see and hear.
 * Tests put coins in the balance, open the store through the fixture, tap at fixed cells and then
 * read balances, the coin label, the notice, played sounds and the log. Opening clears the log and
 * the audio record, so sound counts begin at the opened store. The later tests cover overlapping
 * notices, the two ways back to the base scene, and the listeners left after closing.
 */
#include "Classes/Store.h"

#include "Classes/ZarketaStoreAssets.h"
#include "engine/app/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "services/inventory/VirtualItems.h"
#include "tests/game/ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The boxes' cells, in design units of the 1920 x 1080 screen.
const engine::Vec2 kExtraLife{0.165f * 1920, 0.7f * 1080};
const engine::Vec2 kBomb{0.165f * 1920, 0.3f * 1080};
const engine::Vec2 kShield{0.83f * 1920, 0.7f * 1080};

class StoreTest : public screens::ScreenTest {
protected:
    Store* openStore() {
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
        // so can't stand in a function that returns a pointer.
        Store* store = push<Store>(Store::createScene());
        EXPECT_NE(store, nullptr);
        driver->clearLog();
        driver->audio()->clear();
        return store;
    }
    // Steps one frame after the tap, so callers check the state once that frame has run.
    void tapAndStep(const engine::Vec2& at) {
        driver->tap(at);
        driver->step();
    }
};

TEST_F(StoreTest, ShowsTheBalanceAndAPurchaseOrAFailureWithItsNotice) {
    give("coins", 800);
    Store* store = openStore();
    ASSERT_TRUE(coinNumber);
    EXPECT_EQ(coinNumber->getString(), "800");

    // 800 coins less the price of 750 leaves 50, so the same tap further down is 700 short and
    // must change neither balance.
    tapAndStep(kExtraLife);
    EXPECT_EQ(coins(), 50);
    EXPECT_EQ(balance("heart"), 1);
    EXPECT_EQ(coinNumber->getString(), "50");
    EXPECT_EQ(store->getNoticeLabel()->getString(), Store::kBoughtText);
    // Once from the notice, once from the store's event handler.
    EXPECT_EQ(played("purchase_sound.aac"), 2);
    EXPECT_EQ(played("click_button.aac"), 0);

    // Cleared so that the counts below belong to the refused purchase alone.
    driver->audio()->clear();
    tapAndStep(kExtraLife);
    EXPECT_EQ(coins(), 50);
    EXPECT_EQ(balance("heart"), 1);
    EXPECT_EQ(coinNumber->getString(), "50");
    EXPECT_EQ(store->getNoticeLabel()->getString(), Store::kInsufficientText);
    EXPECT_EQ(played("click_button.aac"), 1);
    EXPECT_EQ(played("purchase_sound.aac"), 0);
    EXPECT_TRUE(driver->hasLog("StoreAScene::getItemBalance"));
    EXPECT_TRUE(driver->hasLog("Bad Error"));
}

TEST_F(StoreTest, TheCoinLabelFollowsTheBalanceEventWithoutARead) {
    openStore();
    // Given after the store has opened, so the balance read while opening can't account for the
    // new text.
    give("coins", 321);
    EXPECT_EQ(coinNumber->getString(), "321");
}

// Every good of the game's catalogue has its box: a coin short buys nothing,
// the price buys it (a pack adds its amount of the good it holds).
TEST_F(StoreTest, EveryBoxBuysItsItemAtItsPrice) {
    struct Case {
        const char* item;
        engine::Vec2 at;
        int price, added;
        const char* balanceOf;
    };
    const Case cases[] = {
        {"heart", kExtraLife, 750, 1, "heart"},
        {"heart_3", {0.495f * 1920, 0.7f * 1080}, 2000, 3, "heart"},
        {"shield", kShield, 2000, 1, "shield"},
        {"bomb", kBomb, 250, 1, "bomb"},
        {"shakabula", {0.495f * 1920, 0.3f * 1080}, 5000, 1, "shakabula"},
    };
    // Comparing the two sets fails in both directions: a good without a case here, or a case whose
    // item the catalogue lacks.
    std::set<std::string> catalogue, boxes;
    services::ItemArray* goods = ZarketaStoreAssets::create()->getGoods();
    for (std::size_t i = 0; i < goods->count(); ++i)
        catalogue.insert(goods->getObjectAtIndexAs<services::VirtualItem>(i)->getItemId());
    for (const Case& c : cases) boxes.insert(c.item);
    EXPECT_EQ(boxes, catalogue);

    openStore();
    // Each pass ends with no coins, which the exact coin checks of the next one rely on. For the
    // pack, 1999 coins buy nothing, one more makes 2000, and the heart balance grows by 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        give("coins", c.price - 1);
        // Read afresh in each pass, since the single heart and the pack of three raise the same
        // balance.
        const int before = balance(c.balanceOf);
        tapAndStep(c.at);
        EXPECT_EQ(coins(), c.price - 1);
        EXPECT_EQ(balance(c.balanceOf), before);
        give("coins", 1);
        tapAndStep(c.at);
        EXPECT_EQ(coins(), 0);
        EXPECT_EQ(balance(c.balanceOf), before + c.added);
    }
}

TEST_F(StoreTest, ASecondNoticeRunsBesideTheFirst) {
    // Exactly two bombs at 250, so a balance of 0 shows that the second tap also bought while the
    // first notice was running.
    give("coins", 500);
    Store* store = openStore();
    engine::Sprite* panel = store->getNoticePanel();
    const float p = panel->getContentSize().height;
    EXPECT_FLOAT_EQ(panel->getPositionY(), -p);

    tapAndStep(kBomb);
    driver->advance(0.5f);
    tapAndStep(kBomb);
    EXPECT_EQ(panel->getNumberOfRunningActions(), 2u);
    EXPECT_EQ(coins(), 0);

    driver->advance(1.0f);  // the first is up and waiting
    EXPECT_NEAR(panel->getPositionY(), p / 2, 1.0f);
    driver->advance(4.0f);  // both have gone down
    EXPECT_EQ(panel->getNumberOfRunningActions(), 0u);
    // The panel comes to rest at half its height below zero, not at the full height below where it
    // began.
    EXPECT_NEAR(panel->getPositionY(), -p / 2, 0.01f);
}

TEST_F(StoreTest, TheBackButtonClicksAndTheBackKeyDoesNot) {
    openStore();
    driver->tap(engine::Vec2(40, 1060));  // the back button in the top-left corner
    driver->step();
    EXPECT_EQ(driver->runningScene(), base);
    EXPECT_EQ(played("click_button.aac"), 1);

    // Reopening empties the audio record, so the click of the button above isn't counted against
    // the key.
    openStore();
    driver->releaseKey(engine::KeyCode::KEY_ESCAPE);
    driver->step();
    EXPECT_EQ(driver->runningScene(), base);
    EXPECT_EQ(played("click_button.aac"), 0);
    EXPECT_TRUE(driver->hasLog("Key press detected: 6"));
    EXPECT_TRUE(driver->hasLog("it shud get here"));
}

TEST_F(StoreTest, ACoinGiftAfterTheStoreClosedReachesNoStore) {
    engine::EventDispatcher* events = driver->director()->getEventDispatcher();
    // Counted before the store opens, so an equal count after closing shows that its listeners
    // went with it.
    const std::size_t listeners = events->getListenerCount();
    openStore();
    driver->releaseKey(engine::KeyCode::KEY_BACKSPACE);
    driver->step(2);  // popped, then destroyed with its scene
    EXPECT_FALSE(coinNumber);
    EXPECT_EQ(events->getListenerCount(), listeners);
    give("coins", 40);  // as at the end of the next game
    EXPECT_EQ(coins(), 40);
}

}  // namespace
