/*
 * Keeps the scene tree, works out where each node stands, and passes lifecycle calls down from
 * parent to children. A parent holds one reference to each child, taken in addChild and given back
 * in detachChild or the destructor, and its list stays sorted by z-order, then arrival. Setters
 * only store values and mark the transform dirty; the next read computes and stamps it, and world
 * transforms chain these up to the root. Schedules and actions live in the director's scheduler
 * and action manager with the node as target, and they start paused unless the node is running.
 */
#include "engine/scene/Node.h"

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/app/Director.h"
#include "engine/app/Scheduler.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Counts from 1, so an arrival of 0 means the node was never inserted under a parent.
std::uint64_t g_nextArrival = 1;
// One counter for all nodes, so no two changes share a stamp. A node whose children never changed
// keeps 0.
std::uint64_t g_nextChildrenStamp = 1;

// Children to call back, retained, so callbacks may change the tree. Up to
// kInline of them are held on the stack: entering or leaving a scene walks
// every node with children, and most have a few.
class ChildSnapshot {
public:
    // Copies the list first, then retains each node: 16 children fit on the stack, 17 go to the
    // vector. A callback may then remove a child from the tree without freeing it before the walk
    // gets there. Walkers still compare the child's parent, since a retained node may have left.
    explicit ChildSnapshot(const std::vector<Node*>& children) : _count(children.size()) {
        if (_count <= kInline) {
            std::copy(children.begin(), children.end(), _inline);
            _nodes = _inline;
        } else {
            _more = children;
            _nodes = _more.data();
        }
        for (Node* n : *this) n->retain();
    }
    ~ChildSnapshot() {
        for (Node* n : *this) n->release();
    }
    // A copy would point into the other object's inline array and release the same nodes a second
    // time.
    ChildSnapshot(const ChildSnapshot&) = delete;
    ChildSnapshot& operator=(const ChildSnapshot&) = delete;
    Node* const* begin() const { return _nodes; }
    Node* const* end() const { return _nodes + _count; }

private:
    static constexpr std::size_t kInline = 16;
    std::size_t _count;
    // Points at _inline or at the data of _more, whichever holds the nodes.
    Node** _nodes;
    Node* _inline[kInline];
    std::vector<Node*> _more;
};
}  // namespace

Node::Node() = default;

// Children are cut loose before they are released, so one that is also held elsewhere lives on as
// a root instead of keeping a dangling parent. The director's managers are then told to drop this
// target, because scheduled callbacks hold a plain pointer to the node.
Node::~Node() {
    _userObject.reset();
    for (Node* child : _children) {
        child->_parent = nullptr;
        child->release();
    }
    _children.clear();
    if (Director::hasInstance()) {
        Director* director = Director::getInstance();
        director->getActionManager()->forgetTarget(this);
        director->getScheduler()->forgetTarget(this);
        if (_mayHaveListeners) director->getEventDispatcher()->removeEventListenersForTarget(this);
    }
}

Scheduler* Node::getScheduler() const { return Director::getInstance()->getScheduler(); }
ActionManager* Node::getActionManager() const { return Director::getInstance()->getActionManager(); }

void Node::wakeSleepingActions() const {
    // With the flag up, wakeActions() returns at once, so a setPosition or setOpacity made by the
    // catching-up actions does not come back here.
    _wakingActions = true;  // the updates brought up to the frame change this node again
    getActionManager()->wakeTarget(this);
    _wakingActions = false;
}
EventDispatcher* Node::getEventDispatcher() const { return Director::getInstance()->getEventDispatcher(); }

// ---- tree -------------------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->_localZOrder : 0); }

// Null, a child with a parent, the node itself and an ancestor are refused before anything is
// linked, so the tree never gets a cycle.
void Node::addChild(Node* child, int localZOrder) {
    if (!child) {
        ZK_ASSERT(false, "addChild: the child is null");
        return;
    }
    if (child->_parent) {
        ZK_ASSERT(false, "addChild: the child already has a parent");
        return;
    }
    if (child == this) {
        ZK_ASSERT(false, "addChild: a node cannot be its own child");
        return;
    }
    // Walks from this node to the root. Linking an ancestor below its own descendant would make
    // every upward walk endless.
    for (const Node* p = this; p; p = p->_parent) {
        if (p == child) {
            ZK_ASSERT(false, "addChild: the child is an ancestor of this node");
            return;
        }
    }
    // This is the parent's reference; detachChild or the destructor gives it back.
    child->retain();
    child->_parent = this;
    insertChild(child, localZOrder);
    // The child is linked before it enters, so its onEnter sees its parent and siblings. While a
    // transition still runs it gets onEnter alone, and the later onEnterTransitionDidFinish walk
    // reaches it.
    if (_running) {
        child->onEnter();
        if (_transitionFinished && child->_parent == this) child->onEnterTransitionDidFinish();
    }
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    // Written before the insert, so the child's onEnter can read the tag. No stamp is needed here,
    // as insertChild renews it.
    if (child) child->_tag = tag;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child) child->_name = name;
    addChild(child, localZOrder);
}

