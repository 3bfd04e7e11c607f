/*
 * Implements actions that change a node over a span of time, and containers that run other actions
 * in a row, together or repeatedly. step() turns frame time into a fraction with advance(), and
 * update() either sets a property from values captured in startWithTarget() or passes a local
 * fraction to child actions. Starting must therefore come before updating; it also resets the
 * progress, so an action can run again. A child may stop its container in the middle of an update,
 * which clears _target, so containers test it before going on.
 */
#include "engine/actions/ActionInterval.h"

#include "engine/actions/ActionStepping.h"
#include "engine/actions/Animate.h"
#include "engine/actions/Fraction.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
using detail::kTimeEpsilon;

template <class T>
T* autoreleased(T* action) {
    action->autorelease();
    return action;
}

// Counted in advance because ActionParts::allocate() runs once and needs the final size; null
// entries take no slot.
std::size_t countNonNull(FiniteTimeAction* const* actions, std::size_t count) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (actions[i]) ++n;
    return n;
}

// Copies each child, because a child holds its own progress and target and so cannot serve two
// containers at once. The vector holds plain pointers; the new container retains them in
// createFrom().
template <class Parts>
std::vector<FiniteTimeAction*> clonesOf(const Parts& parts) {
    std::vector<FiniteTimeAction*> out;
    out.reserve(parts.size());
    for (const auto& part : parts) out.push_back(part.action->clone());
    return out;
}

// At t = 1 rounding can miss b: with a = 100000000 and b = 1, float arithmetic gives 0. That is
// why ScaleTo sets its end values directly.
float lerp(float a, float b, float t) { return a + (b - a) * t; }

using detail::lerpByte;
}  // namespace

// ---- ActionInterval -----------------------------------------------------------

void ActionInterval::initWithDuration(float seconds) { _duration = seconds > 0 ? seconds : 0; }

// The same object may be started many times, by Repeat for one, so the time and done mark of the
// earlier run are dropped here.
void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0;
    _done = false;
}

void ActionInterval::step(float dt) { update(advance(dt)); }

// The default for actions that cannot be undone. The null spreads upwards: a Sequence, Spawn or
// Repeat around this action returns null from its own reverse().
ActionInterval* ActionInterval::reverse() const {
    logWarning("Action: this action has no reverse");
    return nullptr;
}

// ---- Sequence -------------------------------------------------------------------

Sequence* Sequence::createFrom(FiniteTimeAction* const* actions, std::size_t count) {
    auto* seq = new Sequence();
    seq->_parts.allocate(countNonNull(actions, count));
    double total = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i) {
        FiniteTimeAction* a = actions[i];
        if (!a) continue;
        // One reference per slot: an action listed twice is retained twice here and released twice
        // in the destructor.
        a->retain();
        Part& part = seq->_parts[n++];
        part.action = a;
        // Each part begins where the one before it ends. Durations 1, 0 and 2 give the spans 0 to
        // 1, 1 to 1 and 1 to 3, with a total of 3. Summing in double keeps the rounding error of
        // long sequences small.
        part.start = total;
        total += a->getDuration();
        part.end = total;
        part.span = part.end - part.start;
    }
    seq->_total = total;
    seq->_duration = static_cast<float>(total);
    return autoreleased(seq);
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    return createFrom(actions.data(), actions.size());
}

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return createFrom(actions.begin(), actions.size());
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    FiniteTimeAction* const actions[] = {one, two};
    return createFrom(actions, 2);
}

Sequence::~Sequence() {
    for (Part& part : _parts) part.action->release();
}

// No part is started here. updateParts() starts each one when its time comes, so a part reads the
// node's state as the earlier parts left it.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _current = 0;
    _currentStarted = false;
}

// Only the running part needs a stop: earlier parts were stopped as they ended, and later ones
// have not started.
void Sequence::stop() {
    if (_current < _parts.size() && _currentStarted) {
        // Cleared before the call, so a nested stop() does not stop the part a second time.
        _currentStarted = false;
        _parts[_current].action->stop();
    }
    ActionInterval::stop();
}

