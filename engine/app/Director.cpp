/*
 * Keeps a stack of scenes and brings the running scene into line with its top. The public calls
 * edit the stack and set a flag; mainLoop() later turns that flag into exit, cleanup and enter
 * hooks through applySceneChange(). The stack and _runningScene each hold a reference of their
 * own, so a scene taken off the stack in mid-frame lives on until the switch. Scenes that have
 * exited but stay on the stack are listed in _covered, which decides whether leaving the stack
 * means a plain release or a later cleanup. purge() ends all of this at once, whatever state the
 * stack is in.
 */
#include "engine/app/Director.h"

#include "engine/actions/ActionManager.h"
#include "engine/app/GLView.h"
#include "engine/app/Scheduler.h"
#include "engine/app/TransitionScene.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/events/EventDispatcher.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TextureCache.h"

#include <algorithm>

namespace engine {

void Director::destroyInstance() {
    // Without this check getInstance() would create a director only to destroy it.
    if (!hasInstance()) return;
    getInstance()->purge();
    // Objects handed out during the last frame go now, while the director
    // they unregister from still exists.
    AutoreleasePool::current()->clear();
    Singleton<Director>::destroyInstance();
}

Director::Director()
    : _scheduler(std::make_unique<Scheduler>()),
      _actionManager(std::make_unique<ActionManager>()),
      _eventDispatcher(std::make_unique<EventDispatcher>()),
      _textureCache(std::make_unique<TextureCache>()),
      _renderer(std::make_unique<NullRenderer>()) {}

Director::~Director() {
    // The services go in the reverse of the order in which the constructor makes them, so the
    // scheduler outlasts the others.
    _view.reset();
    _renderer.reset();
    _textureCache.reset();
    _eventDispatcher.reset();
    _actionManager.reset();
    _scheduler.reset();
}

// ---- scene stack ----------------------------------------------------------------

bool Director::isInStack(const Scene* scene) const {
    return std::find(_sceneStack.begin(), _sceneStack.end(), scene) != _sceneStack.end();
}

// Index 0 is the bottom scene; an index past the top gives null.
Scene* Director::getSceneAt(std::size_t index) const { return index < _sceneStack.size() ? _sceneStack[index] : nullptr; }

// With no running scene the cast yields null, so the answer is false.
bool Director::isSceneTransitionRunning() const { return dynamic_cast<TransitionScene*>(_runningScene) != nullptr; }

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        ZK_ASSERT(false, "runWithScene: the scene is null");
        return;
    }
    if (!_sceneStack.empty()) {
        logWarning("Director: runWithScene while a scene runs; replacing it");
        replaceScene(scene);
        return;
    }
    // Clearing both flags lets a director that has ended, or was about to, run again.
    _ended = false;
    _pendingEnd = false;
    scene->retain();
    _sceneStack.push_back(scene);
    _pendingSceneChange = true;
    startAnimation();
}

void Director::pushScene(Scene* scene) {
    if (!scene) {
        ZK_ASSERT(false, "pushScene: the scene is null");
        return;
    }
    if (_sceneStack.empty()) {
        runWithScene(scene);
        return;
    }
    scene->retain();
    _sceneStack.push_back(scene);
    _pendingSceneChange = true;
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        ZK_ASSERT(false, "replaceScene: the scene is null");
        return;
    }
    if (_sceneStack.empty()) {
        runWithScene(scene);
        return;
    }
    // The new scene is retained before the old one is let go, so replacing a scene with itself
    // can't destroy it.
    scene->retain();
    Scene* old = _sceneStack.back();
    _sceneStack.back() = scene;
    leaveStack(old);
    _pendingSceneChange = true;
}

void Director::popScene() {
    if (_sceneStack.size() <= 1) {
        // The last scene stays on the stack here; purge() takes it off at the next frame.
        end();
        return;
    }
    Scene* old = _sceneStack.back();
    _sceneStack.pop_back();
    leaveStack(old);
    _pendingSceneChange = true;
}

// Scenes leave from the top down. With A, B, C stacked and C running, C loses only the stack's
// reference, the covered B moves to _leaving, and A becomes the top.
void Director::popToRootScene() {
    if (_sceneStack.size() <= 1) return;
    while (_sceneStack.size() > 1) {
        Scene* old = _sceneStack.back();
        _sceneStack.pop_back();
        leaveStack(old);
    }
    _pendingSceneChange = true;
}

void Director::end() { _pendingEnd = true; }

