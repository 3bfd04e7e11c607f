#pragma once
// Base of event listeners. A listener is registered with the event
// dispatcher either with a node's scene-graph priority or with a fixed
// priority, and is retained by the dispatcher while registered.
#include "engine/base/Ref.h"

namespace engine {

class Node;

class EventListener : public Ref {
public:
    enum class Type { TOUCH_ONE_BY_ONE, KEYBOARD, CUSTOM };

    Type getType() const { return _type; }
    // A disabled listener is skipped until enabled again.
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    // Set while the listener's node is paused (or not running).
    bool isPaused() const { return _paused; }
    bool isRegistered() const { return _registered; }
    // 0 for scene-graph priority listeners.
    int getFixedPriority() const { return _fixedPriority; }
    // The node of a scene-graph priority listener, else null.
    Node* getAssociatedNode() const { return _node; }
    // Order of registration (earlier first among listeners of one node).
    unsigned long long getRegistrationOrder() const { return _order; }
    // True when it has the callbacks it needs to be registered.
    virtual bool checkAvailable() const = 0;

protected:
    explicit EventListener(Type type) : _type(type) {}

private:
    friend class EventDispatcher;
    Type _type;
    bool _enabled = true;
    bool _paused = false;
    bool _registered = false;
    int _fixedPriority = 0;
    Node* _node = nullptr;
    unsigned long long _order = 0;  // order of registration
};

}  // namespace engine
