/*
 * Keeps a registry of event listeners and hands each touch, key or custom event to the matching
 * ones in priority order. Registering, removing, pausing or re-prioritising a listener updates the
 * full list and the list of unpaused ones, then discards the kept delivery orders. dispatchEvent
 * picks a path by event type. That path asks orderedListeners for a ranked list, reused for touch
 * and key events while stillHolds confirms it, and checks each listener again just before calling
 * it. Touches add a second state: a listener that accepts a began touch claims its id, and later
 * phases go to claimants, often without ranking at all. Both listener lists must stay sorted by
 * registration number, because they are searched by halving.
 */
#include "engine/events/EventDispatcher.h"

#include "engine/app/Director.h"
#include "engine/app/Scheduler.h"
#include "engine/app/TransitionScene.h"
#include "engine/base/Log.h"
#include "engine/base/RememberedCast.h"
#include "engine/events/Event.h"
#include "engine/events/EventKeyboard.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/events/Touch.h"
#include "engine/scene/DrawOrder.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <unordered_map>

namespace engine {

// The kept orders go first, since they hold references too. The list is moved to a local so that
// the flags are cleared while every listener is still alive. A release that calls back into
// removeEventListener then finds the listener unregistered and returns early.
EventDispatcher::~EventDispatcher() {
    _touchOrder.ordered.reset();
    _keyOrder.ordered.reset();
    _live.clear();
    auto listeners = std::move(_listeners);  // released when this returns
    _listeners.clear();
    for (EventListener* l : listeners) l->_registered = false;
}

// Each assert is followed by a plain refusal, so the caller stops even where the assert lets
// execution continue. Registering twice would put the same pointer in _listeners under a changed
// _order and break the sorted search.
bool EventDispatcher::canRegister(const EventListener* listener) const {
    if (listener->_registered) {
        ZK_ASSERT(false, "addEventListener: the listener is already registered");
        return false;
    }
    if (!listener->checkAvailable()) {
        ZK_ASSERT(false, "addEventListener: the listener has no callback");
        return false;
    }
    return true;
}

// Must follow each change to the set of listeners, their paused state or their priority. The new
// version number makes stillHolds reject an order before it looks at any listener pointer stored
// there.
void EventDispatcher::listenersChanged() {
    ++_listenersVersion;
    // Dropped at once so a removed listener is released when it was before
    // (a dispatch running holds its own copy).
    _touchOrder.ordered.reset();
    _keyOrder.ordered.reset();
}

// Puts a resumed listener back at its place by registration number: with orders 2, 5 and 9 live,
// resuming 7 finds 9 and inserts before it. The identity check prevents a second entry.
void EventDispatcher::addLive(EventListener* listener) {
    auto at = std::lower_bound(_live.begin(), _live.end(), listener->_order,
                               [](const EventListener* l, unsigned long long order) { return l->_order < order; });
    if (at == _live.end() || *at != listener) _live.insert(at, listener);
}

// Does nothing when the listener is not live, which is the normal case when a paused one is
// unregistered.
void EventDispatcher::removeLive(const EventListener* listener) {
    auto at = std::lower_bound(_live.begin(), _live.end(), listener->_order,
                               [](const EventListener* l, unsigned long long order) { return l->_order < order; });
    if (at != _live.end() && *at == listener) _live.erase(at);
}

// An unchanged state returns early and so keeps the cached orders. An unregistered listener only
// has its flag changed, as it belongs in neither list.
void EventDispatcher::setListenerPaused(EventListener* listener, bool paused) {
    if (listener->_paused == paused) return;
    listener->_paused = paused;
    if (!listener->_registered) return;
    if (paused)
        removeLive(listener);
    else
        addLive(listener);
    listenersChanged();
}

// Expects _node, _fixedPriority and _paused to be set already, because _paused decides whether the
// listener joins _live.
void EventDispatcher::registerListener(EventListener* listener) {
    listener->_registered = true;
    // Numbers only rise, so appending keeps _listeners and _live sorted. A listener registered
    // again gets a new number and goes behind its equals.
    listener->_order = _nextOrder++;
    _listeners.pushBack(listener);
    if (!listener->_paused) _live.push_back(listener);  // the newest: last in order
    // Claims it kept while unregistered count again.
    if (listener->getType() == EventListener::Type::TOUCH_ONE_BY_ONE) {
        auto* touch = static_cast<EventListenerTouchOneByOne*>(listener);
        if (touch->hasClaims()) noteClaimant(touch);
    }
    listenersChanged();
}

// One entry per listener is a rule: unregisterAt erases a single match, so a duplicate would leave
// a raw pointer behind after the listener is released.
void EventDispatcher::noteClaimant(EventListenerTouchOneByOne* listener) {
    if (std::find(_claimants.begin(), _claimants.end(), listener) == _claimants.end()) _claimants.push_back(listener);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) {
        ZK_ASSERT(false, "addEventListenerWithSceneGraphPriority: null listener or node");
        return;
    }
    if (!canRegister(listener)) return;
    listener->_node = node;
    node->noteSceneGraphListener();
    listener->_fixedPriority = 0;
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // Worked out before registerListener, which reads it. A listener on a node that is not running
    // yet enters _listeners only, and joins _live when the node's listeners are resumed.
    listener->_paused = !node->isRunning() || scheduler->isTargetPaused(node);
    registerListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (!listener) {
        ZK_ASSERT(false, "addEventListenerWithFixedPriority: null listener");
        return;
    }
    if (fixedPriority == 0) {
        ZK_ASSERT(false, "addEventListenerWithFixedPriority: priority 0 belongs to scene-graph listeners");
        return;
    }
    if (!canRegister(listener)) return;
    // A null node is what marks a listener as fixed priority. Ranking, setPriority and
    // isDeliverable all go by it.
    listener->_node = nullptr;
    listener->_fixedPriority = fixedPriority;
    listener->_paused = false;
    registerListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    // The registration can be refused by the checks there, yet the pointer is returned either way.
    // It is the handle to pass to removeEventListener later.
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

// The one place where a listener leaves the registry, so all the raw pointers to it are dropped
// here together. The local reference keeps it alive after the erase, since removeLive still reads
// its _order.
void EventDispatcher::unregisterAt(std::size_t index) {
    RefPtr<EventListener> listener = _listeners[index];  // released when this returns
    _listeners.erase(index);
    removeLive(listener.get());
    auto claimant = std::find(_claimants.begin(), _claimants.end(), listener.get());
    if (claimant != _claimants.end()) _claimants.erase(claimant);
    listener->_registered = false;
    listener->_node = nullptr;
    listenersChanged();
}

// Finds the first entry whose order is not below the listener's. With orders 3, 8 and 12 and a
// search for 8, the range shrinks from 0..3 to 0..1 and then to index 1.
void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->_registered) return;
    // _listeners is in order of registration: found by halving, not by a
    // walk over every listener (those of covered scenes too).
    std::size_t low = 0, high = _listeners.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (_listeners[mid]->_order < listener->_order)
            low = mid + 1;
        else
            high = mid;
    }
    // The pointer is compared as well, because a listener registered with another dispatcher may
    // carry the same number as one here.
    if (low < _listeners.size() && _listeners[low] == listener) unregisterAt(low);
}