void Director::transitionDidFinish(Scene* transition) {
    auto* t = dynamic_cast<TransitionScene*>(transition);
    if (!t) return;
    // The incoming scene takes the transition's place, also when a scene has
    // been pushed over it meanwhile; gone from the stack, it was replaced or popped.
    auto it = std::find(_sceneStack.begin(), _sceneStack.end(), t);
    if (it == _sceneStack.end()) return;
    Scene* in = t->getInScene();
    // Taken before the transition is released, because that release may drop the transition's own
    // hold on the scene.
    in->retain();
    *it = in;
    t->release();
    _pendingSceneChange = true;
}

// Expects the caller to have removed the scene from _sceneStack already, and disposes of the one
// reference that entry held.
void Director::leaveStack(Scene* scene) {
    auto covered = std::find(_covered.begin(), _covered.end(), scene);
    if (covered == _covered.end()) {
        // The running scene keeps its own reference until the change, which
        // cleans it up; a scene never entered needs no cleanup.
        scene->release();
        return;
    }
    // A covered scene has exited already: it is cleaned up at the change.
    _covered.erase(covered);
    _leaving.push_back(scene);
}

void Director::cleanUpLeavingScenes() {
    // The list is moved out first, so a scene that leaves the stack during a cleanup() goes into
    // the emptied _leaving for the next change and doesn't disturb this loop.
    std::vector<Scene*> leaving = std::move(_leaving);
    _leaving.clear();
    for (Scene* scene : leaving) {
        if (isInStack(scene))
            _covered.push_back(scene);  // pushed again before the change: still covered
        else
            scene->cleanup();
        // Drops the reference passed on by leaveStack(); a scene pushed again has a new one from
        // that push.
        scene->release();
    }
}

// A scene already in the wanted state is left alone.
void Director::markCovered(Scene* scene, bool covered) {
    auto it = std::find(_covered.begin(), _covered.end(), scene);
    if (covered && it == _covered.end()) _covered.push_back(scene);
    if (!covered && it != _covered.end()) _covered.erase(it);
}

// Ends the transition early if need be and makes its incoming scene the running one. The outgoing
// scene gets its onExit() here, then is marked covered if still on the stack, or cleaned up if
// not.
void Director::finishRunningTransition() {
    auto* t = dynamic_cast<TransitionScene*>(_runningScene);
    if (!t) return;
    if (!t->isFinished()) t->finishNow();
    Scene* in = t->getInScene();
    Scene* out = t->getOutScene();
    // This becomes the reference of _runningScene, and keeps the scene alive while the transition
    // is torn down.
    in->retain();
    t->onExitTransitionDidStart();
    t->onExit();
    t->cleanup();
    if (out) {
        out->onExit();
        if (isInStack(out))
            markCovered(out, true);
        else
            out->cleanup();
    }
    markCovered(in, false);
    _runningScene = in;
    _eventDispatcher->setInputEnabled(true);
    t->release();  // drops the outgoing scene with it unless it is still on the stack
    in->onEnterTransitionDidFinish();
}

void Director::applySceneChange() {
    // Cleared before any hook runs, so a change requested by a hook sets it again and is applied
    // in the next frame.
    _pendingSceneChange = false;
    cleanUpLeavingScenes();
    switchToTopScene();
}

void Director::switchToTopScene() {
    if (_sceneStack.empty()) return;
    Scene* next = _sceneStack.back();
    // A push and a pop within one frame leave the same scene on top, and then no hooks run.
    if (next == _runningScene) return;

    if (isSceneTransitionRunning()) {
        finishRunningTransition();
        // The transition's incoming scene may itself be the top, and it has just been made the
        // running scene.
        if (next == _runningScene) return;
    }

    if (auto* transition = dynamic_cast<TransitionScene*>(next)) {
        // The outgoing scene gets no exit hooks here; they wait until finishRunningTransition().
        Scene* out = _runningScene;
        transition->setOutScene(out);
        if (out) out->release();  // the transition holds it now
        next->retain();
        _runningScene = next;
        // Input stays off for the length of the transition; finishRunningTransition() turns it on
        // again.
        _eventDispatcher->setInputEnabled(false);
        transition->onEnter();
        transition->onEnterTransitionDidFinish();
        return;
    }

    if (Scene* old = _runningScene) {
        old->onExitTransitionDidStart();
        old->onExit();
        if (isInStack(old))
            markCovered(old, true);
        else
            old->cleanup();
        // Cleared before the release, which may delete the scene, so getRunningScene() can't
        // return a dead pointer.
        _runningScene = nullptr;
        old->release();
    }
    next->retain();
    markCovered(next, false);
    _runningScene = next;
    _eventDispatcher->setInputEnabled(true);
    next->onEnter();
    // The second hook is skipped if the running scene changed during onEnter().
    if (_runningScene == next) next->onEnterTransitionDidFinish();
}

