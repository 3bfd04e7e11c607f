#include "engine/actions/ActionManager.h"

#include "engine/actions/Action.h"
#include "engine/actions/ActionStepping.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr std::size_t kMaxSpareElements = 512;

// Longest run of steps skipped at once.
constexpr std::uint32_t kMaxSleep = 4096;

bool isQuietLeaf(ActionKind kind) {
    return kind == ActionKind::Delay || kind == ActionKind::FadeTo || kind == ActionKind::JumpBy ||
           kind == ActionKind::BezierBy || kind == ActionKind::Animate;
}

// The update of a quiet leaf at t only fades, jumps, curves, waits or keeps
// the frame an animation shows.
bool quietLeafAt(const FiniteTimeAction* leaf, float t) {
    const ActionKind kind = leaf->getKind();
    if (kind == ActionKind::Animate) return static_cast<const Animate*>(leaf)->keepsFrameAt(t);
    return isQuietLeaf(kind);
}

// Times on a grid of 2^-40 s below 2^11 s add up exactly in double, so n
// steps of dt bring a time to time + n * dt, bit for bit.
bool onExactGrid(double seconds) {
    if (!(seconds >= 0 && seconds < 2048)) return false;
    const double scaled = seconds * 0x1p40;  // exact: a power of two
    return scaled == static_cast<double>(static_cast<std::int64_t>(scaled));
}
}  // namespace

// True when a step that brings the action's time to `elapsed` only applies a
// fade, jump or curve at a time before its end, or waits: nothing starts,
// ends or calls back. Replays the arithmetic of the steps in
// ActionStepping.h and ActionInterval.cpp; for later times it stays false
// once false, since every quantity it compares only grows with the time.
bool ActionManager::quietAt(const Action* action, double elapsed) {
    using detail::kTimeEpsilon;
    const auto* interval = static_cast<const ActionInterval*>(action);
    const double duration = interval->_duration;
    if (!(duration > 0 && elapsed + kTimeEpsilon < duration)) return false;
    const float t = std::clamp(static_cast<float>(elapsed / duration), 0.0f, 1.0f);
    if (!(t < 1)) return false;
    if (action->getKind() != ActionKind::Sequence)  // a quiet leaf on its own
        return quietLeafAt(static_cast<const FiniteTimeAction*>(action), t);
    const auto* sequence = static_cast<const Sequence*>(action);
    if (!sequence->_currentStarted || !sequence->_target) return false;
    const Sequence::Part& part = sequence->_parts[sequence->_current];
    const double now = t * sequence->_total;
    if (!(now + kTimeEpsilon < part.end)) return false;
    const ActionKind kind = part.action->getKind();
    if (kind == ActionKind::Delay) return true;  // not even updated
    const float partT = part.span > 0 ? static_cast<float>((now - part.start) / part.span) : 1.0f;
    if (kind != ActionKind::Spawn) return quietLeafAt(part.action, partT);
    const auto* spawn = static_cast<const Spawn*>(part.action);
    if (!(partT < 1)) return false;
    const double spawnNow = static_cast<double>(partT) * spawn->_duration;
    for (const Spawn::Part& p : spawn->_parts) {
        if (p.finished) continue;
        const double d = p.action->getDuration();
        if (!(spawnNow + kTimeEpsilon < d)) return false;
        if (!quietLeafAt(p.action, d > 0 ? static_cast<float>(spawnNow / d) : 1.0f)) return false;
    }
    return true;
}

// The interval whose time the action's steps advance: a repeat's round.
ActionInterval* ActionManager::clockOf(Action* action) {
    if (action->getKind() == ActionKind::RepeatForever) return static_cast<RepeatForever*>(action)->_inner.get();
    return static_cast<ActionInterval*>(action);
}

// Most actions stand before a callback or the end: asked before anything else.
[[gnu::always_inline]] inline bool ActionManager::mayBeQuiet(const Action* action) {
    ActionKind kind = action->getKind();
    if (kind == ActionKind::RepeatForever) {
        action = static_cast<const RepeatForever*>(action)->_inner.get();
        if (!action) return false;
        kind = action->getKind();
    }
    if (kind != ActionKind::Sequence) return isQuietLeaf(kind);
    const auto* sequence = static_cast<const Sequence*>(action);
    if (sequence->_current >= sequence->_parts.size()) return false;
    const ActionKind part = sequence->_parts[sequence->_current].action->getKind();
    return part == ActionKind::Spawn || isQuietLeaf(part);
}