void Sequence::forgetTarget() {
    if (_current < _parts.size() && _currentStarted) {
        // As in stop(), the mark goes first, so a later stop() leaves this part alone.
        _currentStarted = false;
        _parts[_current].action->forgetTarget();
    }
    ActionInterval::forgetTarget();
}


void Sequence::step(float dt) { stepInline(dt); }

void Sequence::update(float t) {
    // Holds now at _total when t runs past 1. goOn() handles a frame in which the running part
    // merely continues; the others go to updateParts().
    double now = t >= 1 ? _total : t * _total;
    if (!(t < 1) || !goOn(t, now)) updateParts(t, now);
}

// Starts, ends and moves on between parts.
void Sequence::updateParts(float t, double now) {
    // One call can pass several parts. With durations 1, 0 and 2 and t = 0.5, now is 1.5: the
    // first two parts each get update(1) and a stop, then the third starts and gets (1.5 - 1) / 2
    // = 0.25.
    while (_current < _parts.size() && _target) {
        const Part& part = _parts[_current];
        FiniteTimeAction* action = part.action;
        if (!_currentStarted) {
            // Set before the start, so if starting the part stops this sequence, stop() reaches
            // the part too.
            _currentStarted = true;
            action->startWithTarget(_target);
            if (!_target) return;
        }
        // At t >= 1 all the remaining parts are finished in order, none skipped. The epsilon lets
        // a part end on a frame that rounding left just short of its end.
        if (t >= 1 || now + kTimeEpsilon >= part.end) {
            action->update(1);
            if (!_target) return;  // the action stopped this sequence
            _currentStarted = false;
            action->stop();
            ++_current;
            continue;
        }
        action->update(part.span > 0 ? static_cast<float>((now - part.start) / part.span) : 1.0f);
        return;
    }
}

Sequence* Sequence::clone() const { return create(clonesOf(_parts)); }

Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    reversed.reserve(_parts.size());
    // Testing i before the decrement keeps the unsigned index from wrapping below zero, also when
    // there are no parts.
    for (std::size_t i = _parts.size(); i-- > 0;) {
        FiniteTimeAction* r = _parts[i].action->reverse();
        if (!r) return nullptr;
        reversed.push_back(r);
    }
    return create(reversed);
}

// ---- Spawn ----------------------------------------------------------------------

Spawn* Spawn::createFrom(FiniteTimeAction* const* actions, std::size_t count) {
    auto* spawn = new Spawn();
    spawn->_parts.allocate(countNonNull(actions, count));
    // Stays 0 for a spawn without parts.
    float longest = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i) {
        FiniteTimeAction* a = actions[i];
        if (!a) continue;
        a->retain();
        spawn->_parts[n++] = {a, false};
        longest = std::max(longest, a->getDuration());
    }
    spawn->_duration = longest;
    return autoreleased(spawn);
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) { return createFrom(actions.data(), actions.size()); }

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return createFrom(actions.begin(), actions.size());
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    FiniteTimeAction* const actions[] = {one, two};
    return createFrom(actions, 2);
}

Spawn::~Spawn() {
    for (Part& part : _parts) part.action->release();
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // All flags are reset before the first start, because a part's start may stop the spawn and
    // stop() reads every flag.
    for (Part& part : _parts) part.finished = false;
    for (Part& part : _parts) {
        if (!_target) return;
        part.action->startWithTarget(_target);
    }
}

// Parts that ended early were stopped then, so only the rest are stopped here. Each is marked
// first, so a nested stop() passes over it.
void Spawn::stop() {
    for (Part& part : _parts) {
        if (!part.finished) {
            part.finished = true;
            part.action->stop();
        }
    }
    ActionInterval::stop();
}

void Spawn::forgetTarget() {
    for (Part& part : _parts) {
        if (!part.finished) {
            part.finished = true;
            part.action->forgetTarget();
        }
    }
    ActionInterval::forgetTarget();
}

void Spawn::update(float t) { apply(t); }

