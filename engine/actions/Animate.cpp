#include "engine/actions/Animate.h"

#include "engine/actions/Fraction.h"
#include "engine/base/Log.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <typeinfo>

namespace engine {

namespace {
// dynamic_cast<Sprite*>, remembered for the last class it was asked about:
// for one class the cast always moves the pointer by the same amount (or
// fails), so fighters of one class are cast once, not once per animation.
Sprite* asSprite(Node* node) {
    static const std::type_info* lastType = nullptr;
    static std::ptrdiff_t lastOffset = 0;
    static bool lastIsSprite = false;
    if (!node) return nullptr;
    const std::type_info* type = &typeid(*node);
    if (type != lastType) {
        Sprite* sprite = dynamic_cast<Sprite*>(node);
        lastType = type;
        lastIsSprite = sprite != nullptr;
        lastOffset = sprite ? reinterpret_cast<char*>(sprite) - reinterpret_cast<char*>(node) : 0;
        return sprite;
    }
    return lastIsSprite ? reinterpret_cast<Sprite*>(reinterpret_cast<char*>(node) + lastOffset) : nullptr;
}
}  // namespace

Animate* Animate::create(Animation* animation) {
    if (!animation) {
        logWarning("Animate: the animation is null");
        return nullptr;
    }
    auto* animate = new Animate();
    animate->_animation = animation;
    // One loop's seconds; getDuration() is the same product times the loops.
    float single = animation->getTotalDelayUnits() * animation->getDelayPerUnit();
    animate->initWithDuration(single * static_cast<float>(animation->getLoops()));
    float accumulated = 0;
    const std::size_t count = animation->getFrameCount();
    const float delayPerUnit = animation->getDelayPerUnit();
    animate->_splitTimes.allocate(count);
    for (std::size_t i = 0; i < count; ++i) {
        animate->_splitTimes[i] = single > 0 ? accumulated / single : 0;
        accumulated += animation->getDelayUnits(i) * delayPerUnit;
    }
    animate->autorelease();
    return animate;
}

// The original frame goes before the animation (declared after it).
Animate::~Animate() = default;

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    Sprite* sprite = asSprite(target);
    if (!sprite) logWarning("Animate: the target is not a sprite; nothing will show");
    _spriteTarget = target;  // update() need not look it up again
    _sprite = sprite;
    _originalFrame.reset();
    if (sprite && _animation->getRestoreOriginalFrame()) _originalFrame = sprite->getSpriteFrame();
    _currentFrame = -1;
    _executedLoops = 0;
    _shownUntil = -std::numeric_limits<float>::infinity();
}

void Animate::stop() {
    if (_originalFrame && _target) {
        if (Sprite* sprite = asSprite(_target)) sprite->setSpriteFrame(_originalFrame);
    }
    _originalFrame.reset();
    ActionInterval::stop();
}

void Animate::forgetTarget() {
    _originalFrame.reset();  // nothing to restore it on
    ActionInterval::forgetTarget();
}

void Animate::showFrameAt(float t) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    if (_target != _spriteTarget) {  // looked up once per target, not on every step
        _spriteTarget = _target;
        _sprite = asSprite(_target);
    }
    Sprite* sprite = _sprite;
    std::size_t count = _splitTimes.size();
    if (!sprite || count == 0) {  // nothing to show, whatever t is
        _shownFrom = -kInfinity;
        _shownUntil = kInfinity;
        return;
    }
    // Several loops count rounds and take the full way each time.
    _shownUntil = -kInfinity;
    // With one loop (the usual case) t stays as it is: t * 1 is t, its whole
    // part is 0 and fmod(t, 1) is t itself for |t| < 1.
    if (t < 1 && _animation->getLoops() > 1) {
        float scaled = t * static_cast<float>(_animation->getLoops());
        auto loop = static_cast<unsigned>(scaled);
        if (loop > _executedLoops) {
            _executedLoops = loop;
            _currentFrame = -1;
        }
        t = detail::fractionOf(scaled);
    }
    std::size_t index = count - 1;
    if (t < 1) {
        // Time moves forward within a loop: the search starts at the frame shown.
        index = 0;
        if (_currentFrame > 0 && static_cast<std::size_t>(_currentFrame) < count && _splitTimes[_currentFrame] <= t)
            index = static_cast<std::size_t>(_currentFrame);
        for (std::size_t i = index + 1; i < count && _splitTimes[i] <= t; ++i) index = i;
    }
    if (_animation->getLoops() <= 1) {
        // The search above gives this frame again for the t in this span:
        // from its own start (any t for the first frame) to the next frame's
        // start, below 1 (the end shows the last frame).
        _shownFrom = index > 0 ? _splitTimes[index] : -kInfinity;
        _shownUntil = index + 1 < count ? std::min(_splitTimes[index + 1], 1.0f) : kInfinity;
    }
    if (static_cast<int>(index) != _currentFrame) {
        _currentFrame = static_cast<int>(index);
        sprite->setSpriteFrame(_animation->getFrame(index));
    }
}

Animate* Animate::clone() const { return create(_animation->clone()); }
Animate* Animate::reverse() const { return create(_animation->reversed()); }

}  // namespace engine
