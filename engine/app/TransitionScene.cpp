/*
 * Plays the change from one scene to another: update adds up the time and passes the progress to
 * onProgress, which subclasses turn into what is shown, and finishNow hands over to the director.
 * setOutScene has to come before onEnter, or the outgoing scene is neither shown nor notified.
 */
#include "engine/app/TransitionScene.h"

#include "engine/app/Director.h"
#include "engine/base/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Keeps rounding in the summed frame times from delaying the end by a frame.
constexpr double kTimeEpsilon = 1e-6;
}

TransitionScene::~TransitionScene() {
    _inScene.reset();
    _outScene.reset();
}

bool TransitionScene::initWithDuration(float seconds, Scene* inScene) {
    if (!inScene) {
        ZK_ASSERT(false, "TransitionScene: the incoming scene is null");
        return false;
    }
    if (!Scene::init()) return false;
    _duration = seconds > 0 ? seconds : 0;
    _inScene = inScene;
    return true;
}

float TransitionScene::getProgress() const {
    // A transition ended early still reports 1, and one without duration reports 0 until it
    // finishes.
    if (_finished || _duration <= 0) return _finished ? 1.0f : 0.0f;
    return static_cast<float>(std::clamp(_elapsed / _duration, 0.0, 1.0));
}

void TransitionScene::setOutScene(Scene* scene) { _outScene = scene; }

void TransitionScene::onEnter() {
    Scene::onEnter();
    _elapsed = 0;
    _finished = false;
    _outVisible = _outScene != nullptr;
    _inVisible = false;
    // Sets up the first picture before any time has passed.
    onProgress(0);
    if (_outScene) _outScene->onExitTransitionDidStart();
    _inScene->onEnter();
    scheduleUpdate();
}

void TransitionScene::onExit() { Scene::onExit(); }

void TransitionScene::cleanup() { Scene::cleanup(); }

void TransitionScene::update(float dt) {
    if (_finished) return;
    _elapsed += dt;
    bool done = _duration <= 0 || _elapsed + kTimeEpsilon >= _duration;
    onProgress(done ? 1.0f : static_cast<float>(_elapsed / _duration));
    if (done) finishNow();
}

void TransitionScene::finishNow() {
    if (_finished) return;
    // Set before the director is called, so a nested call returns at once and the director is told
    // only once per run.
    _finished = true;
    _outVisible = false;
    _inVisible = true;
    unscheduleUpdate();
    Director::getInstance()->transitionDidFinish(this);
}

TransitionFade* TransitionFade::create(float seconds, Scene* scene) { return create(seconds, scene, Color3B::BLACK); }

TransitionFade* TransitionFade::create(float seconds, Scene* scene, const Color3B& color) {
    return engine::create(new TransitionFade(), [&](TransitionFade* fade) {
        if (!fade->initWithDuration(seconds, scene)) return false;
        fade->_fadeColor = color;
        return true;
    });
}

void TransitionFade::onProgress(float progress) {
    // First half: the outgoing scene under a thickening colour; second half:
    // the incoming scene as the colour clears.
    if (progress < 0.5f) {
        _outVisible = _outScene != nullptr;
        _inVisible = false;
        // Progress 0.25 gives 127.5, rounded to 128; progress 0.5 takes the other branch and gives
        // the full 255.
        _overlayOpacity = static_cast<std::uint8_t>(std::lround(progress * 2 * 255));
    } else {
        _outVisible = false;
        _inVisible = true;
        _overlayOpacity = static_cast<std::uint8_t>(std::lround((1 - progress) * 2 * 255));
    }
}

}  // namespace engine