// Each part gets a fraction of its own duration. With parts of 1 and 2 seconds and t = 0.5, now is
// 1: the first gets update(1) and a stop, the second gets 1 / 2 = 0.5 and goes on.
void Spawn::updateEach(float t, double now) {
    for (Part& part : _parts) {
        if (!_target) return;
        if (part.finished) continue;
        FiniteTimeAction* action = part.action;
        double d = action->getDuration();
        bool finishing = t >= 1 || now + kTimeEpsilon >= d;
        action->update(finishing ? 1.0f : (d > 0 ? static_cast<float>(now / d) : 1.0f));
        // If the update stopped the spawn, stop() has already stopped this part, so the branch
        // below must not do it again.
        if (!_target) return;
        if (finishing) {
            part.finished = true;
            action->stop();
        }
    }
}

// Follows the finishing branch of updateEach(), with finished set before the part's stop().
void Spawn::finishPart(Part& part) {
    part.action->update(1.0f);
    if (!_target) return;
    part.finished = true;
    part.action->stop();
}

Spawn* Spawn::clone() const { return create(clonesOf(_parts)); }

// The reversed parts again start together, so the timing is not mirrored: beside a part of 3
// seconds, one of 1 second still runs in the first second.
Spawn* Spawn::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    reversed.reserve(_parts.size());
    for (const Part& part : _parts) {
        FiniteTimeAction* r = part.action->reverse();
        if (!r) return nullptr;
        reversed.push_back(r);
    }
    return create(reversed);
}

// ---- Repeat ---------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) {
        logWarning("Repeat: the action is null");
        return nullptr;
    }
    auto* repeat = new Repeat();
    repeat->_inner = action;
    repeat->_times = times;
    // With times = 0 the duration is 0 and the inner action is neither started nor updated.
    repeat->_duration = action->getDuration() * static_cast<float>(times);
    return autoreleased(repeat);
}

Repeat::~Repeat() = default;

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // _completed < _times means that the inner action is running, which stop() and forgetTarget()
    // rely on, so it is set before the inner start.
    _completed = 0;
    if (_times > 0) _inner->startWithTarget(target);
}

void Repeat::stop() {
    if (_completed < _times) {
        // Marks all rounds as over before the call, so a nested or later stop() does not reach the
        // inner action again.
        _completed = _times;
        _inner->stop();
    }
    ActionInterval::stop();
}

void Repeat::forgetTarget() {
    if (_completed < _times) {
        _completed = _times;
        _inner->forgetTarget();
    }
    ActionInterval::forgetTarget();
}

// Finishes the rounds that have passed, then updates the current one. With 3 rounds of 2 seconds
// and t = 0.5, now is 3: round one ends and the action restarts, then it gets (3 - 2) / 2 = 0.5.
// An inner action of zero duration runs all its rounds in one call.
void Repeat::update(float t) {
    double d = _inner->getDuration();
    double now = t >= 1 ? static_cast<double>(_duration) : static_cast<double>(t) * _duration;
    while (_completed < _times && _target) {
        double start = _completed * d;
        bool finishing = t >= 1 || now + kTimeEpsilon >= start + d;
        if (!finishing) {
            _inner->update(d > 0 ? static_cast<float>((now - start) / d) : 1.0f);
            return;
        }
        _inner->update(1);
        if (!_target) return;
        _inner->stop();
        ++_completed;
        if (_completed < _times) _inner->startWithTarget(_target);
    }
}

Repeat* Repeat::clone() const { return create(_inner->clone(), _times); }

Repeat* Repeat::reverse() const {
    FiniteTimeAction* r = _inner->reverse();
    return r ? create(r, _times) : nullptr;
}

// ---- RepeatForever --------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) {
        logWarning("RepeatForever: the action is null");
        return nullptr;
    }
    auto* repeat = new RepeatForever();
    repeat->_inner = action;
    // This is the length of one round, although the action itself has no end.
    repeat->_duration = action->getDuration();
    return autoreleased(repeat);
}

RepeatForever::~RepeatForever() = default;

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void RepeatForever::stop() {
    _inner->stop();
    ActionInterval::stop();
}

