/*
 * Out-of-line half of the catalogue's array: creation, destruction and appending; reads stay
 * inline.
 */
#include "services/inventory/StoreAssets.h"

#include "engine/base/Create.h"

namespace services {

ItemArray* ItemArray::create() { return engine::create(new ItemArray()); }

ItemArray::~ItemArray() = default;

void ItemArray::addObject(engine::Ref* object) { _objects.pushBack(object); }

}  // namespace services