void EventDispatcher::removeEventListenersForType(EventListener::Type type) {
    // Walks from the end, so an erase shifts only entries already visited. The test comes before
    // the decrement, which lets the unsigned index stop at 0 and handles an empty list.
    for (std::size_t i = _listeners.size(); i-- > 0;)
        if (_listeners[i]->getType() == type) unregisterAt(i);
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    // Without this return a null node would match every fixed-priority listener, since their _node
    // is null.
    if (!node) return;
    for (std::size_t i = _listeners.size(); i-- > 0;)
        if (_listeners[i]->_node == node) unregisterAt(i);
    if (recursive)
        for (Node* child : node->getChildren()) removeEventListenersForTarget(child, true);
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    for (std::size_t i = _listeners.size(); i-- > 0;) {
        auto* custom = dynamic_cast<EventListenerCustom*>(_listeners[i]);
        if (custom && custom->getEventName() == eventName) unregisterAt(i);
    }
}

// Takes the last entry each time, so no others shift, and looks at the size afresh after each
// removal.
void EventDispatcher::removeAllEventListeners() {
    while (!_listeners.empty()) unregisterAt(_listeners.size() - 1);
}

void EventDispatcher::setPriority(EventListener* listener, int fixedPriority) {
    // Scene-graph listeners are ignored without a message, as their place comes from their node.
    if (!listener || !listener->_registered || listener->_node) return;
    if (fixedPriority == 0) {
        ZK_ASSERT(false, "setPriority: priority 0 belongs to scene-graph listeners");
        return;
    }
    if (listener->_fixedPriority == fixedPriority) return;
    listener->_fixedPriority = fixedPriority;
    // A dispatch already under way finishes with its own list, so the new priority counts from the
    // next ranking on.
    listenersChanged();
}

