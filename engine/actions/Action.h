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

#include <cstddef>
#include <cstdint>
#include <new>

namespace engine {

class Node;

namespace detail {
// Actions are made and dropped by the thousand (a sequence with its parts for
// every kill), so their memory comes from free lists by size, in steps of
// kActionGrain bytes, instead of malloc and free each time (on the main
// thread, where the engine's objects live). AddressSanitizer builds skip the
// lists: every action gets its own block, so a use after free shows.
#if defined(__SANITIZE_ADDRESS__)
#define ZK_ACTION_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZK_ACTION_POOL 0
#endif
#endif
#ifndef ZK_ACTION_POOL
#define ZK_ACTION_POOL 1
#endif
constexpr std::size_t kActionGrain = 16;
constexpr std::size_t kActionClasses = 16;    // blocks up to 256 bytes
constexpr unsigned kActionSpareLimit = 4096;  // spare blocks kept per size
struct ActionFreeBlock {
    ActionFreeBlock* next;
};
struct ActionFreeList {
    ActionFreeBlock* head = nullptr;
    unsigned count = 0;
};
extern ActionFreeList g_actionFree[kActionClasses];
// A block of size class c ((c + 1) * kActionGrain bytes) when the list is empty.
void* allocateActionBlock(std::size_t sizeClass);
// A block past the spare limit goes back to the system.
void freeActionBlock(void* block, std::size_t sizeClass) noexcept;
}  // namespace detail

// The engine's actions that the manager, sequences and spawns step or update
// directly instead of through the virtual call (each is final or has a final
// update); Other for the rest.
enum class ActionKind : std::uint8_t { Other, Delay, Spawn, Animate, FadeTo, JumpBy, BezierBy, Sequence, RepeatForever };

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    // Memory of every action (see detail::g_actionFree); the deleting
    // destructor passes the size of the action's own class.
    static void* operator new(std::size_t size) {
#if ZK_ACTION_POOL
        const std::size_t c = (size - 1) / detail::kActionGrain;
        if (c < detail::kActionClasses) {
            detail::ActionFreeList& list = detail::g_actionFree[c];
            if (detail::ActionFreeBlock* block = list.head) {
                list.head = block->next;
                --list.count;
                return block;
            }
            return detail::allocateActionBlock(c);
        }
#endif
        return ::operator new(size);
    }
    static void operator delete(void* p, std::size_t size) noexcept {
#if ZK_ACTION_POOL
        const std::size_t c = (size - 1) / detail::kActionGrain;
        if (c < detail::kActionClasses) {
            detail::ActionFreeList& list = detail::g_actionFree[c];
            if (list.count < detail::kActionSpareLimit) {
                auto* block = static_cast<detail::ActionFreeBlock*>(p);
                block->next = list.head;
                list.head = block;
                ++list.count;
                return;
            }
            detail::freeActionBlock(p, c);
            return;
        }
#endif
        ::operator delete(p, size);
    }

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

private:
    friend class ActionManager;
    // Frames no one sees (ActionManager::setFramesUnseen): steps the manager
    // may still skip, and steps skipped whose time is not added yet.
    std::uint32_t _sleepLeft = 0;
    std::uint32_t _owed = 0;
    std::uint32_t _lastSleep = 0;  // the length of its last skip: animations keep a rhythm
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
