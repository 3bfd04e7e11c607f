/*
 * Builds the catalogue's items and categories. Each factory calls a protected constructor and
 * hands the object to the autorelease pool, so a caller that keeps the result must retain it. No
 * argument is checked here: amounts, prices and item ids are stored as given, and an id that names
 * another item is just text at this point.
 */
#include "services/inventory/VirtualItems.h"

namespace services {

VirtualCurrency* VirtualCurrency::create(const std::string& name, const std::string& description,
                                         const std::string& itemId) {
    auto* item = new VirtualCurrency(name, description, itemId);
    item->autorelease();
    return item;
}

SingleUseVirtualGood* SingleUseVirtualGood::create(const std::string& name, const std::string& description,
                                                   const std::string& itemId, const std::string& priceItemId,
                                                   int price) {
    // Five arguments select the inherited constructor that sets PurchaseKind::WithVirtualItem.
    auto* item = new SingleUseVirtualGood(name, description, itemId, priceItemId, price);
    item->autorelease();
    return item;
}

SingleUsePackVirtualGood* SingleUsePackVirtualGood::create(const std::string& name, const std::string& description,
                                                           const std::string& itemId, const std::string& goodItemId,
                                                           int goodAmount, const std::string& priceItemId,
                                                           int price) {
    auto* item = new SingleUsePackVirtualGood(name, description, itemId, goodItemId, goodAmount, priceItemId, price);
    item->autorelease();
    return item;
}

VirtualCurrencyPack* VirtualCurrencyPack::create(const std::string& name, const std::string& description,
                                                 const std::string& itemId, int currencyAmount,
                                                 const std::string& currencyItemId,
                                                 const std::string& marketProductId) {
    // The base class gets four strings here, which selects the constructor that sets
    // PurchaseKind::WithMarket; getPrice() stays 0 and getPriceItemId() stays empty.
    auto* item = new VirtualCurrencyPack(name, description, itemId, currencyAmount, currencyItemId, marketProductId);
    item->autorelease();
    return item;
}

VirtualCategory* VirtualCategory::create(const std::string& name, const std::vector<std::string>& goodItemIds) {
    auto* category = new VirtualCategory(name, goodItemIds);
    category->autorelease();
    return category;
}

}  // namespace services
