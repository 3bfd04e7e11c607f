// The game's catalogue keeps its lists alive as long as it lives. What it
// sells and at which price is tested through the store's boxes (StoreTest).
#include "Classes/ZarketaStoreAssets.h"

#include "engine/base/Ref.h"
#include "services/inventory/VirtualItems.h"

#include <gtest/gtest.h>

namespace {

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
