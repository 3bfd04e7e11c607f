#pragma once
// The native half of the bridge: the registered selectors in order of
// registration, and the delivery of incoming calls to their handlers.
#include "services/bridge/NativeBridge.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace services {

class SelectorTable {
public:
    SelectorTable() = default;
    ~SelectorTable() { *_alive = false; }
    SelectorTable(const SelectorTable&) = delete;
    SelectorTable& operator=(const SelectorTable&) = delete;

    // False (logged) when the handler or target is missing.
    bool add(const std::string& group, const std::string& selector, BridgeHandler handler, engine::Node* target);
    // Removes every registration of the group; returns how many went.
    std::size_t removeGroup(const std::string& group);
    // Removes the group's registrations with that target; returns how many went.
    std::size_t removeSelectors(const std::string& group, const engine::Node* target);

    // Delivers a call: the earliest registration of the selector still in
    // place gets it at the next frame, as a call-function action run on its
    // target, so a paused layer holds it until it resumes and a layer removed
    // before then never runs it. A layer whose scene is covered by another
    // (not running) may never be uncovered, so its call runs at the next frame
    // all the same, provided the registration is still in place then. The
    // parameters are copied with every scalar turned into its text. False when
    // no registration has that selector (dropped).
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
        std::uint64_t id;  // unique per registration
    };
    bool holds(std::uint64_t id) const;

    std::vector<Entry> _entries;  // in order of registration
    std::uint64_t _nextId = 1;
    // Calls waiting for the next frame check it, so none reaches a table that is gone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace services
