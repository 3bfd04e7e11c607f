/*
 * Builds an autoreleased listener from an event name and a callback, and runs that callback on
 * demand; a listener built with an empty callback does nothing when invoked.
 */
#include "engine/events/EventListenerCustom.h"

#include "engine/events/Event.h"

namespace engine {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback) {
    auto* listener = new EventListenerCustom();
    listener->_eventName = eventName;
    listener->_callback = callback;
    listener->autorelease();
    return listener;
}

void EventListenerCustom::invoke(EventCustom* event) const {
    if (_callback) _callback(event);
}

}  // namespace engine
