// The game's catalogue: its currency, goods and category, and the lists it
// keeps alive.
#include "Classes/ZarketaStoreAssets.h"

#include "engine/base/Ref.h"
#include "services/inventory/VirtualItems.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(ZarketaStoreAssetsTest, DeclaresTheCurrencyTheGoodsAndTheCategory) {
    // create() leaves its object to the pool, and this test never retains it, so the catalogue and
    // the items read from it are used only while this pool is open.
    engine::AutoreleasePool pool;
    ZarketaStoreAssets* assets = ZarketaStoreAssets::create();

    ASSERT_EQ(assets->getCurrencies()->count(), 1u);
    auto* coins = assets->getCurrencies()->getObjectAtIndexAs<services::VirtualCurrency>(0);
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->getItemId(), "coins");
    EXPECT_EQ(coins->getName(), "Coins");
    EXPECT_EQ(coins->getDescription(), "Use coins to buy power ups and extra lives");

    struct Good {
        const char* id;
        const char* name;
        const char* description;
        int price;
        const char* packOf;  // null for a single-use good
        int packAmount;
    };
    // The rows are matched to the goods by index, so the order is checked too. Both heart goods
    // are named "Heart", which leaves the id to tell them apart: the pack gives 3 for 2000, where
    // three single ones cost 2250.
    const Good expected[] = {
        {"shakabula", "Shakabula", "Take out all the terrorists with one blow", 5000, nullptr, 0},
        {"bomb", "Bomb", "Takes out a number of terrorists at once", 250, nullptr, 0},
        {"heart", "Heart", "Gives you a single extra life", 750, nullptr, 0},
        {"heart_3", "Heart", "More extra lives to go around", 2000, "heart", 3},
        {"shield", "Shield", "Protects you for a limited time only", 2000, nullptr, 0},
    };
    // A wrong count ends the test here, before the loop indexes past the end of a shorter list.
    ASSERT_EQ(assets->getGoods()->count(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Good& g = expected[i];
        auto* good = assets->getGoods()->getObjectAtIndexAs<services::VirtualGood>(i);
        ASSERT_NE(good, nullptr) << i;
        EXPECT_EQ(good->getItemId(), g.id);
        EXPECT_EQ(good->getName(), g.name) << g.id;
        EXPECT_EQ(good->getDescription(), g.description) << g.id;
        EXPECT_EQ(good->getPurchaseKind(), services::PurchasableVirtualItem::PurchaseKind::WithVirtualItem);
        EXPECT_EQ(good->getPriceItemId(), "coins") << g.id;
        EXPECT_EQ(good->getPrice(), g.price) << g.id;
        // The cast gives null for a good of another type, so one lookup serves both branches: a
        // pack must name the good it holds and how many, and the rest must be single-use goods.
        auto* pack = dynamic_cast<services::SingleUsePackVirtualGood*>(good);
        if (g.packOf) {
            ASSERT_NE(pack, nullptr) << g.id;
            EXPECT_EQ(pack->getGoodItemId(), g.packOf);
            EXPECT_EQ(pack->getGoodAmount(), g.packAmount);
        } else {
            EXPECT_EQ(pack, nullptr) << g.id;
            EXPECT_NE(dynamic_cast<services::SingleUseVirtualGood*>(good), nullptr) << g.id;
        }
    }

    ASSERT_EQ(assets->getCategories()->count(), 1u);
    auto* category = assets->getCategories()->getObjectAtIndexAs<services::VirtualCategory>(0);
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->getName(), "Power Ups");
    // Order counts in this comparison. The two heart goods are for sale but belong to no category.
    EXPECT_EQ(category->getGoodItemIds(), (std::vector<std::string>{"shakabula", "bomb", "shield"}));

    // Repeated calls must keep giving version 0 and an empty list, never null, for the currency
    // packs.
    for (int call = 0; call < 3; ++call) {
        EXPECT_EQ(assets->getVersion(), 0);
        ASSERT_NE(assets->getCurrencyPacks(), nullptr);
        EXPECT_EQ(assets->getCurrencyPacks()->count(), 0u);
    }
}

TEST(ZarketaStoreAssetsTest, TheCatalogueKeepsItsListsAliveAndReleasesThemWhenGone) {
    services::ItemArray* goods = nullptr;
    {
        engine::AutoreleasePool pool;
        ZarketaStoreAssets* assets = ZarketaStoreAssets::create();
        // Taken before the pool is cleared, or clearing it would destroy the catalogue.
        assets->retain();
        pool.clear();  // only the catalogue's own references are left
        goods = assets->getGoods();
        EXPECT_EQ(goods->getReferenceCount(), 1u);
        // The list goes from 1 reference to 2, and the catalogue's end takes it back to 1. Without
        // this one the list would be freed with the catalogue and the checks below would read
        // freed memory.
        goods->retain();
        assets->release();
        EXPECT_EQ(goods->getReferenceCount(), 1u) << "the destructor released its list";
        // The list still holds its items.
        EXPECT_EQ(goods->count(), 5u);
    }
    // Gives back the test's own reference, the last one, which frees the list after the pool has
    // closed.
    goods->release();
}

}  // namespace
