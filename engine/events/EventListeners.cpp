/*
 * Holds the out-of-line parts of the touch, keyboard and custom listeners: factories that return
 * autoreleased objects, the touch listener's list of claimed ids, and the call into a custom
 * callback.
 */
#include "engine/events/Event.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouch.h"

#include <algorithm>

namespace engine {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new EventListenerTouchOneByOne();
    listener->autorelease();
    return listener;
}

bool EventListenerTouchOneByOne::hasClaimed(int touchId) const {
    return std::find(_claimed.begin(), _claimed.end(), touchId) != _claimed.end();
}

void EventListenerTouchOneByOne::claim(int touchId) {
    if (!hasClaimed(touchId)) _claimed.push_back(touchId);
}

void EventListenerTouchOneByOne::unclaim(int touchId) {
    // With 3, 5 and 7 held, unclaim(5) moves 7 forward and cuts the tail, leaving 3 and 7 in
    // order.
    _claimed.erase(std::remove(_claimed.begin(), _claimed.end(), touchId), _claimed.end());
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    // Both key callbacks start empty, so checkAvailable() stays false until the caller sets one.
    auto* listener = new EventListenerKeyboard();
    listener->autorelease();
    return listener;
}

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback) {
    auto* listener = new EventListenerCustom();
    listener->_eventName = eventName;
    listener->_callback = callback;
    listener->autorelease();
    return listener;
}

void EventListenerCustom::invoke(EventCustom* event) const {
    // Calling an empty std::function would throw.
    if (_callback) _callback(event);
}

}  // namespace engine
