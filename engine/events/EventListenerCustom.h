/*
 * Ties an event name to one callback; the constructor is private, so listeners come from create(),
 * and no member here changes either value afterwards.
 */
#pragma once
// Listener for a named custom event.
#include "engine/events/EventListener.h"

#include <functional>
#include <string>

namespace engine {

class EventCustom;

class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(const std::string& eventName,
                                       const std::function<void(EventCustom*)>& callback);
    const std::string& getEventName() const { return _eventName; }
    // An empty std::function converts to false, so a listener created without a callback reports
    // itself unavailable.
    bool checkAvailable() const override { return static_cast<bool>(_callback); }
    void invoke(EventCustom* event) const;

private:
    EventListenerCustom() : EventListener(Type::CUSTOM) {}
    std::string _eventName;
    std::function<void(EventCustom*)> _callback;
};

}  // namespace engine