// Shared by addChild and reorderChild; it touches neither the reference count nor the parent. The
// search relies on the list being sorted: with z-orders 0, 1, 1, 2, a new 1 lands at index 3, just
// before the 2.
void Node::insertChild(Node* child, int localZOrder) {
    child->_localZOrder = localZOrder;
    child->_orderOfArrival = g_nextArrival++;
    // The newcomer has the latest arrival, so it goes after every child of
    // equal or lower z-order.
    auto it = std::upper_bound(_children.begin(), _children.end(), localZOrder,
                               [](int z, const Node* n) { return z < n->_localZOrder; });
    _children.insert(it, child);
    _childrenStamp = g_nextChildrenStamp++;
}

// Takes the child out and inserts it again without exit or enter calls. Even with an unchanged
// z-order it gets a new arrival and moves behind its equals.
void Node::reorderChild(Node* child, int localZOrder) {
    if (!child) return;
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it == _children.end()) {
        ZK_ASSERT(false, "reorderChild: not a child of this node");
        return;
    }
    _children.erase(it);
    insertChild(child, localZOrder);
}

void Node::setTag(int tag) {
    _tag = tag;
    if (_parent) _parent->_childrenStamp = g_nextChildrenStamp++;  // found by tag: the parent's children changed
}

void Node::setLocalZOrder(int z) {
    // Under a parent the change must go through reorderChild, or the sorted list would no longer
    // match. Without one the value is only stored, and addChild(child) uses it later.
    if (_parent)
        _parent->reorderChild(this, z);
    else
        _localZOrder = z;
}

// The index must be the child's place in the list. The child leaves the list first but keeps its
// parent pointer through the exit calls and cleanup, so those can still reach the parent. The
// release comes last because it may destroy the child.
void Node::detachChild(Node* child, std::size_t index, bool cleanup) {
    _children.erase(_children.begin() + static_cast<std::ptrdiff_t>(index));
    _childrenStamp = g_nextChildrenStamp++;
    if (_running || child->_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    child->_parent = nullptr;
    child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->_parent != this) return;
    // From the back: what goes is mostly what came last (a text or a coin
    // that has played out), and a node is a child once at most.
    auto it = std::find(_children.rbegin(), _children.rend(), child);
    // A child being detached still names this node as parent, so a second removeChild from its
    // onExit passes the first check. It is no longer in the list and stops here.
    if (it == _children.rend()) return;
    // Turns the reverse position into a forward index: for the last of 5 children the distance to
    // rend() is 5, giving 4.
    detachChild(child, static_cast<std::size_t>(_children.rend() - it) - 1, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    Node* child = getChildByTag(tag);
    // Goes through the virtual removeChild, so an override such as Menu's, which drops its
    // selection, takes part.
    if (child) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    Node* child = getChildByName(name);
    if (child) removeChild(child, cleanup);
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

// Calls detachChild directly, not removeChild. Going from the back shifts no elements, and the
// list is read afresh each round, so a child added by an exit callback is removed too.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    while (!_children.empty()) detachChild(_children.back(), _children.size() - 1, cleanup);
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    // The parent may hold the last reference, so this node may be gone when the call returns.
    if (_parent) _parent->removeChild(this, cleanup);
}

// Looks at direct children only, in draw order, so among equal tags the lowest z-order wins.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children)
        if (child->_tag == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : _children)
        if (child->_name == name) return child;
    return nullptr;
}

Scene* Node::getScene() const {
    for (const Node* n = this; n; n = n->_parent)
        if (auto* scene = dynamic_cast<const Scene*>(n)) return const_cast<Scene*>(scene);
    return nullptr;
}

// ---- geometry ---------------------------------------------------------------