void EventDispatcher::pauseEventListenersForTarget(Node* node, bool recursive) {
    setPausedForTarget(node, recursive, true);
}

void EventDispatcher::resumeEventListenersForTarget(Node* node, bool recursive) {
    setPausedForTarget(node, recursive, false);
}

// Goes through _listeners rather than _live: paused listeners are found only there, and
// setListenerPaused changes _live during the loop.
void EventDispatcher::setPausedForTarget(Node* node, bool recursive, bool paused) {
    for (EventListener* l : _listeners)
        if (l->_node == node) setListenerPaused(l, paused);
    if (recursive && node)
        for (Node* child : node->getChildren()) setPausedForTarget(child, true, paused);
}

// Paused and disabled listeners count too.
bool EventDispatcher::hasListenersForNode(const Node* node) const {
    for (const EventListener* l : _listeners)
        if (l->_node == node) return true;
    return false;
}

// Asked before every delivery, because an earlier callback in the same dispatch may have removed,
// disabled or paused the listener or stopped its node. The enabled flag is tested only here, so
// changing it does not make a kept order stale.
inline bool EventDispatcher::isDeliverable(const EventListener* l) const {
    if (!l->_registered || !l->_enabled || l->_paused) return false;
    return !l->_node || l->_node->isRunning();
}

namespace {

// The listeners' nodes ranked by walking the whole draw order (a transition
// draws two scenes besides its own tree).
void rankByDrawWalk(Scene* running, const std::vector<EventListener*>& sceneGraph, RefVector<EventListener>& result) {
    // Kept between calls to reuse its memory, hence the clear.
    thread_local std::vector<Node*> drawOrder;
    drawOrder.clear();
    collectInDrawOrder(running, false, drawOrder);
    std::vector<std::pair<const Node*, EventListener*>> byNode;
    byNode.reserve(sceneGraph.size());
    for (EventListener* l : sceneGraph) byNode.emplace_back(l->getAssociatedNode(), l);
    // Sorted by address only to make the lookup below a binary search. std::less gives pointers a
    // total order, which the built-in comparison does not promise for unrelated objects.
    std::sort(byNode.begin(), byNode.end(),
              [](const auto& a, const auto& b) { return std::less<const Node*>()(a.first, b.first); });
    std::vector<std::pair<std::size_t, EventListener*>> ranked;
    for (std::size_t i = 0; i < drawOrder.size(); ++i) {
        const Node* node = drawOrder[i];
        auto it = std::lower_bound(byNode.begin(), byNode.end(), node, [](const auto& entry, const Node* n) {
            return std::less<const Node*>()(entry.first, n);
        });
        // Turns the drawing position around so that the last node drawn ranks 0: of three nodes,
        // position 2 gives 3 - 1 - 2 = 0 and position 0 gives 2. Listeners whose node is not drawn
        // are not matched and drop out.
        for (; it != byNode.end() && it->first == node; ++it) ranked.emplace_back(drawOrder.size() - 1 - i, it->second);
    }
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second->getRegistrationOrder() < b.second->getRegistrationOrder();
    });
    for (auto& entry : ranked) result.pushBack(entry.second);
}

// A listener's node with its ancestors, the root first: `size` entries of
// a shared buffer from `first`.
struct Chain {
    EventListener* listener;
    const Node* const* path;
    std::size_t first, size;
};

