#pragma once
// The scene-graph node: a tree of reference-counted nodes with a transform,
// visibility, opacity and colour, per-node scheduling, actions and the
// enter/exit lifecycle that the director drives.
//
// Use (factories return null, logged, when they fail; a child added to a
// running node enters at once):
//
//   Node* group = Node::create();
//   group->setPosition(960, 540);              // in the parent's space
//   if (Sprite* coin = Sprite::create("coin.png")) group->addChild(coin, 1);  // z 1: over z 0
//   group->schedule([](float dt) { /* twice a second */ }, 0.5f, "blink");
//   group->runAction(FadeTo::create(1.0f, 0)); // starts with the next frame
//   layer->addChild(group, 2, kGroupTag);      // found again by getChildByTag(kGroupTag)
#include "engine/base/Create.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"
#include "engine/scene/AffineTransform.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Action;
class ActionManager;
class EventDispatcher;
class Scene;
class Scheduler;
class Touch;

class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    ZK_CREATE_FUNC(Node)
    ~Node() override;
    virtual bool init() { return true; }

    // ---- tree -------------------------------------------------------------
    // Children are kept sorted by local z-order; equal z-orders keep the
    // order in which they were added (or last reordered). Adding to a running
    // node enters the child at once. A child that already has a parent is
    // refused (logged).
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // Removing a running child sends it onExitTransitionDidStart and onExit;
    // with cleanup its actions and schedules (and those of its subtree) stop.
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void removeFromParent();  // with cleanup
    virtual void removeFromParentAndCleanup(bool cleanup);
    // Moves a child to another z-order; it goes last among its new equals.
    virtual void reorderChild(Node* child, int localZOrder);

    Node* getParent() const { return _parent; }
    // Children in draw order (z-order, then order of adding).
    const std::vector<Node*>& getChildren() const { return _children; }
    std::size_t getChildrenCount() const { return _children.size(); }
    // Changes whenever a child is added, removed or reordered or a child's tag
    // changes, and never takes a value twice (across all nodes): a lookup of
    // a child by tag keyed on it holds while it stays the same.
    std::uint64_t getChildrenStamp() const { return _childrenStamp; }
    // The first child with that tag or name, or null.
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // The scene this node is in (the nearest Scene ancestor, or itself), or null.
    Scene* getScene() const;

    void setTag(int tag);
    int getTag() const { return _tag; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }

    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return _localZOrder; }
    // Orders drawing and touch priority across the whole scene: nodes with a
    // higher global z-order come later (on top) whatever their place in the
    // tree; equal values keep tree order. Default 0.
    void setGlobalZOrder(float z) { _globalZOrder = z; }
    float getGlobalZOrder() const { return _globalZOrder; }
    // Increasing stamp of the last add or reorder; breaks z-order ties.
    std::uint64_t getOrderOfArrival() const { return _orderOfArrival; }

    // ---- geometry ---------------------------------------------------------
    // Position of the anchor point in the parent's space (of the bottom-left
    // corner when the anchor is ignored for positioning, as scenes and layers do).
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const {
        wakeActions();
        return _position;
    }
    void setPositionX(float x) { setPosition(Vec2(x, getPosition().y)); }
    void setPositionY(float y) { setPosition(Vec2(getPosition().x, y)); }
    float getPositionX() const { return getPosition().x; }
    float getPositionY() const { return getPosition().y; }
    // Normalised: (0, 0) bottom-left, (1, 1) top-right of the content box.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    Vec2 getAnchorPointInPoints() const {
        settleSize();
        return {_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height};
    }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const {
        settleSize();
        return _contentSize;
    }
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    // The common scale; logs when x and y differ and returns x.
    float getScale() const;
    // Degrees, clockwise.
    virtual void setRotation(float degrees);
    float getRotation() const { return _rotation; }

    // Maps node space to parent space (anchor, scale, rotation, position).
    const AffineTransform& getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const { return getNodeToParentTransform().inverse(); }
    // A stamp of the node-to-parent transform's last computation, unique over
    // all nodes and never reused; 0 while a change waits to be computed. An
    // unchanged nonzero stamp means the same transform.
    std::uint64_t getTransformStamp() const { return _transformDirty ? 0 : _transformStamp; }
    // Maps node space to world (scene) space: the chain up to the root.
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    // The content box (0, 0, width, height) in the parent's space.
    Rect getBoundingBox() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The same, with node points measured from the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    // A touch's location (design coordinates) in this node's space.
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(const Touch* touch) const;

    // ---- look -------------------------------------------------------------
    virtual void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }
    // True when this node and every ancestor are visible.
    bool isVisibleInTree() const;
    virtual void setOpacity(std::uint8_t opacity) {
        wakeActions();
        _opacity = opacity;
    }
    std::uint8_t getOpacity() const {
        wakeActions();
        return _opacity;
    }
    // Own opacity times the displayed opacity of ancestors that cascade.
    std::uint8_t getDisplayedOpacity() const;
    void setCascadeOpacityEnabled(bool on) { _cascadeOpacity = on; }
    bool isCascadeOpacityEnabled() const { return _cascadeOpacity; }
    // Colour (tint) multiplied into what the node draws; white is untinted.
    virtual void setColor(const Color3B& color) { _color = color; }
    const Color3B& getColor() const { return _color; }
    Color3B getDisplayedColor() const;
    void setCascadeColorEnabled(bool on) { _cascadeColor = on; }
    bool isCascadeColorEnabled() const { return _cascadeColor; }

    // ---- lifecycle --------------------------------------------------------
    // Entering starts (resumes) the node's schedules, actions and listeners;
    // exiting pauses them. Overrides must call the base version.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops every action and schedule of this node and its subtree (done
    // when a node is removed with cleanup or its scene leaves the stack).
    virtual void cleanup();
    bool isRunning() const { return _running; }
    bool isTransitionFinished() const { return _transitionFinished; }

    // ---- scheduling -------------------------------------------------------
    // update(dt) every frame. A node that is not running starts paused and
    // begins when it enters. Whatever is scheduled during a frame first runs
    // in the next frame.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    virtual void update(float dt) {}
    // Keyed callbacks: every frame (interval 0) or every `interval` seconds,
    // `repeat` extra times after the first call (REPEAT_FOREVER by default),
    // the first call after `delay`. Scheduling a key again replaces it.
    void schedule(const std::function<void(float)>& callback, const std::string& key);
    void schedule(const std::function<void(float)>& callback, float interval, const std::string& key);
    void schedule(const std::function<void(float)>& callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();  // keyed callbacks and update()
    // Pauses or resumes this node's schedules, actions and event listeners
    // (not those of its children).
    virtual void pause();
    virtual void resume();

    // ---- actions ----------------------------------------------------------
    // Starts an action on this node; it takes its first step in the next frame.
    // A node that is not running keeps its actions paused until it enters.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;

    // ---- extras -----------------------------------------------------------
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    // Retained while set.
    void setUserObject(Ref* object);
    Ref* getUserObject() const { return _userObject; }

    Scheduler* getScheduler() const;
    ActionManager* getActionManager() const;
    EventDispatcher* getEventDispatcher() const;

    // Set by the event dispatcher when a scene-graph listener is given this
    // node, and never cleared: until then pausing, resuming or destroying the
    // node has no listener to look for.
    void noteSceneGraphListener() { _mayHaveListeners = true; }

protected:
    Node();
    void insertChild(Node* child, int localZOrder);
    void markTransformDirty() { _transformDirty = true; }
    // Called before a child is detached from this node.
    virtual void detachChild(Node* child, std::size_t index, bool cleanup);

    // A node whose size waits on work it put off (a label's layout) marks it
    // pending; the first read of the size, the anchor in points or the
    // transform does that work (computeDeferredSize) first, so every value
    // read is the one the work would have given at once.
    void deferSize() { _sizeDeferred = true; }
    void clearDeferredSize() { _sizeDeferred = false; }
    virtual void computeDeferredSize() {}
    // While some of the node's actions skip frames no one sees, every read or
    // change of what they move (position, opacity, the transform) first brings
    // them up to the frame (ActionManager::wakeTarget).
    void wakeActions() const {
        if (_actionsAsleep && !_wakingActions) [[unlikely]]
            wakeSleepingActions();
    }
    void wakeSleepingActions() const;
    void settleSize() const {
        if (_sizeDeferred) [[unlikely]] {
            Node* self = const_cast<Node*>(this);
            self->_sizeDeferred = false;
            self->computeDeferredSize();
        }
    }

    Node* _parent = nullptr;
    std::vector<Node*> _children;  // retained, sorted
    std::uint64_t _childrenStamp = 0;  // see getChildrenStamp
    int _tag = INVALID_TAG;
    std::string _name;
    int _localZOrder = 0;
    float _globalZOrder = 0;
    std::uint64_t _orderOfArrival = 0;

    Vec2 _position;
    Vec2 _anchorPoint;
    Size _contentSize;
    float _scaleX = 1, _scaleY = 1;
    float _rotation = 0;
    bool _ignoreAnchorPointForPosition = false;
    mutable AffineTransform _transform;
    mutable bool _transformDirty = true;
    bool _sizeDeferred = false;
    mutable bool _wakingActions = false;
    std::uint32_t _actionsAsleep = 0;  // kept by the action manager
    friend class ActionManager;
    mutable std::uint64_t _transformStamp = 0;

    bool _visible = true;
    std::uint8_t _opacity = 255;
    Color3B _color = Color3B::WHITE;
    bool _cascadeOpacity = false;
    bool _cascadeColor = false;

    bool _running = false;
    bool _transitionFinished = false;
    bool _mayHaveListeners = false;
    void* _userData = nullptr;
    RefPtr<Ref> _userObject;
};

}  // namespace engine
