#pragma once
// Scene transitions. A transition is a scene that the director runs in place
// of the incoming one for its duration; then the incoming scene takes its
// place on the scene stack.
//
// Lifecycle: when the transition starts, the outgoing scene (the one running
// then) gets onExitTransitionDidStart and the incoming scene onEnter; when it
// ends the outgoing scene gets onExit (and cleanup when it has left the
// stack) and the incoming scene onEnterTransitionDidFinish. Touch and key
// input are off while it runs.
#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"
#include "engine/scene/Scene.h"

#include <cstdint>

namespace engine {

class TransitionScene : public Scene {
public:
    ~TransitionScene() override;
    bool initWithDuration(float seconds, Scene* inScene);

    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }
    // 0 at the start, 1 at the end.
    float getProgress() const;
    // Draw order for renderers: which of the two scenes shows, and whether
    // the incoming one is drawn over the outgoing one.
    bool isOutSceneVisible() const { return _outVisible; }
    bool isInSceneVisible() const { return _inVisible; }
    bool isInSceneOnTop() const { return true; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void update(float dt) override;

    // Used by the director: the scene being left, set when the transition starts.
    void setOutScene(Scene* scene);
    // Ends the transition now (the director does this when another scene
    // change comes before the end).
    void finishNow();
    bool isFinished() const { return _finished; }

protected:
    TransitionScene() = default;
    // Called as time passes, with progress in [0, 1].
    virtual void onProgress(float progress) {}

    RefPtr<Scene> _inScene;
    RefPtr<Scene> _outScene;
    float _duration = 0;
    double _elapsed = 0;
    bool _outVisible = true;
    bool _inVisible = false;
    bool _finished = false;
    bool _exitDelivered = false;
};

// Fades the outgoing scene to a colour over the first half, then the
// incoming scene in from it over the second half.
class TransitionFade : public TransitionScene {
public:
    static TransitionFade* create(float seconds, Scene* scene);
    static TransitionFade* create(float seconds, Scene* scene, const Color3B& color);

    const Color3B& getFadeColor() const { return _fadeColor; }
    // Opacity of the colour drawn over everything: 0 -> 255 -> 0.
    std::uint8_t getOverlayOpacity() const { return _overlayOpacity; }

protected:
    TransitionFade() = default;
    void onProgress(float progress) override;
    Color3B _fadeColor = Color3B::BLACK;
    std::uint8_t _overlayOpacity = 0;
};

}  // namespace engine
