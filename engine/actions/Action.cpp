/*
 * Supplies the heap blocks behind the action free lists, and the target handling and reverse
 * fallback that actions inherit.
 */
#include "engine/actions/Action.h"

#include "engine/base/Log.h"

namespace engine {

namespace detail {
// A 40-byte action uses list (40 - 1) / 16 = 2, whose blocks hold 48 bytes.
ActionFreeList g_actionFree[kActionClasses];

void* allocateActionBlock(std::size_t sizeClass) { return ::operator new((sizeClass + 1) * kActionGrain); }

void freeActionBlock(void* block, std::size_t sizeClass) noexcept {
    ::operator delete(block, (sizeClass + 1) * kActionGrain);
}
}  // namespace detail

Action* Action::reverse() const {
    logWarning("Action: this action has no reverse");
    return nullptr;
}

void Action::startWithTarget(Node* target) {
    _originalTarget = target;
    _target = target;
}

// Leaves _originalTarget readable; forgetTarget() clears both because the node is being destroyed.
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
