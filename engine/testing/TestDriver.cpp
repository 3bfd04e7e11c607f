/*
 * Brings up the engine around a null renderer and a recording audio backend, feeds it frames and
 * input on demand, and tears it down again. The driver itself owns only the log capture and the
 * temporary folder; the rest lives in engine singletons, which the accessors and input calls look
 * up anew each time. Input goes straight to the view, while the driver moves time only through
 * step(), so a test decides what happens between two frames. Because those singletons are shared
 * by the whole process, two drivers must not be alive at once.
 */
#include "engine/testing/TestDriver.h"

#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/storage/UserDefault.h"

#include <cmath>
#include <cstdlib>
#include <exception>

#ifndef ZK_BINARY_DIR
// When the build supplies no value, generated assets are looked for in "./assets/", relative to
// the current directory.
#define ZK_BINARY_DIR "."
#endif

namespace engine {

TestDriver::TestDriver() : TestDriver(Options()) {}

// The capture is built in the initialiser list, before boot() runs, so warnings logged while
// booting are captured too.
TestDriver::TestDriver(const Options& options) : _log(options.echoLog, options.keepLog) { boot(options); }

std::string TestDriver::generatedAssetsPath() { return std::string(ZK_BINARY_DIR) + "/assets/"; }

void TestDriver::boot(const Options& options) {
    // Failure is not fatal: _folder stays null and _writablePath stays empty, and that empty path
    // is what setWritablePath() receives below.
    try {
        _folder = std::make_unique<TempDir>("zk-driver");
        _writablePath = _folder->path() + "/";
    } catch (const std::exception&) {
        logWarning("TestDriver: cannot make a temporary folder; using the current one");
    }

    FileUtils* fu = FileUtils::getInstance();
    fu->setWritablePath(_writablePath);
    std::vector<std::string> paths;
    if (options.useGeneratedAssets) paths.push_back(generatedAssetsPath());
    for (const std::string& p : options.searchPaths) paths.push_back(p);
    fu->setSearchPaths(paths);

    // The empty path ties the settings store to the writable folder, so this follows
    // setWritablePath(); a path set earlier in the process would otherwise carry over into this
    // run.
    UserDefault::setDatabasePath("");
    AudioEngine::getInstance()->setBackend(std::make_unique<RecordingAudioBackend>());

    // Seeded before the director and view exist, so draws made from here on repeat for the same
    // seed.
    randomSource().seed(options.seed);

    Director* d = Director::getInstance();
    GLView* view = GLView::createWithFrameSize("TestDriver", options.frameSize);
    view->setDesignResolutionSize(options.designSize.width, options.designSize.height, ResolutionPolicy::EXACT_FIT);
    d->setOpenGLView(view);
    d->setRenderer(std::make_unique<NullRenderer>());
    d->setAnimationInterval(kFrameTime);
    d->startAnimation();
}

TestDriver::~TestDriver() {
    // First, while the director is still there to unschedule its delivery:
    // exchanges in flight are cancelled and their callbacks never run.
    HttpClient::destroyInstance();
    Director::destroyInstance();
    AutoreleasePool::current()->clear();
    SpriteFrameCache::destroyInstance();
    AnimationCache::destroyInstance();
    NotificationCenter::destroyInstance();
    AudioEngine::destroyInstance();
    // The temporary folder is a member and is removed only after this body has run, so the
    // settings store is gone before its database file is.
    UserDefault::destroyInstance();
    UserDefault::setDatabasePath("");
    FileUtils::destroyInstance();
}

Director* TestDriver::director() const { return Director::getInstance(); }

Scene* TestDriver::runningScene() const { return Director::getInstance()->getRunningScene(); }

void TestDriver::step(int frames) {
    Director* d = Director::getInstance();
    for (int i = 0; i < frames; ++i) d->mainLoop(kFrameTime);
}

// Rounds to the nearest whole frame: 0.5 s runs 30 frames, 0.01 s (0.6 of a frame) runs one and
// 0.008 s (0.48) runs none.
void TestDriver::advance(float seconds) { step(static_cast<int>(std::lround(seconds * 60.0))); }

namespace {
// Input without a view is logged and dropped rather than crashing, so callers must test the result
// for null.
GLView* viewOf(Director* d) {
    GLView* view = d->getOpenGLView();
    if (!view) logWarning("TestDriver: no view is installed; input is dropped");
    return view;
}
}  // namespace

void TestDriver::touchDown(const Vec2& designPoint, int touchId) {
    if (GLView* v = viewOf(director())) v->handleTouchBegan(touchId, v->convertDesignToFrame(designPoint));
}

void TestDriver::touchMove(const Vec2& designPoint, int touchId) {
    if (GLView* v = viewOf(director())) v->handleTouchMoved(touchId, v->convertDesignToFrame(designPoint));
}

void TestDriver::touchUp(const Vec2& designPoint, int touchId) {
    if (GLView* v = viewOf(director())) v->handleTouchEnded(touchId, v->convertDesignToFrame(designPoint));
}

void TestDriver::touchCancel(const Vec2& designPoint, int touchId) {
    if (GLView* v = viewOf(director())) v->handleTouchCancelled(touchId, v->convertDesignToFrame(designPoint));
}

// No frame runs between the two events, so anything that needs an update while pressed calls for
// touchDown(), step() and touchUp() instead.
void TestDriver::tap(const Vec2& designPoint, int touchId) {
    touchDown(designPoint, touchId);
    touchUp(designPoint, touchId);
}

void TestDriver::pressKey(KeyCode key) {
    if (GLView* v = viewOf(director())) v->handleKeyPressed(key);
}

void TestDriver::releaseKey(KeyCode key) {
    if (GLView* v = viewOf(director())) v->handleKeyReleased(key);
}

std::vector<std::string> TestDriver::playedEffects() const {
    RecordingAudioBackend* a = audio();
    return a ? a->effectNames() : std::vector<std::string>{};
}

// Null when a test has installed a backend of another type; playedEffects() then reports an empty
// list.
RecordingAudioBackend* TestDriver::audio() const {
    return dynamic_cast<RecordingAudioBackend*>(AudioEngine::getInstance()->getBackend());
}

}  // namespace engine
