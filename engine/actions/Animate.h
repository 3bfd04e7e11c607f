#pragma once
// Plays a frame animation on a sprite: each frame shows from its start time
// until the next frame's; the last frame stays when the animation ends.
#include "engine/actions/ActionInterval.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Animation.h"
#include "engine/scene/SpriteFrame.h"

#include <limits>
#include <vector>

namespace engine {

class Sprite;

class Animate final : public ActionInterval {
public:
    // Null (logged) for a null animation.
    static Animate* create(Animation* animation);
    ~Animate() override;

    void startWithTarget(Node* target) override;  // the target must be a Sprite
    void stop() override;
    void forgetTarget() override;
    // Most frames keep the frame shown: t is still inside its span (as the
    // last full update found it) and nothing it depends on has changed.
    void update(float t) override {
        if (keepsFrameAt(t)) return;
        showFrameAt(t);
    }
    // True when update(t) changes nothing: the frame shown stays.
    bool keepsFrameAt(float t) const {
        return t < _shownUntil && t >= _shownFrom && _target == _spriteTarget && _animation->getLoops() <= 1;
    }
    Animate* clone() const override;
    // The frames played backwards, with the same frame times.
    Animate* reverse() const override;
    Animation* getAnimation() const { return _animation; }
    // Index of the frame shown last, or -1 before the first step.
    int getCurrentFrameIndex() const { return _currentFrame; }

private:
    Animate() { _kind = ActionKind::Animate; }
    // Finds and shows the frame at t, and the span of t that keeps it.
    void showFrameAt(float t);
    RefPtr<Animation> _animation;
    // Normalised start time of each frame, inside the action for the usual
    // short animations (no allocation of its own).
    detail::ActionParts<float, 32> _splitTimes;
    int _currentFrame = -1;
    unsigned _executedLoops = 0;
    RefPtr<SpriteFrame> _originalFrame;  // held while running, when restoring
    Node* _spriteTarget = nullptr;          // the target _sprite was looked up for
    Sprite* _sprite = nullptr;              // that target as a sprite, or null
    // Times t in [_shownFrom, _shownUntil) show the frame shown now; none
    // before the first update.
    float _shownFrom = 0, _shownUntil = -std::numeric_limits<float>::infinity();
};

}  // namespace engine
