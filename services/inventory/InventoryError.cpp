/*
 * Maps each inventory error code to the fixed text used for it in log lines.
 */
#include "services/inventory/InventoryError.h"

namespace services {

const char* InventoryError::codeName(Code code) {
    switch (code) {
        case Code::None: return "None";
        case Code::NotInitialized: return "NotInitialized";
        case Code::UnknownItem: return "UnknownItem";
        case Code::NotPurchasable: return "NotPurchasable";
        case Code::InsufficientFunds: return "InsufficientFunds";
        case Code::InsufficientBalance: return "InsufficientBalance";
        case Code::InvalidAmount: return "InvalidAmount";
        case Code::StorageUnavailable: return "StorageUnavailable";
        case Code::StorageFailure: return "StorageFailure";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn about an unhandled code.
    return "Unknown";
}

}  // namespace services