void RepeatForever::forgetTarget() {
    _inner->forgetTarget();
    ActionInterval::forgetTarget();
}

// With a round of 1 second, 0.9 elapsed and dt = 0.3, the round ends 0.2 late, so the next one
// starts and steps by 0.2. One call starts at most one new round.
void RepeatForever::step(float dt) {
    _inner->step(dt);
    // The inner step may have stopped this action, and then no new round may begin.
    if (!_target || !_inner->isDone()) return;
    // Start the next round and give it the time left over from this one.
    double over = _inner->getElapsed() - _inner->getDuration();
    _inner->startWithTarget(_target);
    // For an inner action of zero duration the whole frame would count as left over; the last test
    // keeps it to one round a frame.
    if (_target && over > 0 && _inner->getDuration() > 0) _inner->step(static_cast<float>(over));
}

RepeatForever* RepeatForever::clone() const { return create(_inner->clone()); }

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* r = _inner->reverse();
    return r ? create(r) : nullptr;
}

// ---- DelayTime ------------------------------------------------------------------

DelayTime* DelayTime::create(float seconds) {
    auto* delay = new DelayTime();
    delay->initWithDuration(seconds);
    return autoreleased(delay);
}

DelayTime* DelayTime::clone() const { return create(_duration); }
// Waiting has no direction, so the reverse is a plain copy.
DelayTime* DelayTime::reverse() const { return create(_duration); }

// ---- moves ----------------------------------------------------------------------

MoveBy* MoveBy::create(float seconds, const Vec2& delta) {
    auto* move = new MoveBy();
    move->initWithDuration(seconds);
    move->_delta = delta;
    return autoreleased(move);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read at each start, not at creation: three repeats of a move by 10 carry the node 30 in all.
    _start = target->getPosition();
}

void MoveBy::update(float t) {
    // Computed from _start rather than added to the current position, so rounding does not build
    // up over the frames, but a position set by other code during the move is overwritten.
    if (_target) _target->setPosition(_start + _delta * t);
}

MoveBy* MoveBy::clone() const { return create(_duration, _delta); }
MoveBy* MoveBy::reverse() const { return create(_duration, -_delta); }

MoveTo* MoveTo::create(float seconds, const Vec2& position) {
    auto* move = new MoveTo();
    move->initWithDuration(seconds);
    move->_end = position;
    return autoreleased(move);
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // Needs the _start that MoveBy has just read. It is worked out anew at each start, so a
    // repeated run heads for the same _end from wherever the node is.
    _delta = _end - _start;
}

void MoveTo::update(float t) {
    if (!_target) return;
    // Sets _end itself, since _start + (_end - _start) can be off by rounding.
    if (t >= 1)
        _target->setPosition(_end);
    else
        MoveBy::update(t);
}

MoveTo* MoveTo::clone() const { return create(_duration, _end); }
MoveTo* MoveTo::reverse() const {
    logWarning("MoveTo: has no reverse");
    return nullptr;
}

JumpBy* JumpBy::create(float seconds, const Vec2& delta, float height, int jumps) {
    auto* jump = new JumpBy();
    jump->initWithDuration(seconds);
    jump->_delta = delta;
    jump->_height = height;
    jump->_jumps = jumps;
    return autoreleased(jump);
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target->getPosition();
    // update() lifts the node by _height4 * frac * (1 - frac), which peaks halfway through a hop:
    // for a height of 50 that is 200 * 0.5 * 0.5 = 50.
    _height4 = _height * 4;
    _jumpsAsFloat = static_cast<float>(_jumps);
}


JumpBy* JumpBy::clone() const { return create(_duration, _delta, _height, _jumps); }
// Only the travel is negated; with the height unchanged, the hops still rise the same way.
JumpBy* JumpBy::reverse() const { return create(_duration, -_delta, _height, _jumps); }