void ActionManager::trySleep(Action* action, float dt) {
    Node* target = action->getTarget();
    if (!target || action->isDone()) return;
    const ActionInterval* clock = clockOf(action);
    if (clock->getTarget() != target || clock->isDone()) return;
    const double elapsed = clock->_elapsed;
    const double step = static_cast<double>(dt);
    if (dt != _gridDt) {  // checked once per frame length
        _gridDt = dt;
        _gridDtExact = dt > 0 && onExactGrid(step) && onExactGrid(kMaxSleep * step);
    }
    if (!_gridDtExact || !onExactGrid(elapsed) || !onExactGrid(elapsed + kMaxSleep * step)) return;
    auto quiet = [&](std::uint32_t n) { return quietAt(clock, elapsed + static_cast<double>(n) * step); };
    // The last quiet step: lo is quiet, hi is not (or past the longest skip).
    // First the length of the last skip (animations keep a rhythm), then
    // doubling until a step is not quiet, then halving in between.
    std::uint32_t lo = 0, hi = 0;
    bool doubling = false;
    // A new action guesses what the last one skipped: most skips are an
    // animation's frame.
    const std::uint32_t guess = action->_lastSleep > 0 ? action->_lastSleep : _lastSleep;
    if (guess > 0 && quiet(guess)) {
        // As long as last time, or a step or two longer: then doubling.
        lo = guess;
        hi = guess + 1;
        for (int more = 0; more < 2 && hi <= kMaxSleep && quiet(hi); ++more) lo = hi++;
        if (hi == lo + 1 && lo == guess + 2 && hi <= kMaxSleep) {
            hi = 2 * lo;
            doubling = true;
        }
    } else if (guess > 1 && quiet(guess - 1)) {  // a step shorter than last time
        lo = guess - 1;
        hi = guess;
    } else {
        if (!quiet(1)) return;
        lo = 1;
        hi = guess > 2 ? guess - 1 : 2;
        doubling = guess <= 2;
    }
    while (doubling && hi <= kMaxSleep && quiet(hi)) {
        lo = hi;
        hi *= 2;
    }
    hi = std::min(hi, kMaxSleep + 1);
    while (hi - lo > 1) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        (quiet(mid) ? lo : hi) = mid;
    }
    action->_lastSleep = _lastSleep = lo;
    if (action->_sleepLeft == 0 && action->_owed == 0) {
        ++_asleep;
        ++target->_actionsAsleep;
    }
    action->_sleepLeft = lo;
    _sleepDt = dt;
}

void ActionManager::wake(Action* action, bool apply, bool end) {
    if (action->_sleepLeft == 0 && action->_owed == 0) return;
    if (action->_owed > 0) {
        ActionInterval* clock = clockOf(action);
        // The time of every step skipped: on the exact grid trySleep asks
        // for, one product is the sum the steps would have made, bit for bit.
        clock->_elapsed += static_cast<double>(action->_owed) * static_cast<double>(_sleepDt);
        action->_owed = 0;
        // The updates those steps made (only the last one shows): a step of no time.
        if (apply) action->step(0.0f);
    }
    if (end) action->_sleepLeft = 0;
    if (action->_sleepLeft > 0) return;
    --_asleep;
    if (Node* target = action->getTarget()) --target->_actionsAsleep;
}

void ActionManager::dropSleep(Action* action) {
    if (action->_sleepLeft == 0 && action->_owed == 0) return;
    action->_sleepLeft = action->_owed = 0;
    --_asleep;
}

void ActionManager::wakeAll() {
    for (Element* e : _elements) {
        if (!e) continue;
        for (std::size_t j = 0; j < e->actions.size() && _asleep > 0; ++j)
            if (Action* action = e->actions[j].action) wake(action, true, true);
    }
}

void ActionManager::wakeTarget(const Node* target) {
    Element* e = find(target);
    if (!e) return;
    for (std::size_t j = 0; j < e->actions.size(); ++j)
        if (Action* action = e->actions[j].action) wake(action, true, false);
}

void ActionManager::setFramesUnseen(bool unseen) {
    _framesUnseen = unseen;
    if (!unseen && _asleep > 0) wakeAll();
}

ActionManager::~ActionManager() {
    for (Element* e : _elements) {
        if (!e) continue;
        for (Entry& entry : e->actions)
            if (entry.action) entry.action->release();
        delete e;
    }
    _byTarget.forEach([](Element* e) {
        if (e->listed) return;
        for (Entry& entry : e->actions)
            if (entry.action) entry.action->release();
        delete e;
    });
    for (Element* e : _spare) delete e;
}

