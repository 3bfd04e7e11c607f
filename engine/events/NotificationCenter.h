#pragma once
// Named notifications: observers register a callback for a name (and
// optionally one sender); posting calls every matching observer in the
// order they registered. Observers may be removed while a post runs.
#include "engine/base/Ref.h"
#include "engine/base/Singleton.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class NotificationCenter : public Singleton<NotificationCenter> {
public:
    using Callback = std::function<void(Ref* object)>;

    using Singleton<NotificationCenter>::getInstance;
    using Singleton<NotificationCenter>::destroyInstance;

    // With a sender, only posts from that sender reach the observer. A second
    // registration of the same target and name is ignored.
    void addObserver(Ref* target, const Callback& callback, const std::string& name, Ref* sender = nullptr);
    void removeObserver(Ref* target, const std::string& name);
    // Removes every registration of the target; returns how many.
    int removeAllObservers(Ref* target);
    // Calls the observers of that name whose sender is unset, is `sender`, or
    // any observer when `sender` is null; `sender` is handed to each callback.
    void postNotification(const std::string& name, Ref* sender = nullptr);
    bool hasObserver(Ref* target, const std::string& name) const;

private:
    friend class Singleton<NotificationCenter>;
    NotificationCenter() = default;
    struct Observer {
        Ref* target;
        Callback callback;
        std::string name;
        Ref* sender;
        bool removed;
        unsigned long long id;
    };
    std::vector<Observer> _observers;
    unsigned long long _nextId = 1;
    int _posting = 0;
};

}  // namespace engine