void Director::purge() {
    _pendingEnd = false;
    _pendingSceneChange = false;
    cleanUpLeavingScenes();
    // Leaves an ordinary running scene, so the exit steps below need no case for transitions.
    if (isSceneTransitionRunning()) finishRunningTransition();
    Scene* running = _runningScene;
    if (running) {
        running->onExitTransitionDidStart();
        running->onExit();
        running->cleanup();
        _runningScene = nullptr;
    }
    // Covered scenes have exited already; stop what they still hold.
    auto stack = std::move(_sceneStack);
    // The stack is already empty when the remaining scenes are cleaned up; the local copy holds
    // their references until the releases below.
    _sceneStack.clear();
    for (Scene* scene : stack)
        if (scene != running) scene->cleanup();
    // This is the reference of _runningScene; if the scene is also on the stack, the loop below
    // drops the second one.
    if (running) running->release();
    for (Scene* scene : stack) scene->release();
    setNotificationNode(nullptr);
    _covered.clear();
    _eventDispatcher->setInputEnabled(true);
    _ended = true;
    _animating = false;
    if (_view) _view->end();
}

// ---- frame loop -----------------------------------------------------------------

void Director::mainLoop() { mainLoop(static_cast<float>(_animationInterval)); }

void Director::mainLoop(float dt) {
    // Tested before _animating, so end() takes effect even when animation is stopped. This path
    // returns early and so has to drain the pool itself.
    if (_pendingEnd) {
        purge();
        AutoreleasePool::current()->clear();
        return;
    }
    if (!_animating) return;
    ++_totalFrames;
    _deltaTime = dt;
    _scheduler->beginFrame();
    _actionManager->beginFrame();
    if (_pendingSceneChange) applySceneChange();
    // Pausing skips only these two updates: scene changes, drawing and the pool drain go on.
    if (!_paused) {
        _scheduler->update(dt);
        _actionManager->update(dt);
    }
    if (_renderer) _renderer->render(_runningScene, _notificationNode.get());
    AutoreleasePool::current()->clear();
}

void Director::setNotificationNode(Node* node) {
    if (node == _notificationNode.get()) return;
    // The old node is released when this returns, after it has exited.
    RefPtr<Node> old = _notificationNode;
    // Set before the old node's exit hooks run, so they already see the new node through
    // getNotificationNode().
    _notificationNode = node;
    if (old) {
        if (old->isRunning()) {
            old->onExitTransitionDidStart();
            old->onExit();
        }
        old->cleanup();
    }
    if (node && !node->isRunning()) {
        node->onEnter();
        node->onEnterTransitionDidFinish();
    }
}

void Director::setAnimationInterval(double seconds) {
    // Zero, negative and NaN values fail this test and leave the interval as it was.
    if (seconds > 0) _animationInterval = seconds;
}

void Director::startAnimation() {
    _animating = true;
}

void Director::stopAnimation() { _animating = false; }

void Director::pause() { _paused = true; }
void Director::resume() { _paused = false; }

// ---- view ---------------------------------------------------------------------

void Director::setOpenGLView(GLView* view) { _view = view; }

Size Director::getWinSize() const { return _view ? _view->getDesignResolutionSize() : Size(1920, 1080); }

Size Director::getVisibleSize() const { return _view ? _view->getVisibleSize() : getWinSize(); }

Vec2 Director::getVisibleOrigin() const { return _view ? _view->getVisibleOrigin() : Vec2::ZERO; }

Vec2 Director::convertToGL(const Vec2& framePoint) const {
    if (_view) return _view->convertFrameToDesign(framePoint);
    // Without a view only y is flipped: at a height of 1080, y = 100 becomes 980, and
    // convertToUI() turns 980 back into 100.
    return Vec2(framePoint.x, getWinSize().height - framePoint.y);
}

Vec2 Director::convertToUI(const Vec2& designPoint) const {
    if (_view) return _view->convertDesignToFrame(designPoint);
    return Vec2(designPoint.x, getWinSize().height - designPoint.y);
}

void Director::setFramesUnseen(bool unseen) {
    _framesUnseen = unseen;
    _actionManager->setFramesUnseen(unseen);
}

void Director::setRenderer(std::unique_ptr<Renderer> renderer) {
    // Null installs a NullRenderer, so there is still a renderer to call after this.
    _renderer = renderer ? std::move(renderer) : std::make_unique<NullRenderer>();
}

}  // namespace engine
