#include "engine/actions/ActionManager.h"

#include "engine/actions/Action.h"
#include "engine/base/Log.h"

#include <algorithm>

namespace engine {

ActionManager::~ActionManager() {
    for (Element* e : _elements) {
        for (Entry& entry : e->actions)
            if (entry.action) entry.action->release();
        delete e;
    }
}

ActionManager::Element* ActionManager::find(const Node* target) const {
    auto it = _byTarget.find(target);
    return it == _byTarget.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        ZK_ASSERT(false, "addAction: null action or target");
        return;
    }
    if (action->getTarget()) {
        ZK_ASSERT(false, "addAction: the action is already running; run a clone instead");
        return;
    }
    Element* e = find(target);
    if (!e) {
        e = new Element();
        e->target = target;
        e->paused = paused;
        _elements.push_back(e);
        _byTarget[target] = e;
    }
    action->retain();
    e->actions.push_back({action, _frame});
    action->startWithTarget(target);
}

void ActionManager::removeAt(Element* e, std::size_t index) {
    Action* action = e->actions[index].action;
    if (!action) return;
    e->actions[index].action = nullptr;
    e->hasHoles = true;
    _needsCompact = true;
    action->stop();
    action->release();
}

void ActionManager::removeAllActions() {
    Walk walk(this);
    for (std::size_t i = 0; i < _elements.size(); ++i) {
        Element* e = _elements[i];
        for (std::size_t j = 0; j < e->actions.size(); ++j) removeAt(e, j);
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Walk walk(this);
    Element* e = find(target);
    if (!e) return;
    for (std::size_t j = 0; j < e->actions.size(); ++j) removeAt(e, j);
}

void ActionManager::forgetTarget(const Node* target) {
    Walk walk(this);
    auto it = _byTarget.find(target);
    if (it == _byTarget.end()) return;
    Element* e = it->second;
    _byTarget.erase(it);
    e->target = nullptr;
    _needsCompact = true;
    // The target is going away: its actions drop it without stopping, since
    // stopping may touch it, and are released (one still stepping sees no target).
    for (std::size_t j = 0; j < e->actions.size(); ++j) {
        if (Action* action = e->actions[j].action) {
            e->actions[j].action = nullptr;
            action->forgetTarget();
            action->release();
        }
    }
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Walk walk(this);
    Element* e = find(action->getOriginalTarget());
    if (!e) return;
    for (std::size_t j = 0; j < e->actions.size(); ++j) {
        if (e->actions[j].action == action) {
            removeAt(e, j);
            break;
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Walk walk(this);
    Element* e = find(target);
    if (!e) return;
    for (std::size_t j = 0; j < e->actions.size(); ++j) {
        if (e->actions[j].action && e->actions[j].action->getTag() == tag) {
            removeAt(e, j);
            break;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Walk walk(this);
    Element* e = find(target);
    if (!e) return;
    for (std::size_t j = 0; j < e->actions.size(); ++j)
        if (e->actions[j].action && e->actions[j].action->getTag() == tag) removeAt(e, j);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Element* e = find(target);
    if (!e) return nullptr;
    for (const Entry& entry : e->actions)
        if (entry.action && entry.action->getTag() == tag) return entry.action;
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Element* e = find(target);
    if (!e) return 0;
    std::size_t n = 0;
    for (const Entry& entry : e->actions)
        if (entry.action) ++n;
    return n;
}

std::size_t ActionManager::getNumberOfRunningActions() const {
    std::size_t n = 0;
    for (const Element* e : _elements)
        for (const Entry& entry : e->actions)
            if (entry.action) ++n;
    return n;
}

void ActionManager::pauseTarget(Node* target) {
    Element* e = find(target);
    if (!e) {
        // Remember the pause, so actions started while paused wait too.
        e = new Element();
        e->target = target;
        _elements.push_back(e);
        _byTarget[target] = e;
    }
    e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    Element* e = find(target);
    if (!e) return;
    e->paused = false;
    _needsCompact = true;
    if (!_walking) compact();
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Element* e = find(target);
    return e && e->paused;
}

void ActionManager::update(float dt) {
    Walk walk(this);
    // Elements added during the pass are appended; their actions are new and wait anyway.
    for (std::size_t i = 0; i < _elements.size(); ++i) {
        Element* e = _elements[i];
        if (e->paused || !e->target) continue;
        for (std::size_t j = 0; j < e->actions.size(); ++j) {
            Action* action = e->actions[j].action;
            if (!action || e->actions[j].addedInFrame >= _frame) continue;
            action->retain();  // it may be removed while it steps
            action->step(dt);
            if (e->target && j < e->actions.size() && e->actions[j].action == action && action->isDone())
                removeAt(e, j);
            action->release();
            if (!e->target || e->paused) break;
        }
    }
}

void ActionManager::compact() {
    if (!_needsCompact) return;
    _needsCompact = false;
    std::size_t out = 0;
    for (std::size_t i = 0; i < _elements.size(); ++i) {
        Element* e = _elements[i];
        if (e->hasHoles) {
            e->actions.erase(std::remove_if(e->actions.begin(), e->actions.end(),
                                            [](const Entry& entry) { return entry.action == nullptr; }),
                             e->actions.end());
            e->hasHoles = false;
        }
        bool keep = e->target && (!e->actions.empty() || e->paused);
        if (!keep) {
            if (e->target) _byTarget.erase(e->target);
            delete e;
            continue;
        }
        _elements[out++] = e;
    }
    _elements.resize(out);
}

}  // namespace engine
