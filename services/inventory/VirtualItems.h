#pragma once
// The kinds of item a catalogue declares to the inventory service: a virtual
// currency, goods bought with it (single-use goods and packs of them),
// currency packs, and categories that group goods. Every item is a
// reference-counted engine object with a fixed item id; nothing changes an
// item once it is built.
#include "engine/base/Ref.h"

#include <string>
#include <vector>

namespace services {

class VirtualItem : public engine::Ref {
public:
    const std::string& getItemId() const { return _itemId; }
    const std::string& getName() const { return _name; }
    const std::string& getDescription() const { return _description; }

protected:
    VirtualItem(std::string name, std::string description, std::string itemId)
        : _name(std::move(name)), _description(std::move(description)), _itemId(std::move(itemId)) {}

private:
    std::string _name;
    std::string _description;
    std::string _itemId;
};

// A currency: its balance is what goods are paid with.
class VirtualCurrency : public VirtualItem {
public:
    // Autoreleased.
    static VirtualCurrency* create(const std::string& name, const std::string& description, const std::string& itemId);

protected:
    using VirtualItem::VirtualItem;
};

// An item with a price.
class PurchasableVirtualItem : public VirtualItem {
public:
    // How it is paid for: an amount of a virtual currency, or through the
    // app store with real money (marketProductId names the product).
    enum class PurchaseKind { WithVirtualItem, WithMarket };

    PurchaseKind getPurchaseKind() const { return _purchaseKind; }
    // The currency item id and the amount of it a purchase takes.
    const std::string& getPriceItemId() const { return _priceItemId; }
    int getPrice() const { return _price; }
    const std::string& getMarketProductId() const { return _marketProductId; }

protected:
    PurchasableVirtualItem(std::string name, std::string description, std::string itemId, std::string priceItemId,
                           int price)
        : VirtualItem(std::move(name), std::move(description), std::move(itemId)),
          _purchaseKind(PurchaseKind::WithVirtualItem), _priceItemId(std::move(priceItemId)), _price(price) {}
    PurchasableVirtualItem(std::string name, std::string description, std::string itemId,
                           std::string marketProductId)
        : VirtualItem(std::move(name), std::move(description), std::move(itemId)),
          _purchaseKind(PurchaseKind::WithMarket), _marketProductId(std::move(marketProductId)) {}

private:
    PurchaseKind _purchaseKind;
    std::string _priceItemId;
    int _price = 0;
    std::string _marketProductId;
};

// A good the player owns a count of.
class VirtualGood : public PurchasableVirtualItem {
protected:
    using PurchasableVirtualItem::PurchasableVirtualItem;
};

// A counted good that is used up unit by unit ("bomb", "heart").
class SingleUseVirtualGood : public VirtualGood {
public:
    // Autoreleased. Paid with price units of the currency priceItemId.
    static SingleUseVirtualGood* create(const std::string& name, const std::string& description,
                                        const std::string& itemId, const std::string& priceItemId, int price);

protected:
    using VirtualGood::VirtualGood;
};

// A pack that keeps no balance of its own: buying or giving one adds
// getGoodAmount() units to the single-use good getGoodItemId().
class SingleUsePackVirtualGood : public VirtualGood {
public:
    // Autoreleased.
    static SingleUsePackVirtualGood* create(const std::string& name, const std::string& description,
                                            const std::string& itemId, const std::string& goodItemId,
                                            int goodAmount, const std::string& priceItemId, int price);
    const std::string& getGoodItemId() const { return _goodItemId; }
    int getGoodAmount() const { return _goodAmount; }

protected:
    SingleUsePackVirtualGood(std::string name, std::string description, std::string itemId, std::string goodItemId,
                             int goodAmount, std::string priceItemId, int price)
        : VirtualGood(std::move(name), std::move(description), std::move(itemId), std::move(priceItemId), price),
          _goodItemId(std::move(goodItemId)), _goodAmount(goodAmount) {}

private:
    std::string _goodItemId;
    int _goodAmount;
};

// An amount of a currency sold through the app store for real money. Giving
// one adds getCurrencyAmount() units of getCurrencyItemId().
class VirtualCurrencyPack : public PurchasableVirtualItem {
public:
    // Autoreleased.
    static VirtualCurrencyPack* create(const std::string& name, const std::string& description,
                                       const std::string& itemId, int currencyAmount,
                                       const std::string& currencyItemId, const std::string& marketProductId);
    int getCurrencyAmount() const { return _currencyAmount; }
    const std::string& getCurrencyItemId() const { return _currencyItemId; }

protected:
    VirtualCurrencyPack(std::string name, std::string description, std::string itemId, int currencyAmount,
                        std::string currencyItemId, std::string marketProductId)
        : PurchasableVirtualItem(std::move(name), std::move(description), std::move(itemId),
                                 std::move(marketProductId)),
          _currencyAmount(currencyAmount), _currencyItemId(std::move(currencyItemId)) {}

private:
    int _currencyAmount;
    std::string _currencyItemId;
};

// A named group of goods, by item id, in order. Display only.
class VirtualCategory : public engine::Ref {
public:
    // Autoreleased.
    static VirtualCategory* create(const std::string& name, const std::vector<std::string>& goodItemIds);
    const std::string& getName() const { return _name; }
    const std::vector<std::string>& getGoodItemIds() const { return _goodItemIds; }

protected:
    VirtualCategory(std::string name, std::vector<std::string> goodItemIds)
        : _name(std::move(name)), _goodItemIds(std::move(goodItemIds)) {}

private:
    std::string _name;
    std::vector<std::string> _goodItemIds;
};

}  // namespace services
