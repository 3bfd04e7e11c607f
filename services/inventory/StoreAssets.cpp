/*
 * Autoreleased lists for the catalogue; a caller that keeps one past the current pool must retain
 * it.
 */
#include "services/inventory/StoreAssets.h"

namespace services {

ItemArray* ItemArray::create() {
    auto* array = new ItemArray();
    array->autorelease();
    return array;
}

ItemArray::~ItemArray() = default;

void ItemArray::addObject(engine::Ref* object) { _objects.pushBack(object); }

}  // namespace services
