#pragma once
// The director: owns the frame loop, the scene stack, the scheduler, the
// action manager, the event dispatcher, the texture cache, the view and the
// renderer.
//
// One frame (mainLoop), in this order:
//   1. the pending scene change, if any, takes effect (the leaving scene
//      gets its exit hooks, the arriving one its enter hooks);
//   2. the scheduler pass: functions queued from other threads, per-frame
//      updates by priority, keyed timed callbacks;
//   3. the action manager steps every running action;
//   4. the renderer draws the running scene;
//   5. the autorelease pool is drained.
// Anything started during a frame (an action, an update, a timer) first runs
// in the next frame. Input is dispatched between frames, as it arrives.
//
// Scene changes (run, push, replace, pop, end) are recorded at once and take
// effect at the start of the next frame, so the caller builds the new scene
// while the old one still runs. A covered (pushed-over) scene gets onExit and
// stays alive on the stack; when uncovered it gets onEnter and
// onEnterTransitionDidFinish again. A scene that leaves the stack is cleaned
// up and released, covered ones too (two pops in a frame, popToRootScene).
// A scene pushed during a transition covers the incoming scene, which has
// taken the transition's place on the stack.
//
// Use:
//
//   Director* director = Director::getInstance();
//   const Size screen = director->getVisibleSize();   // design units
//   director->pushScene(TransitionFade::create(0.5f, storeScene));  // covers the running scene
//   director->popScene();                             // back to it, at the next frame
//   director->replaceScene(titleScene);               // the running scene goes
//   director->getEventDispatcher()->dispatchCustomEvent("SCORES_READY");
#include "engine/base/RefPtr.h"
#include "engine/base/Singleton.h"
#include "engine/base/Types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class ActionManager;
class EventDispatcher;
class GLView;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

class Director : public Singleton<Director> {
public:
    using Singleton<Director>::getInstance;
    // True when a director exists (does not create one).
    using Singleton<Director>::hasInstance;
    // Ends everything at once and deletes the director with its scheduler,
    // action manager, dispatcher, texture cache, view and renderer; the next
    // getInstance() starts afresh. For tests and process exit.
    static void destroyInstance();

    // ---- scene stack --------------------------------------------------------
    void runWithScene(Scene* scene);  // first scene; starts animation
    void pushScene(Scene* scene);
    void replaceScene(Scene* scene);
    // Pops the top scene; popping the last one ends the director.
    void popScene();
    // Pops everything above the bottom scene.
    void popToRootScene();
    // Leaves the running scene and empties the stack at the start of the
    // next frame, then stops; hasEnded() turns true. The host then quits.
    void end();
    bool hasEnded() const { return _ended; }
    // True once end() has been asked for: the next frame is the last.
    bool isEndPending() const { return _pendingEnd; }
    // The scene that has been entered (a transition while one runs).
    Scene* getRunningScene() const { return _runningScene; }
    // True while the running scene is a transition.
    bool isSceneTransitionRunning() const;
    std::size_t getSceneStackSize() const { return _sceneStack.size(); }
    Scene* getSceneAt(std::size_t index) const;
    bool hasPendingSceneChange() const { return _pendingSceneChange || _pendingEnd; }

    // ---- frame loop ---------------------------------------------------------
    // One frame with the frame interval as its time step; nothing when not animating.
    void mainLoop();
    // One frame with the given time step (tests and fixed-step hosts).
    void mainLoop(float dt);
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return _animationInterval; }
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return _animating; }
    // A paused director runs frames but neither the scheduler nor actions.
    void pause();
    void resume();
    bool isPaused() const { return _paused; }
    std::uint64_t getTotalFrames() const { return _totalFrames; }
    float getDeltaTime() const { return _deltaTime; }
    void setDisplayStats(bool show) { _displayStats = show; }
    bool isDisplayStats() const { return _displayStats; }

    // ---- notification node ---------------------------------------------------
    // A node drawn over every scene, whatever scene runs or changes (the
    // host's on-screen notices). It is retained and entered, so its actions
    // and schedules run; null removes it.
    void setNotificationNode(Node* node);
    Node* getNotificationNode() const { return _notificationNode.get(); }

    // ---- view -------------------------------------------------------------
    void setOpenGLView(GLView* view);  // held until replaced or the director goes
    GLView* getOpenGLView() const { return _view; }
    // The design size (the frame size without a view's design resolution).
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    void setContentScaleFactor(float factor) { _contentScaleFactor = factor; }
    float getContentScaleFactor() const { return _contentScaleFactor; }
    // Frame pixels (y down) <-> design units (y up), through the view.
    Vec2 convertToGL(const Vec2& framePoint) const;
    Vec2 convertToUI(const Vec2& designPoint) const;

    // ---- services -----------------------------------------------------------
    Scheduler* getScheduler() const { return _scheduler.get(); }
    ActionManager* getActionManager() const { return _actionManager.get(); }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher.get(); }
    TextureCache* getTextureCache() const { return _textureCache.get(); }
    // The renderer called once per frame; a NullRenderer by default.
    void setRenderer(std::unique_ptr<Renderer> renderer);
    Renderer* getRenderer() const { return _renderer.get(); }
    // The host's promise that no frame of this run will ever be drawn (the
    // headless bots, the lab): what only shows in pixels, such as where
    // particles fly, may then be left out. Off by default.
    void setFramesUnseen(bool unseen);
    bool areFramesUnseen() const { return _framesUnseen; }

    // Used by transitions when their time is up.
    void transitionDidFinish(Scene* transition);

private:
    friend class Singleton<Director>;
    Director();
    ~Director();
    void applySceneChange();
    void switchToTopScene();
    // Takes a scene off the stack's books: released now, or, when covered,
    // kept for cleanUpLeavingScenes.
    void leaveStack(Scene* scene);
    // Cleans up and releases the covered scenes that left the stack since the last change.
    void cleanUpLeavingScenes();
    void markCovered(Scene* scene, bool covered);
    void purge();
    void finishRunningTransition();
    bool isInStack(const Scene* scene) const;

    std::unique_ptr<Scheduler> _scheduler;
    std::unique_ptr<ActionManager> _actionManager;
    std::unique_ptr<EventDispatcher> _eventDispatcher;
    std::unique_ptr<TextureCache> _textureCache;
    std::unique_ptr<Renderer> _renderer;
    RefPtr<GLView> _view;
    RefPtr<Node> _notificationNode;  // entered while set

    std::vector<Scene*> _sceneStack;  // retained
    Scene* _runningScene = nullptr;   // retained
    std::vector<Scene*> _covered;     // on the stack, entered and exited since (not retained here)
    std::vector<Scene*> _leaving;     // retained: covered scenes that left the stack, until the next change
    bool _pendingSceneChange = false;
    bool _pendingEnd = false;
    bool _framesUnseen = false;
    bool _ended = false;

    double _animationInterval = 1.0 / 60;
    bool _animating = false;
    bool _paused = false;
    bool _displayStats = false;
    std::uint64_t _totalFrames = 0;
    float _deltaTime = 0;
    float _contentScaleFactor = 1;
};

}  // namespace engine
