#pragma once
// Actions that run over a span of time, and the ways to combine them.
#include "engine/actions/Action.h"
#include "engine/actions/Fraction.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"
#include "engine/scene/Node.h"
#include "engine/scene/RefVector.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace engine {

namespace detail {
// The parts of a sequence or spawn: fixed once built, kept inside the action
// when there are at most N of them (the usual two or three), else on the heap.
template <class Part, std::size_t N>
class ActionParts {
public:
    ActionParts() = default;
    ActionParts(const ActionParts&) = delete;
    ActionParts& operator=(const ActionParts&) = delete;
    ~ActionParts() {
        if (_parts != _inline) delete[] _parts;
    }
    // Room for count parts (value-initialised); called once, before use.
    void allocate(std::size_t count) {
        if (count > N) _parts = new Part[count]();
        _count = count;
    }
    std::size_t size() const { return _count; }
    Part& operator[](std::size_t i) { return _parts[i]; }
    const Part& operator[](std::size_t i) const { return _parts[i]; }
    Part* begin() { return _parts; }
    Part* end() { return _parts + _count; }
    const Part* begin() const { return _parts; }
    const Part* end() const { return _parts + _count; }

private:
    Part* _parts = _inline;
    std::size_t _count = 0;
    Part _inline[N] = {};
};

// from + by * t, clamped and rounded to a byte as lround does (half away
// from zero), without the library call: exact in double for every float in
// [0, 255]; NaN gives 0 as lround's cast did.
inline std::uint8_t lerpByte(float from, float by, float t) {
    float v = std::clamp(from + by * t, 0.0f, 255.0f);
    if (!(v == v)) return 0;
    return static_cast<std::uint8_t>(static_cast<int>(static_cast<double>(v) + 0.5));
}

// a to b at t (the difference of two bytes is exact in float).
inline std::uint8_t lerpByte(std::uint8_t a, std::uint8_t b, float t) {
    return lerpByte(static_cast<float>(a), static_cast<float>(b) - static_cast<float>(a), t);
}

inline float bezierAt(float a, float b, float c, float d, float t) {
    float u = 1 - t;
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}
}  // namespace detail

// Runs over getDuration() seconds: each step adds the frame time and applies
// update(elapsed / duration); the last step applies update(1) exactly, so
// moves, fades and scales end exactly on their targets.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    double getElapsed() const { return _elapsed; }
    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override;

protected:
    friend class ActionManager;  // adds the time of steps it skipped
    ActionInterval() { _done = false; }
    void initWithDuration(float seconds);
    // Adds dt and gives the normalised time to apply (1 exactly at the end,
    // when the action is also marked done, before the update runs: the
    // update may stop or restart it).
    inline float advance(float dt);
    double _elapsed = 0;
};

// Runs actions one after the other. Instant actions run as soon as the
// sequence reaches them, so one at the head runs on the first step.
class Sequence final : public ActionInterval {
public:
    // Null entries are skipped; a trailing nullptr (as in older call styles) is fine.
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    template <class... Actions>
    static Sequence* create(FiniteTimeAction* first, Actions... rest) {
        FiniteTimeAction* const actions[] = {first, static_cast<FiniteTimeAction*>(rest)...};
        return createFrom(actions, 1 + sizeof...(rest));
    }
    static Sequence* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    ~Sequence() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void forgetTarget() override;
    void step(float dt) override;  // the same as ActionInterval's, one call less
    void update(float t) override;
    Sequence* clone() const override;
    // The reversed actions in the opposite order; null when one has no reverse.
    Sequence* reverse() const override;
    std::size_t getActionCount() const { return _parts.size(); }

private:
    friend class ActionManager;  // steps sequences without the virtual call
    Sequence() { _kind = ActionKind::Sequence; }
    // The body of step() (ActionStepping.h).
    inline void stepInline(float dt);
    static Sequence* createFrom(FiniteTimeAction* const* actions, std::size_t count);
    // The frame's update when the part running goes on; false otherwise.
    inline bool goOn(float t, double now);
    [[gnu::noinline]] void updateParts(float t, double now);
    // An action (retained) and its span in the sequence's time: start is the
    // previous part's end, span = end - start, both fixed when it is built.
    struct Part {
        FiniteTimeAction* action;
        double start, end, span;
    };
    detail::ActionParts<Part, 3> _parts;
    double _total = 0;          // the last part's end
    std::size_t _current = 0;   // first action not finished
    bool _currentStarted = false;
};

