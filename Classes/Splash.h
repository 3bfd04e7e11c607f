#pragma once
// The first screen: the maker's animated logo on white. While it shows it
// preloads the sounds and the sprite sheet every later screen uses, reopens a
// stored social login without a dialog, and after three seconds hands over
// to the poster.
#include "engine/scene/Layer.h"

namespace engine {
class Scene;
class Sprite;
}  // namespace engine

class Splash : public engine::Layer {
public:
    // A new scene holding one new splash layer.
    static engine::Scene* createScene();
    ZK_CREATE_FUNC(Splash)
    bool init() override;

    // Replaces the running scene with the poster through a 0.5 s fade.
    void GoToPosterScene();

    // What the splash loads for the screens after it: the two music files,
    // the five effects and the sprite sheet "sprite2.plist". False, logged,
    // when the sprite sheet cannot be read.
    static bool preloadAssets();

    engine::Sprite* getLogo() const { return _logo; }

    static constexpr const char* kSpriteSheet = "sprite2.plist";
    static constexpr const char* kLogoSound = "logosound.aac";
    static constexpr const char* kBackground = "whitebh.jpg";
    static constexpr const char* kLogoFrameFormat = "logo/%04d";
    static constexpr int kLogoFrames = 48;
    static constexpr float kLogoFrameTime = 1.0f / 12;
    static constexpr float kHandOverDelay = 3.0f;
    static constexpr float kFadeTime = 0.5f;

protected:
    Splash() = default;

private:
    engine::Sprite* _logo = nullptr;  // child of the layer
};
