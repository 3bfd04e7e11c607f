/*
 * Keeps observers in one list in registration order and calls the matching ones on each post.
 * Callbacks may add or remove observers, or post again, while a post walks the list, so removal
 * sets a flag and flagged entries are erased once _posting, the depth of nested posts, is zero.
 */
#include "engine/events/NotificationCenter.h"

#include <algorithm>

namespace engine {

void NotificationCenter::addObserver(Ref* target, const Callback& callback, const std::string& name, Ref* sender) {
    if (!callback) return;
    // The sender is not compared, so the same target and name with another sender is ignored too.
    // A flagged entry does not count, so a callback can remove an observer and register it again.
    if (hasObserver(target, name)) return;
    _observers.push_back({target, callback, name, sender, false, _nextId++});
}

bool NotificationCenter::hasObserver(Ref* target, const std::string& name) const {
    for (const Observer& o : _observers)
        if (!o.removed && o.target == target && o.name == name) return true;
    return false;
}

void NotificationCenter::removeObserver(Ref* target, const std::string& name) {
    for (Observer& o : _observers)
        if (o.target == target && o.name == name) o.removed = true;
    if (_posting == 0)
        _observers.erase(std::remove_if(_observers.begin(), _observers.end(), [](const Observer& o) { return o.removed; }),
                         _observers.end());
}

int NotificationCenter::removeAllObservers(Ref* target) {
    int count = 0;
    for (Observer& o : _observers) {
        if (o.target == target && !o.removed) {
            o.removed = true;
            ++count;
        }
    }
    if (_posting == 0)
        _observers.erase(std::remove_if(_observers.begin(), _observers.end(), [](const Observer& o) { return o.removed; }),
                         _observers.end());
    return count;
}

void NotificationCenter::postNotification(const std::string& name, Ref* sender) {
    // Observers registered during the post are not called by it.
    unsigned long long lastId = _nextId;
    ++_posting;
    for (std::size_t i = 0; i < _observers.size(); ++i) {
        // If _nextId was 4 at the start, ids 1 to 3 can be called; an observer added by a callback
        // gets 4 and waits for a later post.
        if (_observers[i].removed || _observers[i].id >= lastId || _observers[i].name != name) continue;
        if (_observers[i].sender && sender && _observers[i].sender != sender) continue;
        Callback callback = _observers[i].callback;  // the vector may grow while it runs
        callback(sender);
    }
    if (--_posting == 0)
        _observers.erase(std::remove_if(_observers.begin(), _observers.end(), [](const Observer& o) { return o.removed; }),
                         _observers.end());
}

}  // namespace engine
