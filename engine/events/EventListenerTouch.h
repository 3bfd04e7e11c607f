#pragma once
// Single-touch listener. onTouchBegan returns true to claim the touch; only
// claiming listeners get its moves, end or cancel. With swallowing on, a
// claimed touch goes to no listener after this one.
#include "engine/events/EventListener.h"

#include <functional>
#include <vector>

namespace engine {

class Event;
class Touch;

class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();
    // A listener that hands the four phases to the target's onTouchBegan,
    // onTouchMoved, onTouchEnded and onTouchCancelled (layers and widgets).
    template <class Target>
    static EventListenerTouchOneByOne* createForwardingTo(Target* target, bool swallow) {
        auto* listener = create();
        listener->setSwallowTouches(swallow);
        listener->onTouchBegan = [target](Touch* t, Event* e) { return target->onTouchBegan(t, e); };
        listener->onTouchMoved = [target](Touch* t, Event* e) { target->onTouchMoved(t, e); };
        listener->onTouchEnded = [target](Touch* t, Event* e) { target->onTouchEnded(t, e); };
        listener->onTouchCancelled = [target](Touch* t, Event* e) { target->onTouchCancelled(t, e); };
        return listener;
    }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    void setSwallowTouches(bool swallow) { _swallow = swallow; }
    bool isSwallowTouches() const { return _swallow; }
    bool checkAvailable() const override { return static_cast<bool>(onTouchBegan); }

    // Touch ids this listener has claimed and not yet seen end.
    bool hasClaimed(int touchId) const { return !_claimed.empty() && findClaim(touchId); }
    bool hasClaims() const { return !_claimed.empty(); }
    void claim(int touchId);
    void unclaim(int touchId) {
        if (!_claimed.empty()) dropClaim(touchId);
    }

private:
    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}
    bool findClaim(int touchId) const;
    void dropClaim(int touchId);
    bool _swallow = false;
    std::vector<int> _claimed;
};

}  // namespace engine