// Runs actions together; lasts as long as the longest.
class Spawn final : public ActionInterval {
public:
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    template <class... Actions>
    static Spawn* create(FiniteTimeAction* first, Actions... rest) {
        FiniteTimeAction* const actions[] = {first, static_cast<FiniteTimeAction*>(rest)...};
        return createFrom(actions, 1 + sizeof...(rest));
    }
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    ~Spawn() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void forgetTarget() override;
    void update(float t) override;
    Spawn* clone() const override;
    Spawn* reverse() const override;

private:
    friend class Sequence;  // updates a spawn it runs without the virtual call
    friend class ActionManager;  // asks whether its coming frames only move and fade
    Spawn() { _kind = ActionKind::Spawn; }
    void apply(float t);
    // All the parts, one after the other (the frames apply() does not take in line).
    [[gnu::noinline]] void updateEach(float t, double now);
    static Spawn* createFrom(FiniteTimeAction* const* actions, std::size_t count);
    struct Part {
        FiniteTimeAction* action;  // retained
        bool finished;
    };
    // Ends a part that was not finished: update(1), then stop (unless the
    // update stopped the spawn).
    [[gnu::noinline]] void finishPart(Part& part);
    detail::ActionParts<Part, 3> _parts;
};

// Runs an action `times` times in a row.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    ~Repeat() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void forgetTarget() override;
    void update(float t) override;
    Repeat* clone() const override;
    Repeat* reverse() const override;
    FiniteTimeAction* getInnerAction() const { return _inner; }

private:
    Repeat() = default;
    RefPtr<FiniteTimeAction> _inner;
    unsigned _times = 1;
    unsigned _completed = 0;
};

// Runs an action again and again until stopped; time left over at the end of
// one round goes into the next.
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* action);
    ~RepeatForever() override;  // never done: its step leaves _done false
    void startWithTarget(Node* target) override;
    void stop() override;
    void forgetTarget() override;
    void step(float dt) override;
    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    ActionInterval* getInnerAction() const { return _inner; }

private:
    friend class ActionManager;  // skips the steps of a round that only wait or keep a frame
    RepeatForever() { _kind = ActionKind::RepeatForever; }
    RefPtr<ActionInterval> _inner;
};

// Waits.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float seconds);
    void update(float) final {}
    DelayTime* clone() const override;
    DelayTime* reverse() const override;

protected:
    DelayTime() { _kind = ActionKind::Delay; }
};

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float seconds, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    MoveBy* clone() const override;
    MoveBy* reverse() const override;

protected:
    MoveBy() = default;
    Vec2 _delta, _start;
};

class MoveTo : public MoveBy {
public:
    static MoveTo* create(float seconds, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    MoveTo* clone() const override;
    MoveTo* reverse() const override;  // none (logged)

private:
    MoveTo() = default;
    Vec2 _end;
};

// Jumps by `delta` in `jumps` hops of the given height.
class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float seconds, const Vec2& delta, float height, int jumps);
    void startWithTarget(Node* target) override;
    // In line: spawns call it directly.
    void update(float t) final {
        if (!_target) return;
        if (t >= 1) {
            _target->setPosition(_start + _delta);
            return;
        }
        float frac = detail::fractionOf(t * _jumpsAsFloat);
        float y = _height4 * frac * (1 - frac) + _delta.y * t;
        _target->setPosition(_start + Vec2(_delta.x * t, y));
    }
    JumpBy* clone() const override;
    JumpBy* reverse() const override;