JumpTo* JumpTo::create(float seconds, const Vec2& position, float height, int jumps) {
    auto* jump = new JumpTo();
    jump->initWithDuration(seconds);
    jump->_end = position;
    jump->_height = height;
    jump->_jumps = jumps;
    return autoreleased(jump);
}

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    // Must follow the base start, which sets _start; JumpBy's update() then works on this offset.
    _delta = _end - _start;
}

JumpTo* JumpTo::clone() const { return create(_duration, _end, _height, _jumps); }
JumpTo* JumpTo::reverse() const {
    logWarning("JumpTo: has no reverse");
    return nullptr;
}

BezierBy* BezierBy::create(float seconds, const BezierConfig& config) {
    auto* bezier = new BezierBy();
    bezier->initWithDuration(seconds);
    bezier->_config = config;
    return autoreleased(bezier);
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target->getPosition();
}


BezierBy* BezierBy::clone() const { return create(_duration, _config); }

BezierBy* BezierBy::reverse() const {
    // Back along the same curve: the control points seen from the end.
    BezierConfig r;
    // For x values 10, 40 and 100 this gives -60, -90 and -100. Counted from the old end at 100,
    // those are 40, 10 and 0, the same points in the opposite order.
    r.controlPoint1 = _config.controlPoint2 - _config.endPosition;
    r.controlPoint2 = _config.controlPoint1 - _config.endPosition;
    r.endPosition = -_config.endPosition;
    return create(_duration, r);
}

BezierTo* BezierTo::create(float seconds, const BezierConfig& config) {
    auto* bezier = new BezierTo();
    bezier->initWithDuration(seconds);
    bezier->_absolute = config;
    return autoreleased(bezier);
}

void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    // The inherited update() expects offsets from _start. _absolute stays untouched, so a restart
    // from another position, or a clone, still uses the original points.
    _config.controlPoint1 = _absolute.controlPoint1 - _start;
    _config.controlPoint2 = _absolute.controlPoint2 - _start;
    _config.endPosition = _absolute.endPosition - _start;
}

BezierTo* BezierTo::clone() const { return create(_duration, _absolute); }
BezierTo* BezierTo::reverse() const {
    logWarning("BezierTo: has no reverse");
    return nullptr;
}

// ---- scale, rotate, fade, tint ------------------------------------------------------

ScaleTo* ScaleTo::create(float seconds, float scale) { return create(seconds, scale, scale); }

ScaleTo* ScaleTo::create(float seconds, float scaleX, float scaleY) {
    auto* scale = new ScaleTo();
    scale->initWithDuration(seconds);
    scale->_endX = scaleX;
    scale->_endY = scaleY;
    return autoreleased(scale);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startX = target->getScaleX();
    _startY = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (!_target) return;
    if (t >= 1)
        _target->setScale(_endX, _endY);
    else
        _target->setScale(lerp(_startX, _endX, t), lerp(_startY, _endY, t));
}

ScaleTo* ScaleTo::clone() const { return create(_duration, _endX, _endY); }
ScaleTo* ScaleTo::reverse() const {
    logWarning("ScaleTo: has no reverse");
    return nullptr;
}

ScaleBy* ScaleBy::create(float seconds, float scale) { return create(seconds, scale, scale); }

ScaleBy* ScaleBy::create(float seconds, float scaleX, float scaleY) {
    auto* scale = new ScaleBy();
    scale->initWithDuration(seconds);
    scale->_byX = scaleX;
    scale->_byY = scaleY;
    return autoreleased(scale);
}

void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    // A start scale of 2 and a factor of 1.5 end at 3, and the inherited update() does the rest.
    // As _endX and _endY change with each start, clone() and reverse() use the factors instead.
    _endX = _startX * _byX;
    _endY = _startY * _byY;
}

ScaleBy* ScaleBy::clone() const { return create(_duration, _byX, _byY); }

ScaleBy* ScaleBy::reverse() const {
    // A zero on either axis wipes out the old scale there, and 1 / 0 could not bring it back.
    if (_byX == 0 || _byY == 0) {
        logWarning("ScaleBy: a scale by zero has no reverse");
        return nullptr;
    }
    return create(_duration, 1 / _byX, 1 / _byY);
}