// Whether a is drawn before b in the tree walk (children with a negative
// z-order before their parent, the rest after; siblings are kept sorted by
// z-order, then arrival). a and b share the root.
bool drawnBefore(const Chain& a, const Chain& b) {
    const Node* const* pa = a.path + a.first;
    const Node* const* pb = b.path + b.first;
    const std::size_t n = std::min(a.size, b.size);
    // Starts past the shared root and stops where the two paths part. At that point the nodes are
    // siblings, so their z-order and then arrival decide for everything below them.
    std::size_t i = 1;
    while (i < n && pa[i] == pb[i]) ++i;
    if (i < n) {
        const Node* x = pa[i];
        const Node* y = pb[i];
        if (x->getLocalZOrder() != y->getLocalZOrder()) return x->getLocalZOrder() < y->getLocalZOrder();
        return x->getOrderOfArrival() < y->getOrderOfArrival();
    }
    if (a.size == b.size) return false;  // the same node
    // One is an ancestor of the other: a descendant under a negative z-order
    // child comes first.
    if (a.size < b.size) return pb[i]->getLocalZOrder() >= 0;
    // Here b is the ancestor, and pa[i] is its child on the way down to a. Only a negative z-order
    // puts that child's whole branch before b.
    return pa[i]->getLocalZOrder() < 0;
}

// The same ranking as the draw walk, from the listeners' ancestries alone:
// the order the walk gives, then stably by global z-order (which only the
// two nodes' own values decide), topmost first.
void rankByAncestry(Scene* running, const std::vector<EventListener*>& sceneGraph, RefVector<EventListener>& result) {
    thread_local std::vector<const Node*> paths;
    thread_local std::vector<Chain> chains;
    paths.clear();
    chains.clear();
    for (EventListener* l : sceneGraph) {
        // If the buffer already holds 4 entries and the node is two levels below the scene, this
        // chain gets first 4 and size 3, in slots 4 to 6.
        const std::size_t first = paths.size();
        for (const Node* node = l->getAssociatedNode(); node; node = node->getParent()) paths.push_back(node);
        // The last entry pushed is the root of the node's tree. If that is not the running scene,
        // the entries are taken back and the listener is left out.
        if (paths.size() == first || paths.back() != running) {  // outside the running scene
            paths.resize(first);
            continue;
        }
        std::reverse(paths.begin() + static_cast<std::ptrdiff_t>(first), paths.end());
        chains.push_back(Chain{l, nullptr, first, paths.size() - first});
    }
    // Set only once all paths are in, because growing the buffer may move it.
    for (Chain& chain : chains) chain.path = paths.data();
    std::sort(chains.begin(), chains.end(), [](const Chain& a, const Chain& b) {
        const float za = a.path[a.first + a.size - 1]->getGlobalZOrder();
        const float zb = b.path[b.first + b.size - 1]->getGlobalZOrder();
        if (za != zb) return za > zb;
        // The arguments are swapped on purpose: a goes first when b is drawn before it, which
        // means a lies on top. If neither is drawn before the other, both listeners share a node
        // and registration order decides.
        if (drawnBefore(b, a)) return true;
        if (drawnBefore(a, b)) return false;
        return a.listener->getRegistrationOrder() < b.listener->getRegistrationOrder();
    });
    for (const Chain& chain : chains) result.pushBack(chain.listener);
}

}  // namespace

