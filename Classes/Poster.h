#pragma once
// The second screen: the game's poster with the title image. It hands over
// to the title screen after three seconds or at the first tap, whichever
// comes first, and only once.
#include "engine/scene/Layer.h"

namespace engine {
class Scene;
}

class Poster : public engine::Layer {
public:
    // A new scene holding one new poster layer.
    static engine::Scene* createScene();
    ZK_CREATE_FUNC(Poster)
    bool init() override;

    // A tap claims the touch; its release cancels the pending delay and
    // hands over at once.
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;

    // Replaces the running scene with a new title screen through a 0.5 s
    // fade, and stops taking taps, so that a tap arriving before the fade
    // starts cannot make a second title.
    void GoToTitleScene();

    static constexpr const char* kPosterImage = "poster.jpg";
    static constexpr const char* kTitleFrame = "zarketatitle.png";
    static constexpr float kHandOverDelay = 3.0f;
    static constexpr float kFadeTime = 0.5f;

protected:
    Poster() = default;
};
