/*
 * Owns the single process-wide inventory service and creates the SQLite one on first use if none
 * was installed.
 */
#include "services/inventory/InventoryService.h"

#include "services/inventory/SqliteInventoryService.h"

namespace services {

namespace {
std::unique_ptr<InventoryService>& instanceSlot() {
    static std::unique_ptr<InventoryService> slot;
    return slot;
}
}  // namespace

InventoryService* InventoryService::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) slot = std::make_unique<SqliteInventoryService>();
    return slot.get();
}

// Destroys the previous service, so pointers from getInstance become invalid; a null makes the
// next getInstance create the default.
void InventoryService::setInstance(std::unique_ptr<InventoryService> service) { instanceSlot() = std::move(service); }

void InventoryService::destroyInstance() { instanceSlot().reset(); }

}  // namespace services