void EventDispatcher::rankListeners(EventListener::Type type, const std::string* customName, Scene* running,
                                    bool inTransition, RefVector<EventListener>& result) const {
    std::vector<EventListener*> negative, sceneGraph, positive;
    for (EventListener* l : _live) {
        if (l->getType() != type) continue;
        if (customName) {
            // The cast relies on the type test above, so a name may be passed only together with
            // the custom type.
            auto* custom = static_cast<EventListenerCustom*>(l);
            if (custom->getEventName() != *customName) continue;
        }
        if (l->_node)
            sceneGraph.push_back(l);
        else
            (l->_fixedPriority < 0 ? negative : positive).push_back(l);
    }
    // Registration order breaks ties, so the result does not depend on std::sort being stable.
    // Priorities 2, 1, 1 registered in that order come out as the second, the third, then the
    // first.
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        return a->_fixedPriority != b->_fixedPriority ? a->_fixedPriority < b->_fixedPriority : a->_order < b->_order;
    };
    std::sort(negative.begin(), negative.end(), byPriority);
    std::sort(positive.begin(), positive.end(), byPriority);

    result.reserve(negative.size() + sceneGraph.size() + positive.size());
    for (EventListener* l : negative) result.pushBack(l);
    if (!sceneGraph.empty()) {
        // Rank the running scene's nodes topmost first; nodes outside it get no
        // events. Hidden nodes are ranked too (a touch they claimed still ends
        // there); touch-began skips them.
        if (inTransition) {
            // Ancestry would not do here: nodes of the two scenes drawn by a transition need not
            // have the transition as their root.
            rankByDrawWalk(running, sceneGraph, result);
        } else {
            rankByAncestry(running, sceneGraph, result);
        }
    }
    for (EventListener* l : positive) result.pushBack(l);
}

// Stores each ancestor once. For listeners on A and B, both children of P under scene S, the first
// entry holds links A, P, S with a null junction, and the second holds only B with junction P. A
// second listener on A would add no links and have junction A.
void EventDispatcher::remember(OrderCache& cache, EventListener::Type type, const Scene* running,
                               Ordered ordered) const {
    cache.entries.clear();
    cache.links.clear();
    auto seen = [&cache](const Node* node) {
        for (const OrderCache::Link& link : cache.links)
            if (link.node == node) return true;
        return false;
    };
    // Paused listeners are left out: one can only join the order by being
    // resumed, which makes the kept order stale.
    for (const EventListener* l : _live) {
        // Nodes outside the running scene are recorded as well, though ranking dropped them, so
        // that attaching one to it later shows up as a changed ancestry.
        if (l->getType() != type || !l->_node) continue;
        const std::size_t first = cache.links.size();
        const Node* node = l->_node;
        for (; node && !seen(node); node = node->getParent())
            cache.links.push_back(OrderCache::Link{node, node->getLocalZOrder(), node->getOrderOfArrival()});
        cache.entries.push_back(
            OrderCache::Entry{l, l->_node->getGlobalZOrder(), cache.links.size() - first, node});
    }
    cache.listenersVersion = _listenersVersion;
    cache.running = running;
    cache.ordered = std::move(ordered);
}

bool EventDispatcher::stillHolds(const OrderCache& cache, const Scene* running) const {
    // The version must be compared before the entries are read: equal versions mean that no
    // listener in them has been unregistered since.
    if (!cache.ordered || cache.listenersVersion != _listenersVersion || cache.running != running) return false;
    const OrderCache::Link* link = cache.links.data();
    for (const OrderCache::Entry& entry : cache.entries) {
        const Node* node = entry.listener->getAssociatedNode();
        if (!(node->getGlobalZOrder() == entry.globalZOrder)) return false;
        // The link pointer runs on across entries, using up the links in the order remember stored
        // them.
        for (std::size_t i = 0; i < entry.links; ++i, ++link) {
            // The address comparison comes first. It catches a path that has become shorter, where
            // node is null, and the stored node is only compared, not followed, as it may no
            // longer exist.
            if (node != link->node || node->getLocalZOrder() != link->localZOrder ||
                node->getOrderOfArrival() != link->arrival)
                return false;
            node = node->getParent();
        }
        // A live node at the junction's address is the node checked before.
        if (node != entry.junction) return false;
    }
    return true;
}

namespace {

// Whether the scene is a transition (asked on every event; the cast is remembered).
bool isTransition(const Scene* scene) {
    thread_local RememberedCast<const TransitionScene, const Scene> transition;
    return transition.of(scene) != nullptr;
}

}  // namespace