RotateTo* RotateTo::create(float seconds, float degrees) {
    auto* rotate = new RotateTo();
    rotate->initWithDuration(seconds);
    rotate->_to = degrees;
    return autoreleased(rotate);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // fmod drops full turns and keeps the sign. From 350 to 10 the difference is -340, which the
    // loops turn into 20, so the node ends at 370, the same direction as 10. A difference of
    // exactly 180 either way is left as it is.
    _start = std::fmod(target->getRotation(), 360.0f);
    _diff = _to - _start;
    while (_diff > 180) _diff -= 360;
    while (_diff < -180) _diff += 360;
}

void RotateTo::update(float t) {
    if (_target) _target->setRotation(_start + _diff * t);
}

RotateTo* RotateTo::clone() const { return create(_duration, _to); }
RotateTo* RotateTo::reverse() const {
    logWarning("RotateTo: has no reverse");
    return nullptr;
}

RotateBy* RotateBy::create(float seconds, float degrees) {
    auto* rotate = new RotateBy();
    rotate->initWithDuration(seconds);
    rotate->_by = degrees;
    return autoreleased(rotate);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Unlike RotateTo, nothing is folded here, so a turn by 720 makes two full rounds.
    _start = target->getRotation();
}

void RotateBy::update(float t) {
    if (_target) _target->setRotation(_start + _by * t);
}

RotateBy* RotateBy::clone() const { return create(_duration, _by); }
RotateBy* RotateBy::reverse() const { return create(_duration, -_by); }

FadeTo* FadeTo::create(float seconds, std::uint8_t opacity) {
    auto* fade = new FadeTo();
    fade->initWithDuration(seconds);
    fade->_to = opacity;
    return autoreleased(fade);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _from = target->getOpacity();
    _fromAsFloat = static_cast<float>(_from);
    // Subtracted as floats because the change can be negative: from 255 to 0 it is -255.
    _by = static_cast<float>(_to) - static_cast<float>(_from);
}


FadeTo* FadeTo::clone() const { return create(_duration, _to); }
FadeTo* FadeTo::reverse() const {
    logWarning("FadeTo: has no reverse");
    return nullptr;
}

FadeIn* FadeIn::create(float seconds) {
    auto* fade = new FadeIn();
    fade->initWithDuration(seconds);
    // Only the end is fixed. The fade begins at the opacity the node has when started, so a node
    // already at 255 shows no change.
    fade->_to = 255;
    return autoreleased(fade);
}

FadeIn* FadeIn::clone() const { return create(_duration); }
// The reverse fades to 0, not to the opacity the node had before this fade.
FadeTo* FadeIn::reverse() const { return FadeOut::create(_duration); }

FadeOut* FadeOut::create(float seconds) {
    auto* fade = new FadeOut();
    fade->initWithDuration(seconds);
    fade->_to = 0;
    return autoreleased(fade);
}

FadeOut* FadeOut::clone() const { return create(_duration); }
FadeTo* FadeOut::reverse() const { return FadeIn::create(_duration); }

TintTo* TintTo::create(float seconds, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return create(seconds, Color3B(red, green, blue));
}

TintTo* TintTo::create(float seconds, const Color3B& color) {
    auto* tint = new TintTo();
    tint->initWithDuration(seconds);
    tint->_to = color;
    return autoreleased(tint);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _from = target->getColor();
}

void TintTo::update(float t) {
    if (!_target) return;
    // Applies the exact end colour without interpolating. Before that each channel moves on its
    // own: from 200 to 100 at t = 0.25 it is 175.
    if (t >= 1) {
        _target->setColor(_to);
        return;
    }
    _target->setColor(Color3B(lerpByte(_from.r, _to.r, t), lerpByte(_from.g, _to.g, t), lerpByte(_from.b, _to.b, t)));
}

TintTo* TintTo::clone() const { return create(_duration, _to); }
TintTo* TintTo::reverse() const {
    logWarning("TintTo: has no reverse");
    return nullptr;
}

}  // namespace engine