void Node::setPosition(const Vec2& position) {
    // Sleeping actions catch up before the write; afterwards they would overwrite the new position
    // with their own.
    wakeActions();
    _position = position;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    _anchorPoint = anchor;
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    settleSize();  // work put off comes first: this size is the later one
    _contentSize = size;
    markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

void Node::setScale(float scale) { setScale(scale, scale); }

// The other scale setters end in this virtual call, so overriding it catches them all.
void Node::setScale(float scaleX, float scaleY) {
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleX(float scaleX) { setScale(scaleX, _scaleY); }
void Node::setScaleY(float scaleY) { setScale(_scaleX, scaleY); }

float Node::getScale() const {
    if (_scaleX != _scaleY) logWarning("Node::getScale: x scale %f and y scale %f differ", _scaleX, _scaleY);
    return _scaleX;
}

void Node::setRotation(float degrees) {
    _rotation = degrees;
    markTransformDirty();
}

const AffineTransform& Node::getNodeToParentTransform() const {
    // Both calls may change the size or position and so mark the transform dirty; they must come
    // before the flag is tested.
    settleSize();
    wakeActions();
    if (!_transformDirty) return _transform;
    float a = _scaleX, b = 0, c = 0, d = _scaleY;
    if (_rotation != 0) {
        // Clockwise degrees: a negative angle in the usual y-up sense.
        double radians = -static_cast<double>(_rotation) * M_PI / 180.0;
        float cs = static_cast<float>(std::cos(radians));
        float sn = static_cast<float>(std::sin(radians));
        // Columns (a, b) and (c, d) are where the node's x and y axes point. At 90 degrees and
        // scale 1, cs is 0 and sn is -1, so x maps to (0, -1), straight down: a clockwise turn.
        a = cs * _scaleX;
        b = sn * _scaleX;
        c = -sn * _scaleY;
        d = cs * _scaleY;
    }
    Vec2 ap = getAnchorPointInPoints();
    // Chosen so that the anchor lands on the position. With position (100, 50), size 40 x 20,
    // anchor (0.5, 0.5) and scale 2, ap is (20, 10) and the offset is (60, 30); the anchor maps to
    // 60 + 40 = 100 and 30 + 20 = 50.
    float tx = _position.x - (a * ap.x + c * ap.y);
    float ty = _position.y - (b * ap.x + d * ap.y);
    // Scale and rotation still turn about the anchor, but the unscaled, unrotated corner sits at
    // the position. The example above gives (80, 40), and (100, 50) at scale 1.
    if (_ignoreAnchorPointForPosition) {
        tx += ap.x;
        ty += ap.y;
    }
    _transform = {a, b, c, d, tx, ty};
    _transformDirty = false;
    // Shared by all nodes and raised before use, so the first stamp is 1 and 0 stays free to mean
    // a change is waiting.
    static std::uint64_t stamps = 0;
    _transformStamp = ++stamps;
    return _transform;
}

// Each ancestor's transform is applied outside what has been gathered so far. The result is not
// cached, so every call walks to the root.
AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = _parent; p; p = p->_parent) t = p->getNodeToParentTransform().concat(t);
    return t;
}

Rect Node::getBoundingBox() const {
    const AffineTransform& t = getNodeToParentTransform();  // settles the size first
    return t.applyToRect(Rect(0, 0, _contentSize.width, _contentSize.height));
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // For a 40 x 20 node anchored at its middle, the bottom-left corner becomes (-20, -10).
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2::ZERO;
}

Vec2 Node::convertTouchToNodeSpaceAR(const Touch* touch) const {
    return touch ? convertToNodeSpaceAR(touch->getLocation()) : Vec2::ZERO;
}

// ---- look -------------------------------------------------------------------

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->_parent)
        if (!n->_visible) return false;
    return true;
}

std::uint8_t Node::getDisplayedOpacity() const {
    // The product is computed as an int and cut down, not rounded: 128 under a displayed 128 gives
    // 16384 / 255 = 64. The recursion climbs only as long as each parent cascades.
    if (_parent && _parent->_cascadeOpacity)
        return static_cast<std::uint8_t>(getOpacity() * _parent->getDisplayedOpacity() / 255);
    return getOpacity();
}

Color3B Node::getDisplayedColor() const {
    // Same scheme per channel: 200 under 128 gives 100, and white (255) leaves the other factor
    // unchanged.
    if (_parent && _parent->_cascadeColor) {
        Color3B p = _parent->getDisplayedColor();
        return Color3B(static_cast<std::uint8_t>(_color.r * p.r / 255), static_cast<std::uint8_t>(_color.g * p.g / 255),
                       static_cast<std::uint8_t>(_color.b * p.b / 255));
    }
    return _color;
}

