#pragma once
// The native half of the bridge: the registered selectors in order of
// registration, and the delivery of incoming calls to their handlers.
#include "services/bridge/NativeBridge.h"

#include <string>
#include <vector>

namespace services {

class SelectorTable {
public:
    // False (logged) when the handler or target is missing.
    bool add(const std::string& group, const std::string& selector, BridgeHandler handler, engine::Node* target);
    // Removes every registration of the group; returns how many went.
    std::size_t removeGroup(const std::string& group);

    // Delivers a call: the earliest registration of the selector still in
    // place gets it, as a call-function action run on its target (so it runs
    // at the next frame). The parameters are copied with every scalar turned
    // into its text. False when no registration has that selector (dropped).
    bool deliver(const std::string& selector, const engine::ValueMap& params) const;

    bool has(const std::string& selector) const;
    std::size_t size() const { return _entries.size(); }
    // The groups holding the selector, earliest registration first.
    std::vector<std::string> groupsFor(const std::string& selector) const;

    // Every scalar of the map as text; vectors and maps keep their shape.
    static engine::ValueMap toTexts(const engine::ValueMap& params);

private:
    struct Entry {
        std::string group;
        std::string selector;
        BridgeHandler handler;
        engine::Node* target;
    };
    std::vector<Entry> _entries;  // in order of registration
};

}  // namespace services
