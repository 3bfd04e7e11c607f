#pragma once
// The catalogue the inventory service is initialised with, and the
// reference-counted array its lists are made of.
#include "engine/base/Ref.h"
#include "engine/scene/RefVector.h"

#include <cstddef>
#include <vector>

namespace services {

// An array of reference-counted objects holding one reference on each.
class ItemArray : public engine::Ref {
public:
    // Autoreleased, empty.
    static ItemArray* create();
    ~ItemArray() override;

    void addObject(engine::Ref* object);  // retains; null is ignored
    std::size_t count() const { return _objects.size(); }
    engine::Ref* getObjectAtIndex(std::size_t index) const {
        return _objects.at(index);
    }
    // The element as T, or null when it is missing or of another kind.
    template <class T>
    T* getObjectAtIndexAs(std::size_t index) const {
        return dynamic_cast<T*>(getObjectAtIndex(index));
    }
    std::vector<engine::Ref*>::const_iterator begin() const { return _objects.begin(); }
    std::vector<engine::Ref*>::const_iterator end() const { return _objects.end(); }

protected:
    ItemArray() = default;

private:
    engine::RefVector<engine::Ref> _objects;
};

// What the game implements to declare its items. Each list holds items of
// one kind (VirtualItems.h): currencies (VirtualCurrency), goods
// (VirtualGood subclasses), currency packs (VirtualCurrencyPack) and
// categories (VirtualCategory). The implementation keeps the lists alive for
// its whole life; the service keeps its own references to the items.
class StoreAssets : public engine::Ref {
public:
    ~StoreAssets() override = default;
    virtual int getVersion() = 0;
    virtual ItemArray* getCurrencies() = 0;
    virtual ItemArray* getGoods() = 0;
    virtual ItemArray* getCurrencyPacks() = 0;
    virtual ItemArray* getCategories() = 0;
};

}  // namespace services