EventDispatcher::Ordered EventDispatcher::orderedListeners(EventListener::Type type, const std::string* customName) {
    Scene* running = Director::getInstance()->getRunningScene();
    // A transition ranks by walking everything it draws: never kept.
    const bool inTransition = isTransition(running);
    // Custom events have no kept order, because their list also depends on the event name.
    OrderCache* cache = type == EventListener::Type::TOUCH_ONE_BY_ONE ? &_touchOrder
                        : type == EventListener::Type::KEYBOARD       ? &_keyOrder
                                                                       : nullptr;
    if (cache && !inTransition && stillHolds(*cache, running)) return cache->ordered;
    auto result = std::make_shared<RefVector<EventListener>>();
    rankListeners(type, customName, running, inTransition, *result);
    Ordered ordered = std::move(result);
    // The cache and the caller share one list, which is read-only from here on.
    if (cache && !inTransition) remember(*cache, type, running, ordered);
    return ordered;
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!event) return;
    ++_dispatching;
    // The type tag alone decides the cast, so an event class must report the type that matches it.
    switch (event->getType()) {
        case Event::Type::TOUCH: dispatchTouch(static_cast<EventTouch*>(event)); break;
        case Event::Type::KEYBOARD: dispatchKeyboard(static_cast<EventKeyboard*>(event)); break;
        case Event::Type::CUSTOM: dispatchCustom(static_cast<EventCustom*>(event)); break;
    }
    --_dispatching;
}

