/*
 * Builds catalogue items through static factories, because the constructors are protected. Each
 * copies its arguments into a new object and passes it to engine::create. Ids that refer to other
 * items stay plain text, and no amount, price or id is checked here.
 */
#include "services/inventory/VirtualItems.h"

#include "engine/base/Create.h"

namespace services {

VirtualCurrency* VirtualCurrency::create(const std::string& name, const std::string& description,
                                         const std::string& itemId) {
    return engine::create(new VirtualCurrency(name, description, itemId));
}

SingleUseVirtualGood* SingleUseVirtualGood::create(const std::string& name, const std::string& description,
                                                   const std::string& itemId, const std::string& priceItemId,
                                                   int price) {
    // The trailing int selects the base constructor that sets WithVirtualItem; four strings alone
    // would select WithMarket.
    return engine::create(new SingleUseVirtualGood(name, description, itemId, priceItemId, price));
}

SingleUsePackVirtualGood* SingleUsePackVirtualGood::create(const std::string& name, const std::string& description,
                                                           const std::string& itemId, const std::string& goodItemId,
                                                           int goodAmount, const std::string& priceItemId,
                                                           int price) {
    // The price covers the whole pack: goodAmount 5 at price 100 costs 100, not 500.
    return engine::create(
        new SingleUsePackVirtualGood(name, description, itemId, goodItemId, goodAmount, priceItemId, price));
}

VirtualCurrencyPack* VirtualCurrencyPack::create(const std::string& name, const std::string& description,
                                                 const std::string& itemId, int currencyAmount,
                                                 const std::string& currencyItemId,
                                                 const std::string& marketProductId) {
    // Amount precedes id here, the reverse of the goods pack. The WithMarket base constructor
    // leaves getPrice() at 0.
    return engine::create(
        new VirtualCurrencyPack(name, description, itemId, currencyAmount, currencyItemId, marketProductId));
}

VirtualCategory* VirtualCategory::create(const std::string& name, const std::vector<std::string>& goodItemIds) {
    // Not a VirtualItem, so it has no item id; duplicate good ids are kept.
    return engine::create(new VirtualCategory(name, goodItemIds));
}

}  // namespace services
