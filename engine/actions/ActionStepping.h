#pragma once
// The common frame of the usual actions, in line: the action manager steps
// sequences through it without the virtual call, and ActionInterval.cpp
// builds the actions' own step and update from it. Internal to engine/actions.
#include "engine/actions/ActionInterval.h"
#include "engine/actions/Animate.h"

#include <algorithm>

namespace engine {

namespace detail {
// Frame times and durations are floats; an action whose accumulated time is
// within this of its duration has ended (so 60 steps of 1/60 s end a 1 s action).
constexpr double kTimeEpsilon = 1e-6;

// The update of a spawn's part: the usual kinds in line (their update is
// final), the rest through the virtual call.
[[gnu::always_inline]] inline void updateLeaf(FiniteTimeAction* part, float t) {
    switch (part->getKind()) {
    case ActionKind::FadeTo:
        static_cast<FadeTo*>(part)->update(t);
        return;
    case ActionKind::JumpBy:
        static_cast<JumpBy*>(part)->update(t);
        return;
    case ActionKind::BezierBy:
        static_cast<BezierBy*>(part)->update(t);
        return;
    default:
        part->update(t);
    }
}
}  // namespace detail

[[gnu::always_inline]] inline float ActionInterval::advance(float dt) {
    _elapsed += dt;
    float t = 1;
    if (_duration > 0 && _elapsed + detail::kTimeEpsilon < _duration)
        t = std::clamp(static_cast<float>(_elapsed / _duration), 0.0f, 1.0f);
    if (t >= 1) _done = true;  // set first: the update may stop or restart this action
    return t;
}

// The body of Spawn::update, in line in sequences too.
[[gnu::always_inline]] inline void Spawn::apply(float t) {
    using detail::kTimeEpsilon;
    using detail::updateLeaf;
    // The usual frame of two parts that both go on: the first as in the loop
    // below, the second checked after the first has run, as the loop does.
    if (t < 1 && _parts.size() == 2 && _target && !_parts[0].finished) {
        const double now = static_cast<double>(t) * _duration;
        FiniteTimeAction* first = _parts[0].action;
        double d = first->getDuration();
        if (now + kTimeEpsilon < d) {
            updateLeaf(first, d > 0 ? static_cast<float>(now / d) : 1.0f);
            if (!_target) return;
            Part& second = _parts[1];
            if (second.finished) return;
            double d2 = second.action->getDuration();
            if (now + kTimeEpsilon < d2) {
                updateLeaf(second.action, d2 > 0 ? static_cast<float>(now / d2) : 1.0f);
                return;
            }
            finishPart(second);
            return;
        }
    }
    updateEach(t, t >= 1 ? _duration : static_cast<double>(t) * _duration);
}

[[gnu::always_inline]] inline bool Sequence::goOn(float t, double now) {
    // The usual frame: the part running goes on (a started part is one that
    // exists). The same as updateParts would do; spawns, animations and
    // delays without the virtual call (a delay needs not even its time).
    if (!_currentStarted || !_target) return false;  // t < 1 (stepInline)
    const Part& part = _parts[_current];
    if (!(now + detail::kTimeEpsilon < part.end)) return false;
    FiniteTimeAction* action = part.action;
    const ActionKind kind = action->getKind();
    if (kind == ActionKind::Delay) return true;
    float partT = part.span > 0 ? static_cast<float>((now - part.start) / part.span) : 1.0f;
    switch (kind) {
    case ActionKind::Spawn:
        static_cast<Spawn*>(action)->apply(partT);
        return true;
    case ActionKind::Animate:
        static_cast<Animate*>(action)->update(partT);
        return true;
    default:
        action->update(partT);
        return true;
    }
}

// advance() and update(), with the usual frame (t < 1) taken first.
[[gnu::always_inline]] inline void Sequence::stepInline(float dt) {
    _elapsed += dt;
    float t = 1;
    if (_duration > 0 && _elapsed + detail::kTimeEpsilon < _duration) {
        t = std::clamp(static_cast<float>(_elapsed / _duration), 0.0f, 1.0f);
        if (t < 1) {
            const double now = t * _total;
            if (!goOn(t, now)) updateParts(t, now);
            return;
        }
    }
    // The end (t is 1), or a time that is not a number.
    if (t >= 1) _done = true;  // set first: the parts' updates may stop or restart this sequence
    updateParts(t, t >= 1 ? _total : t * _total);
}

}  // namespace engine