// ---- lifecycle --------------------------------------------------------------

void Node::onEnter() {
    _transitionFinished = false;
    // Set before the children are walked: a child that a callback adds here is not in the
    // snapshot, but addChild sees a running node and enters it. The _running test below skips
    // children that have already entered.
    _running = true;
    resume();
    if (_children.empty()) return;
    ChildSnapshot snapshot(_children);
    for (Node* child : snapshot)
        if (child->_parent == this && !child->_running) child->onEnter();
}

void Node::onEnterTransitionDidFinish() {
    // Raised before the walk, so a child added by one of these callbacks gets its own call from
    // addChild.
    _transitionFinished = true;
    if (_children.empty()) return;
    ChildSnapshot snapshot(_children);
    for (Node* child : snapshot)
        if (child->_parent == this) child->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    if (_children.empty()) return;
    ChildSnapshot snapshot(_children);
    for (Node* child : snapshot)
        if (child->_parent == this) child->onExitTransitionDidStart();
}

void Node::onExit() {
    pause();
    // Cleared before the children hear of it, so a child added by an exit callback does not enter
    // a node that is leaving.
    _running = false;
    if (_children.empty()) return;
    ChildSnapshot snapshot(_children);
    for (Node* child : snapshot)
        if (child->_parent == this && child->_running) child->onExit();
}

// Removes actions and schedules for good, where onExit only pauses them. Event listeners are left
// alone.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    if (_children.empty()) return;
    ChildSnapshot snapshot(_children);
    for (Node* child : snapshot)
        if (child->_parent == this) child->cleanup();
}

// ---- scheduling -------------------------------------------------------------

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority) {
    // The lambda holds a bare this, which the destructor's forgetTarget call covers. On a node
    // that is not running the entry starts paused, and resume() in onEnter sets it going.
    getScheduler()->scheduleUpdate(this, priority, !_running, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() { getScheduler()->unscheduleUpdate(this); }

void Node::schedule(const std::function<void(float)>& callback, const std::string& key) {
    schedule(callback, 0.0f, Scheduler::REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, const std::string& key) {
    schedule(callback, interval, Scheduler::REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    // The keyed schedule overloads and scheduleOnce all end here, with the node as target so that
    // pause, resume and cleanup find the entry.
    getScheduler()->schedule(callback, this, interval, repeat, delay, !_running, key);
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key) {
    // Zero repeats means no calls after the first, so the callback runs once, after the delay.
    schedule(callback, 0.0f, 0, delay, key);
}

void Node::unschedule(const std::string& key) { getScheduler()->unschedule(key, this); }

bool Node::isScheduled(const std::string& key) const { return getScheduler()->isScheduled(key, this); }

void Node::unscheduleAllCallbacks() { getScheduler()->unscheduleAllForTarget(this); }

void Node::pause() {
    getScheduler()->pauseTarget(this);
    getActionManager()->pauseTarget(this);
    if (_mayHaveListeners) getEventDispatcher()->pauseEventListenersForTarget(this);
}

void Node::resume() {
    getScheduler()->resumeTarget(this);
    getActionManager()->resumeTarget(this);
    if (_mayHaveListeners) getEventDispatcher()->resumeEventListenersForTarget(this);
}

// ---- actions ----------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) {
        ZK_ASSERT(false, "runAction: the action is null");
        return nullptr;
    }
    // Added paused when the node is not running; resume() in onEnter starts it.
    getActionManager()->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() { getActionManager()->removeAllActionsFromTarget(this); }
// Passes the action alone, without this node as target, unlike the calls by tag.
void Node::stopAction(Action* action) { getActionManager()->removeAction(action); }
void Node::stopActionByTag(int tag) { getActionManager()->removeActionByTag(tag, this); }
void Node::stopAllActionsByTag(int tag) { getActionManager()->removeAllActionsByTag(tag, this); }
Action* Node::getActionByTag(int tag) const { return getActionManager()->getActionByTag(tag, this); }
std::size_t Node::getNumberOfRunningActions() const {
    return getActionManager()->getNumberOfRunningActionsInTarget(this);
}

void Node::setUserObject(Ref* object) { _userObject = object; }

}  // namespace engine
