/*
 * Implements actions that finish in a single step: step() ignores the frame time, marks the action
 * done and calls update(1), where each subclass changes _target or calls its stored function. The
 * create() functions allocate and autorelease, so a caller that keeps an action must retain it.
 * clone() passes the stored settings through create() again, so a copy carries no running state.
 */
#include "engine/actions/ActionInstant.h"

#include "engine/scene/Node.h"

#include <utility>

namespace engine {

namespace {
template <class T>
T* autoreleased(T* action) {
    action->autorelease();
    return action;
}
}  // namespace

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    // Drops the mark of an earlier run, so that Repeat can start the same action once per round.
    _done = false;
}

void ActionInstant::step(float) {
    _done = true;  // before update: the update may stop or restart this action
    update(1);
}

ActionInstant* ActionInstant::reverse() const { return clone(); }

CallFunc* CallFunc::create(std::function<void()> func) {
    auto* action = new CallFunc();
    action->_func = std::move(func);
    return autoreleased(action);
}

void CallFunc::update(float) {
    if (_func) _func();
}

CallFunc* CallFunc::clone() const { return create(_func); }

CallFuncN* CallFuncN::create(std::function<void(Node*)> func) {
    auto* action = new CallFuncN();
    action->_func = std::move(func);
    return autoreleased(action);
}

void CallFuncN::update(float) {
    if (_func) _func(_target);
}

CallFuncN* CallFuncN::clone() const { return create(_func); }

Show* Show::create() { return autoreleased(new Show()); }
void Show::update(float) {
    if (_target) _target->setVisible(true);
}
Show* Show::clone() const { return create(); }
// The earlier visibility is not stored, so the reverse of Show hides the node even if it was
// visible before.
ActionInstant* Show::reverse() const { return Hide::create(); }

Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float) {
    if (_target) _target->setVisible(false);
}
Hide* Hide::clone() const { return create(); }
ActionInstant* Hide::reverse() const { return Show::create(); }

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* action = new RemoveSelf();
    action->_cleanup = cleanup;
    return autoreleased(action);
}
void RemoveSelf::update(float) {
    if (_target) _target->removeFromParentAndCleanup(_cleanup);
}
// reverse() is inherited, so reversing gives another removal with the same flag.
RemoveSelf* RemoveSelf::clone() const { return create(_cleanup); }

Place* Place::create(const Vec2& position) {
    auto* action = new Place();
    action->_position = position;
    return autoreleased(action);
}
void Place::update(float) {
    if (_target) _target->setPosition(_position);
}
Place* Place::clone() const { return create(_position); }

}  // namespace engine
