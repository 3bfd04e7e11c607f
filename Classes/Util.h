#pragma once
// Helpers every screen uses: the visible size, sprite scaling, the enemy
// sprite sheet's frame animations, and the lookup of the game scene's layers
// by tag (layers never keep pointers to one another).
#include "engine/base/Types.h"

namespace engine {
class Animate;
class Layer;
class Node;
}  // namespace engine

class GameOver;
class HUD;
class Pause;
class ZarketaAssault;

class Util {
public:
    // The game scene's tag and the tags of its layers.
    static constexpr int kGameSceneTag = 2;
    static constexpr int kGameLayerTag = 0;
    static constexpr int kHudLayerTag = 1;
    static constexpr int kPauseLayerTag = 3;
    static constexpr int kGameOverLayerTag = 4;
    static constexpr int kAlertLayerTag = 5;

    // The running scene's child layer with that tag while the running scene
    // is the game scene (tag 2); null otherwise, or when no such layer exists.
    static engine::Layer* layerWithTag(int tag);
    // The battlefield layer (tag 0) of the running game scene, or null.
    static ZarketaAssault* gameLayer();
    // The HUD layer (tag 1) of the running game scene, or null.
    static engine::Layer* hudLayer();
    // The layers of the running game scene as their classes, or null.
    static HUD* hud();
    static Pause* pauseLayer();
    static GameOver* gameOverLayer();

    // The engine's visible size in design units.
    static engine::Size screenSize();
    // Stretches the sprite over the visible size, each axis on its own.
    static void scaleSprite(engine::Node* sprite);
    static float getScale() { return 1.0f; }
    static float getArtScaleFactor() { return static_cast<float>(kArtScaleFactor); }

    // The sprite frames "bh/%04d" from first to last inclusive, from the
    // sprite-frame cache, 0.1 s per frame, played once (autoreleased).
    static engine::Animate* getAnimationWithFrames(int first, int last);
    // The same frames played backwards (autoreleased). The reversed animation
    // is made once and kept while the forward one stays as it was.
    static engine::Animate* getReversedAnimationWithFrames(int first, int last);

    static constexpr float kSecondsPerFrame = 0.1f;

private:
    static constexpr int kArtScaleFactor = 1;
};
