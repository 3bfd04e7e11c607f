#pragma once
// Plays a frame animation on a sprite: each frame shows from its start time
// until the next frame's; the last frame stays when the animation ends.
#include "engine/actions/ActionInterval.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Animation.h"
#include "engine/scene/SpriteFrame.h"

#include <vector>

namespace engine {

class Sprite;

class Animate : public ActionInterval {
public:
    // Null (logged) for a null animation.
    static Animate* create(Animation* animation);
    ~Animate() override;

    void startWithTarget(Node* target) override;  // the target must be a Sprite
    void stop() override;
    void forgetTarget() override;
    void update(float t) override;
    Animate* clone() const override;
    // The frames played backwards, with the same frame times.
    Animate* reverse() const override;
    Animation* getAnimation() const { return _animation; }
    // Index of the frame shown last, or -1 before the first step.
    int getCurrentFrameIndex() const { return _currentFrame; }

private:
    Animate() = default;
    RefPtr<Animation> _animation;
    std::vector<float> _splitTimes;    // normalised start time of each frame
    int _currentFrame = -1;
    unsigned _executedLoops = 0;
    RefPtr<SpriteFrame> _originalFrame;  // held while running, when restoring
    Node* _spriteTarget = nullptr;          // the target _sprite was looked up for
    Sprite* _sprite = nullptr;              // that target as a sprite, or null
};

}  // namespace engine
