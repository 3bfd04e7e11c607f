#include "engine/actions/Action.h"

#include "engine/base/Log.h"

namespace engine {

Action* Action::reverse() const {
    logWarning("Action: this action has no reverse");
    return nullptr;
}

void Action::startWithTarget(Node* target) {
    _originalTarget = target;
    _target = target;
}

void Action::stop() { _target = nullptr; }

void Action::forgetTarget() {
    _target = nullptr;
    _originalTarget = nullptr;
}

FiniteTimeAction* FiniteTimeAction::reverse() const {
    logWarning("Action: this action has no reverse");
    return nullptr;
}

}  // namespace engine
