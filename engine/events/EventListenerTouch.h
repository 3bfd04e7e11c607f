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

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    void setSwallowTouches(bool swallow) { _swallow = swallow; }
    bool isSwallowTouches() const { return _swallow; }
    bool checkAvailable() const override { return static_cast<bool>(onTouchBegan); }

    // Touch ids this listener has claimed and not yet seen end.
    bool hasClaimed(int touchId) const;
    void claim(int touchId);
    void unclaim(int touchId);

private:
    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}
    bool _swallow = false;
    std::vector<int> _claimed;
};

}  // namespace engine
