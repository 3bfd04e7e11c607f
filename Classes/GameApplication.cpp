#include "Classes/GameApplication.h"

#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/storage/UserDefault.h"

GameApplication::GameApplication() {
    // The inventory event handler is created and owned here once the
    // inventory service is part of the game.
}

GameApplication::~GameApplication() {
    // ...and removed from the inventory service's dispatcher here.
}

bool GameApplication::applicationDidFinishLaunching() {
    // HTTP cookies (the file "kovani.txt" in the writable folder) are switched
    // on first, and the social session started, once those clients exist.

    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = director->getOpenGLView();
    if (!view) {
        view = engine::GLView::create(kViewName);
        director->setOpenGLView(view);
    }
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    // One design resolution for every device, stretched over the whole frame.
    const float resourceWidth = kDesignWidth;
    director->setContentScaleFactor(resourceWidth / kDesignWidth);
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, engine::ResolutionPolicy::EXACT_FIT);

    if (!engine::UserDefault::getInstance()->getBoolForKey(kSoundKey, false)) {
        engine::AudioEngine::getInstance()->setEffectsVolume(0);
        engine::AudioEngine::getInstance()->setBackgroundMusicVolume(0);
    }

    // Still to come, in this order: the splash scene is created, the store
    // plug-in initialised and the splash run as the first scene; then the
    // career ranks are loaded and the push service connected (it hands the
    // profile service its game id). Until the splash exists the host runs
    // the first scene.
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    engine::Director::getInstance()->stopAnimation();
    engine::AudioEngine::getInstance()->pauseBackgroundMusic();
}

void GameApplication::applicationWillEnterForeground() {
    engine::Director* director = engine::Director::getInstance();
    director->startAnimation();
    engine::AudioEngine::getInstance()->resumeBackgroundMusic();
    director->getEventDispatcher()->dispatchCustomEvent(kAppResumedEvent);
}

void GameApplication::HandleReceivedNotification(const std::string& message, const std::string& additionalData,
                                                 bool isActive) {
    engine::log("message: %s", message.c_str());
    engine::log("additionalData: %s", additionalData.c_str());
}
