#pragma once
// Events handed to listeners. They live on the dispatcher's caller's stack
// for the length of one dispatch.
#include <cstddef>
#include <string>
#include <vector>

namespace engine {

class Node;
class Touch;

class Event {
public:
    enum class Type { TOUCH, KEYBOARD, CUSTOM };
    explicit Event(Type type) : _type(type) {}
    virtual ~Event() = default;

    Type getType() const { return _type; }
    // No further listener gets this event.
    void stopPropagation() { _stopped = true; }
    bool isStopped() const { return _stopped; }
    // The node of the listener being called (null for fixed-priority listeners).
    Node* getCurrentTarget() const { return _currentTarget; }
    void setCurrentTarget(Node* node) { _currentTarget = node; }

private:
    Type _type;
    bool _stopped = false;
    Node* _currentTarget = nullptr;
};

class EventTouch : public Event {
public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };
    // The touches of one event, in order.
    class Touches {
    public:
        Touches(Touch* const* first, std::size_t count) : _first(first), _count(count) {}
        Touch* const* begin() const { return _first; }
        Touch* const* end() const { return _first + _count; }
        std::size_t size() const { return _count; }

    private:
        Touch* const* _first;
        std::size_t _count;
    };

    // One touch (what a touch screen hands over), kept without an allocation.
    EventTouch(EventCode code, Touch* touch) : Event(Type::TOUCH), _code(code), _single(touch) {}
    EventTouch(EventCode code, std::vector<Touch*> touches)
        : Event(Type::TOUCH), _code(code), _touches(std::move(touches)), _many(true) {}
    EventCode getEventCode() const { return _code; }
    Touches getTouches() const { return _many ? Touches(_touches.data(), _touches.size()) : Touches(&_single, 1); }

private:
    EventCode _code;
    Touch* _single = nullptr;
    std::vector<Touch*> _touches;
    bool _many = false;
};

class EventCustom : public Event {
public:
    explicit EventCustom(std::string name) : Event(Type::CUSTOM), _name(std::move(name)) {}
    const std::string& getEventName() const { return _name; }
    // What the sender passed; valid only during the dispatch.
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

private:
    std::string _name;
    void* _userData = nullptr;
};

}  // namespace engine
