#pragma once
// Base classes of actions: things that change a node over time. Actions are
// reference counted and made autoreleased by their static create(); a node
// runs them through the action manager (Node::runAction).
//
// Timing: an action started during a frame takes its first step in the next
// frame, and that first step already advances it by the frame's time. So a
// Sequence whose head is a CallFunc calls it in the next frame, not inside
// runAction, and a one-second action started in frame N ends in frame N+60
// at 60 frames per second.
#include "engine/base/Ref.h"

#include <cstdint>

namespace engine {

class Node;

// The engine's actions that sequences and spawns update directly instead of
// through the virtual call (each has a final update); Other for the rest.
enum class ActionKind : std::uint8_t { Other, Delay, Spawn, Animate, FadeTo, JumpBy, BezierBy };

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    // A fresh copy that has not started (autoreleased).
    virtual Action* clone() const = 0;
    // The action that undoes this one (autoreleased), or null (logged) for
    // actions without a reverse.
    virtual Action* reverse() const;

    // True once the action has ended (an action that never ends stays false).
    // Not virtual: the action manager asks after every step.
    bool isDone() const { return _done; }
    // Called when the action begins on a target (again on every repeat).
    virtual void startWithTarget(Node* target);
    // Called when it ends or is removed; the target is forgotten.
    virtual void stop();
    // Called when the target is being destroyed: drops it (and inner actions
    // drop it too) without touching it, so a composite still stepping ends.
    virtual void forgetTarget();
    // Advances by dt seconds (the action manager calls it once per frame).
    virtual void step(float dt) {}
    // Applies the state at normalised time t in [0, 1].
    virtual void update(float t) {}

    Node* getTarget() const { return _target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    ActionKind getKind() const { return _kind; }

protected:
    Action() = default;
    Node* _target = nullptr;          // not retained: the target owns the action's run
    Node* _originalTarget = nullptr;
    int _tag = INVALID_TAG;
    bool _done = true;  // timed and instant actions clear it when they start
    ActionKind _kind = ActionKind::Other;  // set by the constructor of the kind
};

// An action with a known duration in seconds.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float seconds) { _duration = seconds; }
    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override;

protected:
    FiniteTimeAction() = default;
    float _duration = 0;
};

}  // namespace engine