ActionManager::Element*& ActionManager::TargetTable::findOrAdd(const Node* target) {
    if ((_size + 1) * 2 > _slots.size()) grow();
    std::size_t i = home(target);
    while (_slots[i].target && _slots[i].target != target) i = (i + 1) & _mask;
    Slot& slot = _slots[i];
    if (!slot.target) {
        slot.target = target;
        slot.element = nullptr;
        ++_size;
    }
    return slot.element;
}

ActionManager::Element* ActionManager::TargetTable::remove(const Node* target) {
    if (_size == 0) return nullptr;
    std::size_t i = home(target);
    while (_slots[i].target != target) {
        if (!_slots[i].target) return nullptr;
        i = (i + 1) & _mask;
    }
    Element* e = _slots[i].element;
    // Close the gap: later entries of the same run whose home is not
    // between the gap and them move back into it.
    for (std::size_t j = (i + 1) & _mask; _slots[j].target; j = (j + 1) & _mask) {
        const std::size_t h = home(_slots[j].target);
        const bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
        if (stays) continue;
        _slots[i] = _slots[j];
        i = j;
    }
    _slots[i] = Slot{};
    --_size;
    return e;
}

void ActionManager::TargetTable::grow() {
    std::vector<Slot> old;
    old.swap(_slots);
    const std::size_t capacity = old.empty() ? 64 : old.size() * 2;
    _slots.assign(capacity, Slot{});
    _mask = capacity - 1;
    _shift = 64;
    for (std::size_t c = capacity; c > 1; c >>= 1) --_shift;
    for (const Slot& slot : old) {
        if (!slot.target) continue;
        std::size_t i = home(slot.target);
        while (_slots[i].target) i = (i + 1) & _mask;
        _slots[i] = slot;
    }
}

ActionManager::Element* ActionManager::find(const Node* target) const {
    Element* e = _byTarget.find(target);
    return e && (e->listed || e->parked) ? e : nullptr;
}

ActionManager::Element* ActionManager::newElement() {
    if (_spare.empty()) return new Element();
    Element* e = _spare.back();
    _spare.pop_back();
    return e;
}

void ActionManager::recycle(Element* e) {
    if (_spare.size() >= kMaxSpareElements) {
        delete e;
        return;
    }
    e->target = nullptr;
    e->actions.clear();
    e->paused = false;
    e->idle = true;
    e->hasHoles = false;
    e->listed = true;
    e->parked = false;
    e->dirty = false;
    _spare.push_back(e);
}

ActionManager::Element* ActionManager::attach(Node* target, bool paused) {
    Element*& place = _byTarget.findOrAdd(target);
    Element* e = place;
    if (!e) {
        e = newElement();
        place = e;
    } else if (e->listed || e->parked) {
        return e;
    }
    e->target = target;
    e->paused = paused;
    e->idle = paused;
    if (paused) {  // set aside until resumed
        e->listed = false;
        e->parked = true;
        return e;
    }
    // New to the list, as a target without actions is: it goes last.
    e->listed = true;
    e->parked = false;
    e->position = _elements.size();
    _elements.push_back(e);
    return e;
}

void ActionManager::relist(Element* e) {
    e->parked = false;
    e->listed = true;
    e->position = _elements.size();
    _elements.push_back(e);
    // Its actions are not on the step list; the next walk lists them again.
    if (!e->actions.empty()) _missingFrom = 0;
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
    Element* e = attach(target, paused);
    action->retain();
    e->actions.push_back({action, _frame, kNoSlot});
    _missingFrom = std::min(_missingFrom, _frame);
    action->startWithTarget(target);
}

void ActionManager::releaseHeld(Action* action) {
    if (action == _stepping)
        ++_steppingReleases;
    else
        action->release();
}

void ActionManager::removeAt(Element* e, std::size_t index) {
    Action* action = e->actions[index].action;
    if (!action) return;
    wake(action, true, true);
    unslot(e->actions[index]);
    e->actions[index].action = nullptr;
    e->hasHoles = true;
    markDirty(e);
    action->stop();
    releaseHeld(action);
}

void ActionManager::removeAllActions() {
    Walk walk(this);
    for (std::size_t i = 0; i < _elements.size(); ++i) {
        Element* e = _elements[i];
        if (!e) continue;
        for (std::size_t j = 0; j < e->actions.size(); ++j) removeAt(e, j);
    }
    std::vector<Element*> parked;
    _byTarget.forEach([&parked](Element* e) {
        if (e->parked && !e->actions.empty()) parked.push_back(e);
    });
    for (Element* e : parked)
        for (std::size_t j = 0; j < e->actions.size(); ++j) removeAt(e, j);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Walk walk(this);
    Element* e = find(target);
    if (!e) return;
    for (std::size_t j = 0; j < e->actions.size(); ++j) removeAt(e, j);
}

