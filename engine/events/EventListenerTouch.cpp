/*
 * Keeps the touch ids a listener has claimed, each at most once; the header's inline wrappers skip
 * the search and the erase when the list is empty.
 */
#include "engine/events/EventListenerTouch.h"

#include <algorithm>

namespace engine {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new EventListenerTouchOneByOne();
    listener->autorelease();
    return listener;
}

bool EventListenerTouchOneByOne::findClaim(int touchId) const {
    return std::find(_claimed.begin(), _claimed.end(), touchId) != _claimed.end();
}

void EventListenerTouchOneByOne::claim(int touchId) {
    if (!hasClaimed(touchId)) _claimed.push_back(touchId);
}

void EventListenerTouchOneByOne::dropClaim(int touchId) {
    // An id that was not claimed leaves the list unchanged.
    _claimed.erase(std::remove(_claimed.begin(), _claimed.end(), touchId), _claimed.end());
}

}  // namespace engine
