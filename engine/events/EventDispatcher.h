#pragma once
// Delivers touch, key and custom events to registered listeners.
//
// Order of listeners for one event:
//   1. fixed priority below 0, lowest value first;
//   2. scene-graph priority, topmost node first: the reverse of drawing order
//      in the running scene (global z-order, then tree order with local
//      z-order; a node is drawn after its children of negative z-order and
//      before the others); several listeners of one node in the order they
//      were added;
//   3. fixed priority above 0, lowest value first.
// Equal fixed priorities keep the order of registration. Fixed priority 0 is
// reserved for scene-graph listeners and is refused.
//
// Scene-graph listeners are asked only when their node is in the running
// scene, running, not paused and visible with all its ancestors (hidden
// nodes get no touches; key events go to hidden nodes too). Touch and key
// input is off while a scene transition runs; custom events always flow.
// Paused listeners (those of covered scenes, say) are left out of the
// ranking altogether, so an event costs the same however many there are;
// one resumed during a dispatch is asked from the next event on.
//
// Listeners may be added or removed while an event is being delivered: a
// removed listener is not called again, and one added is called from the
// next event on.
#include "engine/base/RefPtr.h"
#include "engine/events/EventListener.h"
#include "engine/scene/RefVector.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Event;
class EventCustom;
class EventKeyboard;
class EventListenerCustom;
class EventListenerTouchOneByOne;
class EventTouch;
class Node;
class Scene;

class EventDispatcher {
public:
    EventDispatcher() = default;
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Both retain the listener; refused (logged) when it is already registered
    // or lacks its callbacks. The listener starts paused unless the node is running.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // A custom-event listener with fixed priority 1.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForType(EventListener::Type type);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();
    void setPriority(EventListener* listener, int fixedPriority);

    // Node::pause/resume call these.
    void pauseEventListenersForTarget(Node* node, bool recursive = false);
    void resumeEventListenersForTarget(Node* node, bool recursive = false);

    // Touch and key input (custom events are not affected).
    void setInputEnabled(bool enabled) { _inputEnabled = enabled; }
    bool isInputEnabled() const { return _inputEnabled; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);

    std::size_t getListenerCount() const { return _listeners.size(); }
    bool hasListenersForNode(const Node* node) const;

private:
    void dispatchTouch(EventTouch* event);
    void dispatchKeyboard(EventKeyboard* event);
    void dispatchCustom(EventCustom* event);
    using Ordered = std::shared_ptr<const RefVector<EventListener>>;
    // The listeners of one type in delivery order, held while they are called.
    Ordered orderedListeners(EventListener::Type type, const std::string* customName);
    void rankListeners(EventListener::Type type, const std::string* customName, Scene* running,
                       bool inTransition, RefVector<EventListener>& result) const;
    bool isDeliverable(const EventListener* listener) const;
    // False (logged) when the listener is registered already or lacks its callbacks.
    bool canRegister(const EventListener* listener) const;
    void registerListener(EventListener* listener);
    void setPausedForTarget(Node* node, bool recursive, bool paused);
    void unregisterAt(std::size_t index);
    // A listener came or went or changed priority: the kept orders are stale.
    void listenersChanged();

    // The delivery order of touch or key listeners, kept between events while
    // nothing it depends on has changed: the set of listeners and their
    // priorities, the running scene, and for each scene-graph listener its
    // node's ancestry with the local z-order and arrival of every node on it
    // (a node moved or reordered gets a new arrival) and its global z-order.
    // Only live nodes are looked at: each check walks up from a listener's node.
    struct OrderCache {
        struct Link {
            const Node* node;
            int localZOrder;
            std::uint64_t arrival;
        };
        // The node and its ancestors, the node first, up to one an earlier
        // entry already holds (`junction`; null: up to the root).
        struct Entry {
            const EventListener* listener;
            float globalZOrder;
            std::size_t links;
            const Node* junction;
        };
        std::uint64_t listenersVersion = 0;
        const Scene* running = nullptr;
        std::vector<Entry> entries;
        std::vector<Link> links;
        Ordered ordered;  // null: nothing kept
    };
    void remember(OrderCache& cache, EventListener::Type type, const Scene* running, Ordered ordered) const;
    bool stillHolds(const OrderCache& cache, const Scene* running) const;

    // Registered touch listeners that may hold claims (every one that does,
    // perhaps some that no longer do), so a touch's phases find theirs
    // without going through every listener.
    void noteClaimant(EventListenerTouchOneByOne* listener);
    // The one listener to hand a moved, ended or cancelled touch to, when a
    // single registered listener holds it, swallows it, and is among those
    // the touch would be offered to; null when the ordered walk must decide.
    EventListenerTouchOneByOne* soleClaimant(int touchId) const;

    // Keeps _live in step with a listener's paused state.
    void setListenerPaused(EventListener* listener, bool paused);
    void addLive(EventListener* listener);
    void removeLive(const EventListener* listener);

    RefVector<EventListener> _listeners;  // in order of registration
    // The registered listeners that are not paused, in order of registration:
    // the only ones an event ranks.
    std::vector<EventListener*> _live;
    std::vector<EventListenerTouchOneByOne*> _claimants;
    std::uint64_t _listenersVersion = 1;
    OrderCache _touchOrder;
    OrderCache _keyOrder;
    std::uint64_t _nextOrder = 1;
    bool _inputEnabled = true;
    int _dispatching = 0;
};

}  // namespace engine
