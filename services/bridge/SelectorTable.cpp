#include "services/bridge/SelectorTable.h"

#include "engine/actions/ActionInstant.h"
#include "engine/app/Director.h"
#include "engine/app/Scheduler.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

#include <algorithm>

namespace services {

namespace {
// Works hand in hand with toTexts, which calls back here for each value of a map, so nested
// containers are converted at every depth. Integer keys stay integers; only the values change.
engine::Value toText(const engine::Value& value) {
    switch (value.getType()) {
        case engine::Value::Type::MAP:
            return engine::Value(SelectorTable::toTexts(value.asValueMap()));
        case engine::Value::Type::VECTOR: {
            engine::ValueVector out;
            out.reserve(value.asValueVector().size());
            for (const auto& item : value.asValueVector()) out.push_back(toText(item));
            return engine::Value(std::move(out));
        }
        case engine::Value::Type::INT_KEY_MAP: {
            engine::ValueMapIntKey out;
            for (const auto& [key, item] : value.asIntKeyMap()) out.emplace(key, toText(item));
            return engine::Value(std::move(out));
        }
        default:
            return engine::Value(value.asString());
    }
}
}  // namespace

engine::ValueMap SelectorTable::toTexts(const engine::ValueMap& params) {
    engine::ValueMap out;
    for (const auto& [key, value] : params) out.emplace(key, toText(value));
    return out;
}

bool SelectorTable::add(const std::string& group, const std::string& selector, BridgeHandler handler,
                        engine::Node* target) {
    if (!handler || !target) {
        // With both missing, the message names the handler.
        engine::logWarning("bridge: selector \"%s\" of group \"%s\" refused: no %s", selector.c_str(), group.c_str(),
                    handler ? "target" : "handler");
        return false;
    }
    // An id is handed out once, while group and selector may repeat, so a waiting call can tell
    // whether its own registration is still there.
    _entries.push_back(Entry{group, selector, std::move(handler), target, _nextId++});
    return true;
}

std::size_t SelectorTable::removeGroup(const std::string& group) {
    const std::size_t before = _entries.size();
    std::erase_if(_entries, [&](const Entry& e) { return e.group == group; });
    return before - _entries.size();
}

std::size_t SelectorTable::removeSelectors(const std::string& group, const engine::Node* target) {
    const std::size_t before = _entries.size();
    std::erase_if(_entries, [&](const Entry& e) { return e.group == group && e.target == target; });
    return before - _entries.size();
}

bool SelectorTable::deliver(const std::string& selector, const engine::ValueMap& params) const {
    auto it = std::find_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.selector == selector; });
    if (it == _entries.end()) {
        engine::logDebug("bridge: no handler for \"%s\"; call dropped", selector.c_str());
        return false;
    }
    // Handler and pointer are copied out because the call outlives this function, and a later add
    // or removeGroup would invalidate the iterator.
    engine::Node* target = it->target;
    BridgeHandler handler = it->handler;
    engine::ValueMap texts = toTexts(params);
    // Without a director there is no scheduler to use, so the call then goes to the target as an
    // action even if it is not running.
    if (target->isRunning() || !engine::Director::hasInstance()) {
        // The action belongs to the target, so it never outlives it.
        target->runAction(engine::CallFunc::create(
            [handler = std::move(handler), target, texts = std::move(texts)]() { handler(target, texts); }));
        return true;
    }
    // A covered screen: its actions wait for it to be uncovered, which may
    // never come (a title left below a newer one). A layer removes its
    // registrations before it goes, so one still in place has a live target.
    std::weak_ptr<bool> alive = _alive;
    const std::uint64_t id = it->id;
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [this, alive, id, handler = std::move(handler), target, texts = std::move(texts)]() {
            // The flag is tested before holds, because holds reads this table, which may be
            // destroyed by then.
            if (auto a = alive.lock(); a && *a && holds(id)) handler(target, texts);
        });
    return true;
}

bool SelectorTable::holds(std::uint64_t id) const {
    return std::any_of(_entries.begin(), _entries.end(), [id](const Entry& e) { return e.id == id; });
}

bool SelectorTable::has(const std::string& selector) const {
    return std::any_of(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.selector == selector; });
}

std::vector<std::string> SelectorTable::groupsFor(const std::string& selector) const {
    std::vector<std::string> groups;
    // A group that registered the selector twice is listed twice.
    for (const auto& e : _entries)
        if (e.selector == selector) groups.push_back(e.group);
    return groups;
}

}  // namespace services
