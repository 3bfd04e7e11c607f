#pragma once
// The game's catalogue for the inventory service: the coins currency and the
// five goods bought with it (a heart, a pack of three hearts, and the three
// power-ups), in one "Power Ups" category.
#include "engine/base/RefPtr.h"
#include "services/inventory/StoreAssets.h"

class ZarketaStoreAssets : public services::StoreAssets {
public:
    // Builds every item and the four lists; autoreleased. Never fails.
    static ZarketaStoreAssets* create();

    // Releases the four lists.
    ~ZarketaStoreAssets() override;
    int getVersion() override;
    services::ItemArray* getCurrencies() override;
    services::ItemArray* getGoods() override;
    services::ItemArray* getCurrencyPacks() override;
    services::ItemArray* getCategories() override;

    static constexpr const char* kCoinsId = "coins";
    static constexpr const char* kShakabulaId = "shakabula";
    static constexpr const char* kBombId = "bomb";
    static constexpr const char* kHeartId = "heart";
    static constexpr const char* kHeartPackId = "heart_3";
    static constexpr const char* kShieldId = "shield";

private:
    ZarketaStoreAssets() = default;
    bool init();

    engine::RefPtr<services::ItemArray> _currencies;
    engine::RefPtr<services::ItemArray> _goods;
    engine::RefPtr<services::ItemArray> _currencyPacks;
    engine::RefPtr<services::ItemArray> _categories;
};