void ActionManager::forgetTarget(const Node* target) {
    Walk walk(this);
    Element* e = _byTarget.remove(target);
    if (!e) return;
    if (!e->listed && !e->parked) {  // no actions; nothing walks over it
        recycle(e);
        return;
    }
    if (e->parked) {
        // Off the list: its actions go now, their places on the step list
        // emptied, and the element with them.
        e->target = nullptr;
        e->idle = true;
        for (Entry& entry : e->actions) {
            if (Action* action = entry.action) {
                unslot(entry);
                entry.action = nullptr;
                dropSleep(action);
                action->forgetTarget();
                releaseHeld(action);
            }
        }
        if (e->dirty) {  // compact() finds it there: it is recycled then
            e->parked = false;
            return;
        }
        recycle(e);
        return;
    }
    e->target = nullptr;
    e->idle = true;
    markDirty(e);
    // The target is going away: its actions drop it without stopping, since
    // stopping may touch it, and are released (one still stepping sees no target).
    for (std::size_t j = 0; j < e->actions.size(); ++j) {
        if (Action* action = e->actions[j].action) {
            unslot(e->actions[j]);
            e->actions[j].action = nullptr;
            dropSleep(action);
            action->forgetTarget();
            releaseHeld(action);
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
    for (const Entry& entry : e->actions) {
        if (entry.action && entry.action->getTag() == tag) {
            // Handed out: its time and state must be the frame's.
            const_cast<ActionManager*>(this)->wake(entry.action, true, true);
            return entry.action;
        }
    }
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
    auto count = [&n](const Element* e) {
        for (const Entry& entry : e->actions)
            if (entry.action) ++n;
    };
    for (const Element* e : _elements)
        if (e) count(e);
    _byTarget.forEach([&count](const Element* e) {
        if (e->parked) count(e);
    });
    return n;
}

void ActionManager::pauseTarget(Node* target) {
    // Remember the pause, so actions started while paused wait too. A listed
    // element leaves the list at the next compaction.
    if (Element* listed = find(target); listed && !listed->paused)
        for (std::size_t j = 0; j < listed->actions.size(); ++j)
            if (Action* action = listed->actions[j].action) wake(action, true, true);
    Element* e = attach(target, true);
    if (e->paused) return;
    e->paused = true;
    e->idle = true;
    markDirty(e);
    if (!_walking) compact();
}

void ActionManager::resumeTarget(Node* target) {
    Element* e = find(target);
    if (!e) return;
    e->paused = false;
    e->idle = !e->target;
    if (e->parked) {
        if (e->target && !e->actions.empty()) {
            relist(e);
        } else {
            e->parked = false;  // nothing to step: remembered only, as after its last action
        }
        return;
    }
    markDirty(e);
    if (!_walking) compact();
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Element* e = find(target);
    return e && e->paused;
}

void ActionManager::rebuildSteps(std::uint64_t frame) {
    _steps.clear();
    std::uint64_t missingFrom = UINT64_MAX;
    for (Element* e : _elements) {
        if (!e) continue;
        for (std::size_t j = 0; j < e->actions.size(); ++j) {
            Entry& entry = e->actions[j];
            entry.slot = kNoSlot;
            if (!entry.action) continue;
            if (entry.addedInFrame >= frame) {
                missingFrom = std::min(missingFrom, entry.addedInFrame);
                continue;
            }
            entry.slot = _steps.size();
            _steps.push_back({entry.action, e, j});
        }
    }
    _missingFrom = missingFrom;
}

std::size_t ActionManager::indexOf(const Step& step) const {
    const std::vector<Entry>& actions = step.element->actions;
    if (step.index < actions.size() && actions[step.index].action == step.action) return step.index;
    std::size_t j = 0;
    while (j < actions.size() && actions[j].action != step.action) ++j;
    return j;  // the size when it is not there
}

// Steps one action under the manager's own reference, which keeps it alive
// while it steps: removing it meanwhile empties its slot and defers the
// release to here. True when it finished and is still the manager's.
// Sequences, the usual action, step in line. _stepping stays set until the
// next step or the end of the walk: nothing runs in between but the removal
// of a finished action, which clears it first.
[[gnu::always_inline]] inline bool ActionManager::stepHeld(Action* action, float dt) {
    _stepping = action;
    if (action->getKind() == ActionKind::Sequence)
        static_cast<Sequence*>(action)->stepInline(dt);
    else
        action->step(dt);
    if (_steppingReleases > 0) [[unlikely]] {  // removed while it stepped
        do action->release();
        while (--_steppingReleases > 0);
        return false;
    }
    return action->isDone();
}

void ActionManager::update(float dt) {
    // Skipped steps assume frames of one length.
    if (_asleep > 0 && (dt != _sleepDt || _walking)) wakeAll();
    if (_walking) {  // stepped from inside a step
        updateNested(dt);
        return;
    }
    Walk walk(this);
    if (_missingFrom < _frame) rebuildSteps(_frame);
    // Actions and elements added during the pass are not on the list: they are
    // new and wait for the next frame anyway. The list keeps its size and
    // places (and its storage) during the walk; removals only empty places.
    Step* const end = _steps.data() + _steps.size();
    for (Step* step = _steps.data(); step != end; ++step) {
        Action* action = step->action;
        if (!action) continue;
        // A target paused or gone (by one of its own actions, or another
        // target's before its turn) steps no more this frame.
        Element* e = step->element;
        if (e->idle) continue;
        if (action->_sleepLeft > 0) {  // a quiet step: only counted
            --action->_sleepLeft;
            ++action->_owed;
            continue;
        }
        if (action->_owed > 0) wake(action, false, true);  // this step applies what they skipped
        if (stepHeld(action, dt)) [[unlikely]] {
            _stepping = nullptr;
            // Still the element's (it was not removed), so indexOf finds it.
            const std::size_t j = indexOf(*step);
            if (j < e->actions.size()) removeAt(e, j);
        } else if (_framesUnseen && step->action == action && !e->idle && mayBeQuiet(action)) {
            trySleep(action, dt);
        }
    }
    _stepping = nullptr;
}

void ActionManager::updateNested(float dt) {
    Walk walk(this);
    // Stepped from inside a step (a nested update): the outer action takes a
    // reference for the inner walk, released when its own step ends.
    Action* const outer = _stepping;
    const int outerReleases = _steppingReleases;
    if (outer) outer->retain();
    _stepping = nullptr;
    _steppingReleases = 0;
    const std::uint64_t frame = _frame;
    // Elements and actions added during the pass come after the counts taken
    // here; they are new and wait for the next frame anyway.
    const std::size_t elementCount = _elements.size();
    for (std::size_t i = 0; i < elementCount; ++i) {
        Element* e = _elements[i];
        if (!e || e->paused || !e->target) continue;
        const std::size_t actionCount = e->actions.size();
        for (std::size_t j = 0; j < actionCount; ++j) {
            const Entry& entry = e->actions[j];  // indexed again after each step: the list may grow
            Action* action = entry.action;
            if (!action || entry.addedInFrame >= frame) continue;
            if (stepHeld(action, dt)) {
                _stepping = nullptr;
                removeAt(e, j);
            }
            if (!e->target || e->paused) break;
        }
    }
    _stepping = nullptr;
    if (outer) {
        _stepping = outer;
        _steppingReleases = outerReleases + 1;
    }
}

void ActionManager::compact() {
    // Only the elements that changed since the last compaction: their holes
    // go, and those left without a target or without anything to do leave
    // the list, their places emptied (the rest keep theirs, and the order).
    for (std::size_t i = 0; i < _dirty.size(); ++i) {
        Element* e = _dirty[i];
        e->dirty = false;
        if (e->hasHoles) {
            e->actions.erase(std::remove_if(e->actions.begin(), e->actions.end(),
                                            [](const Entry& entry) { return entry.action == nullptr; }),
                             e->actions.end());
            e->hasHoles = false;
        }
        if (e->parked) continue;  // off the list already
        if (!e->listed) {  // forgotten while set aside: nothing holds it any more
            if (!e->target) recycle(e);
            continue;
        }
        if (e->target && e->paused) {  // set aside until resumed
            _elements[e->position] = nullptr;
            ++_vacant;
            e->listed = false;
            e->parked = true;
            continue;
        }
        if (e->target && !e->actions.empty()) continue;
        _elements[e->position] = nullptr;
        ++_vacant;
        if (e->target)
            e->listed = false;  // stays in _byTarget, ready for the target's next action
        else
            recycle(e);  // its target is gone and was forgotten
    }
    _dirty.clear();
    // Close up the empty places once they are half the list.
    if (_vacant * 2 <= _elements.size()) return;
    std::size_t out = 0;
    for (Element* e : _elements) {
        if (!e) continue;
        e->position = out;
        _elements[out++] = e;
    }
    _elements.resize(out);
    _vacant = 0;
}

}  // namespace engine