protected:
    JumpBy() { _kind = ActionKind::JumpBy; }
    Vec2 _delta, _start;
    float _height = 0;
    int _jumps = 1;
    float _height4 = 0, _jumpsAsFloat = 1;  // _height * 4 and _jumps, set at the start
};

class JumpTo : public JumpBy {
public:
    static JumpTo* create(float seconds, const Vec2& position, float height, int jumps);
    void startWithTarget(Node* target) override;
    JumpTo* clone() const override;
    JumpTo* reverse() const override;  // none (logged)

private:
    JumpTo() = default;
    Vec2 _end;
};

// Control points and end of a cubic Bezier curve.
struct BezierConfig {
    Vec2 controlPoint1;
    Vec2 controlPoint2;
    Vec2 endPosition;
};

// A cubic Bezier move; the points are relative to the start position.
class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float seconds, const BezierConfig& config);
    void startWithTarget(Node* target) override;
    void update(float t) final {  // in line: spawns call it directly
        if (!_target) return;
        float x = detail::bezierAt(0, _config.controlPoint1.x, _config.controlPoint2.x, _config.endPosition.x, t);
        float y = detail::bezierAt(0, _config.controlPoint1.y, _config.controlPoint2.y, _config.endPosition.y, t);
        _target->setPosition(_start + Vec2(x, y));
    }
    BezierBy* clone() const override;
    BezierBy* reverse() const override;

protected:
    BezierBy() { _kind = ActionKind::BezierBy; }
    BezierConfig _config;  // relative to _start while running
    Vec2 _start;
};

// A cubic Bezier move through absolute points (parent space).
class BezierTo : public BezierBy {
public:
    static BezierTo* create(float seconds, const BezierConfig& config);
    void startWithTarget(Node* target) override;
    BezierTo* clone() const override;
    BezierTo* reverse() const override;  // none (logged)

private:
    BezierTo() = default;
    BezierConfig _absolute;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float seconds, float scale);
    static ScaleTo* create(float seconds, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ScaleTo* clone() const override;
    ScaleTo* reverse() const override;  // none (logged)

protected:
    ScaleTo() = default;
    float _startX = 1, _startY = 1, _endX = 1, _endY = 1;
    float _byX = 1, _byY = 1;  // ScaleBy factors
};

// Multiplies the scale; the reverse divides it back.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float seconds, float scale);
    static ScaleBy* create(float seconds, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    ScaleBy* clone() const override;
    ScaleBy* reverse() const override;

private:
    ScaleBy() = default;
};

class RotateTo : public ActionInterval {
public:
    // Turns the shorter way to the angle (degrees, clockwise).
    static RotateTo* create(float seconds, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateTo* clone() const override;
    RotateTo* reverse() const override;  // none (logged)

private:
    RotateTo() = default;
    float _to = 0, _start = 0, _diff = 0;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float seconds, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateBy* clone() const override;
    RotateBy* reverse() const override;

private:
    RotateBy() = default;
    float _by = 0, _start = 0;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float seconds, std::uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) final {  // in line: spawns call it directly
        if (_target) _target->setOpacity(t >= 1 ? _to : detail::lerpByte(_fromAsFloat, _by, t));
    }
    FadeTo* clone() const override;
    FadeTo* reverse() const override;  // none (logged)

protected:
    FadeTo() { _kind = ActionKind::FadeTo; }
    std::uint8_t _to = 255, _from = 255;
    float _fromAsFloat = 255, _by = 0;  // _from and _to - _from, set at the start
};

// Fades to full opacity; reverse is FadeOut.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float seconds);
    FadeIn* clone() const override;
    FadeTo* reverse() const override;

private:
    FadeIn() = default;
};

// Fades to transparent; reverse is FadeIn.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float seconds);
    FadeOut* clone() const override;
    FadeTo* reverse() const override;

private:
    FadeOut() = default;
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float seconds, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    static TintTo* create(float seconds, const Color3B& color);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintTo* clone() const override;
    TintTo* reverse() const override;  // none (logged)

private:
    TintTo() = default;
    Color3B _to, _from;
};

}  // namespace engine