// Delivery finishes before this returns. The event lives on this stack frame, so listeners must
// not keep its pointer.
void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    EventCustom event(eventName);
    event.setUserData(userData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchTouch(EventTouch* event) {
    // With input off, ended and cancelled touches are dropped too. Their claims stay until a began
    // touch with the same id clears them.
    if (!_inputEnabled) return;
    for (Touch* touch : event->getTouches()) {
        if (!touch) continue;
        int id = touch->getID();
        if (event->getEventCode() == EventTouch::EventCode::BEGAN) {
            // A new touch with this id: forget stale claims of an earlier one.
            for (std::size_t i = _claimants.size(); i-- > 0;) {
                _claimants[i]->unclaim(id);
                // Ending a touch does not shorten _claimants, so listeners left without claims are
                // weeded out here. The backward walk keeps the index valid.
                if (!_claimants[i]->hasClaims()) _claimants.erase(_claimants.begin() + static_cast<std::ptrdiff_t>(i));
            }
        } else if (EventListenerTouchOneByOne* l = soleClaimant(id)) {
            // Only its claimant hears of it: the ordered walk would pass over
            // every other listener. Held for the call, as the walk holds its
            // list: the callback may take the listener's node away, and with
            // it the listener.
            const RefPtr<EventListenerTouchOneByOne> held(l);
            // A paused or disabled claimant misses this phase, just as the ordered walk would skip
            // it, and the claim is not given up.
            if (isDeliverable(l)) {
                event->setCurrentTarget(l->getAssociatedNode());
                switch (event->getEventCode()) {
                    case EventTouch::EventCode::MOVED:
                        if (l->onTouchMoved) l->onTouchMoved(touch, event);
                        break;
                    case EventTouch::EventCode::ENDED:
                        // Given up before the callback, so that code run from it already sees the
                        // touch as finished.
                        l->unclaim(id);
                        if (l->onTouchEnded) l->onTouchEnded(touch, event);
                        break;
                    case EventTouch::EventCode::CANCELLED:
                        l->unclaim(id);
                        if (l->onTouchCancelled) l->onTouchCancelled(touch, event);
                        break;
                    case EventTouch::EventCode::BEGAN: break;
                }
            }
            // Stopping applies to the whole event: its remaining touches are not delivered either.
            if (event->isStopped()) break;
            continue;
        }
        // Fetched for each touch, since callbacks for the previous one may have changed the
        // listeners. The local copy keeps the list alive while the callbacks run.
        const Ordered listeners = orderedListeners(EventListener::Type::TOUCH_ONE_BY_ONE, nullptr);
        for (EventListener* base : *listeners) {
            auto* l = static_cast<EventListenerTouchOneByOne*>(base);
            if (!isDeliverable(l)) continue;
            event->setCurrentTarget(l->getAssociatedNode());
            // Ends the walk for this touch only, whereas a stopped event also ends the outer loop.
            bool stop = false;
            switch (event->getEventCode()) {
                case EventTouch::EventCode::BEGAN:
                    if (l->getAssociatedNode() && !l->getAssociatedNode()->isVisibleInTree()) break;
                    if (l->onTouchBegan && l->onTouchBegan(touch, event)) {
                        // The callback may have removed its own listener. Noting it then would
                        // leave a raw pointer in _claimants that no later unregisterAt would
                        // erase.
                        if (l->isRegistered()) {
                            l->claim(id);
                            noteClaimant(l);
                        }
                        // Swallowing needs an accepted touch. If the topmost listener returns
                        // false and the second accepts and swallows, the third is not asked.
                        stop = l->isSwallowTouches();
                    }
                    break;
                case EventTouch::EventCode::MOVED:
                    if (!l->hasClaimed(id)) break;
                    if (l->onTouchMoved) l->onTouchMoved(touch, event);
                    // A claimant that does not swallow lets the walk go on to other claimants
                    // further down.
                    stop = l->isSwallowTouches();
                    break;
                case EventTouch::EventCode::ENDED:
                    if (!l->hasClaimed(id)) break;
                    l->unclaim(id);
                    if (l->onTouchEnded) l->onTouchEnded(touch, event);
                    stop = l->isSwallowTouches();
                    break;
                case EventTouch::EventCode::CANCELLED:
                    if (!l->hasClaimed(id)) break;
                    l->unclaim(id);
                    if (l->onTouchCancelled) l->onTouchCancelled(touch, event);
                    stop = l->isSwallowTouches();
                    break;
            }
            if (stop || event->isStopped()) break;
        }
        if (event->isStopped()) break;
    }
}

// A shortcut that must give the same outcome as the ordered walk. Null means that the walk has to
// be made, not that nobody holds the touch.
EventListenerTouchOneByOne* EventDispatcher::soleClaimant(int touchId) const {
    EventListenerTouchOneByOne* sole = nullptr;
    for (EventListenerTouchOneByOne* l : _claimants) {
        if (!l->hasClaimed(touchId)) continue;
        if (sole) return nullptr;  // several: their order decides
        sole = l;
    }
    // A listener that lets touches through would have the walk go on after
    // it, to claims a touch handled in its callback may have made.
    if (!sole || !sole->isSwallowTouches()) return nullptr;
    Scene* running = Director::getInstance()->getRunningScene();
    if (isTransition(running)) return nullptr;
    // Offered only when in the running scene (fixed-priority listeners always are).
    const Node* node = sole->getAssociatedNode();
    if (!node) return sole;
    while (node->getParent()) node = node->getParent();
    // A claimant in another scene gets null, and the walk then leaves it out of the ranking.
    return node == running ? sole : nullptr;
}

// Keys have no claims: a release is offered to every deliverable listener, whether or not it heard
// the press, until one stops the event.
void EventDispatcher::dispatchKeyboard(EventKeyboard* event) {
    if (!_inputEnabled) return;
    const Ordered listeners = orderedListeners(EventListener::Type::KEYBOARD, nullptr);
    for (EventListener* base : *listeners) {
        auto* l = static_cast<EventListenerKeyboard*>(base);
        if (!isDeliverable(l)) continue;
        event->setCurrentTarget(l->getAssociatedNode());
        if (event->isPressed()) {
            if (l->onKeyPressed) l->onKeyPressed(event->getKeyCode(), event);
        } else {
            if (l->onKeyReleased) l->onKeyReleased(event->getKeyCode(), event);
        }
        if (event->isStopped()) break;
    }
}

void EventDispatcher::dispatchCustom(EventCustom* event) {
    const std::string& name = event->getEventName();
    // The name narrows the ranking to listeners of this event, so the loop below need not compare
    // names again.
    const Ordered listeners = orderedListeners(EventListener::Type::CUSTOM, &name);
    for (EventListener* base : *listeners) {
        auto* l = static_cast<EventListenerCustom*>(base);
        if (!isDeliverable(l)) continue;
        event->setCurrentTarget(l->getAssociatedNode());
        l->invoke(event);
        if (event->isStopped()) break;
    }
}

}  // namespace engine
