#pragma once
// The error an inventory operation stores in the caller's error slot.
#include <string>

namespace services {

class InventoryError {
public:
    enum class Code {
        None = 0,
        NotInitialized,       // initShared has not run
        UnknownItem,          // no such item id in the catalogue
        NotPurchasable,       // the item cannot be bought with a virtual currency here
        InsufficientFunds,    // fewer currency units than the price
        InsufficientBalance,  // a take of more than the balance
        InvalidAmount,        // a negative amount, or a balance that would overflow
        StorageUnavailable,   // the balance database could not be opened
        StorageFailure,       // a read or write of the balance database failed
    };

    InventoryError() = default;
    InventoryError(Code code, std::string message) : _code(code), _message(std::move(message)) {}

    // True when an error is stored.
    explicit operator bool() const { return _code != Code::None; }
    Code getCode() const { return _code; }
    const std::string& getMessage() const { return _message; }
    // Back to "no error": callers clear the slot before an operation.
    void clear() {
        _code = Code::None;
        _message.clear();
    }
    static const char* codeName(Code code);

private:
    Code _code = Code::None;
    std::string _message;
};

}  // namespace services
