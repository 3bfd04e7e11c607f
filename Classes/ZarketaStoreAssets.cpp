/*
 * Fills the catalogue that the inventory service reads: init makes the items and files them into
 * four lists, which the getters then hand out. Items refer to one another by id text, so an id
 * used as a price or as a pack's content must match the id its item was created with. The lists
 * stay owned by this object, and the getters lend plain pointers.
 */
#include "Classes/ZarketaStoreAssets.h"

#include "engine/base/Create.h"
#include "services/inventory/VirtualItems.h"

using services::ItemArray;
using services::SingleUsePackVirtualGood;
using services::SingleUseVirtualGood;
using services::VirtualCategory;
using services::VirtualCurrency;

ZarketaStoreAssets* ZarketaStoreAssets::create() {
    return engine::create(new ZarketaStoreAssets(), &ZarketaStoreAssets::init);
}

bool ZarketaStoreAssets::init() {
    const std::string coins = kCoinsId;

    ItemArray* currencies = ItemArray::create();
    currencies->addObject(VirtualCurrency::create("Coins", "Use coins to buy power ups and extra lives", coins));

    ItemArray* goods = ItemArray::create();
    goods->addObject(SingleUseVirtualGood::create("Shakabula", "Take out all the terrorists with one blow",
                                                  kShakabulaId, coins, 5000));
    goods->addObject(
        SingleUseVirtualGood::create("Bomb", "Takes out a number of terrorists at once", kBombId, coins, 250));
    goods->addObject(SingleUseVirtualGood::create("Heart", "Gives you a single extra life", kHeartId, coins, 750));
    // Both heart goods show the same name, so only their ids tell them apart. The pack grants 3 of
    // the single heart for 2000 coins, against 3 x 750 = 2250 bought singly.
    goods->addObject(SingleUsePackVirtualGood::create("Heart", "More extra lives to go around", kHeartPackId, kHeartId,
                                                      3, coins, 2000));
    goods->addObject(
        SingleUseVirtualGood::create("Shield", "Protects you for a limited time only", kShieldId, coins, 2000));

    ItemArray* categories = ItemArray::create();
    // The hearts are in no category, so they are reached through the goods list.
    categories->addObject(VirtualCategory::create("Power Ups", {kShakabulaId, kBombId, kShieldId}));

    _currencies = currencies;
    _goods = goods;
    // No currency packs are offered; the list is empty rather than null, so a caller can still
    // walk it.
    _currencyPacks = ItemArray::create();
    _categories = categories;
    return true;
}

ZarketaStoreAssets::~ZarketaStoreAssets() {
    _currencies.reset();
    _goods.reset();
    _currencyPacks.reset();
    _categories.reset();
}

int ZarketaStoreAssets::getVersion() { return 0; }
ItemArray* ZarketaStoreAssets::getCurrencies() { return _currencies; }
ItemArray* ZarketaStoreAssets::getGoods() { return _goods; }
ItemArray* ZarketaStoreAssets::getCurrencyPacks() { return _currencyPacks; }
ItemArray* ZarketaStoreAssets::getCategories() { return _categories; }
