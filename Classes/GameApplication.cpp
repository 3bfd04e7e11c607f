#include "Classes/GameApplication.h"

#include "Classes/Missions.h"
#include "Classes/StoreEventHandler.h"
#include "Classes/ZarketaStoreAssets.h"

#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/storage/UserDefault.h"
#include "services/inventory/InventoryService.h"
#include "zk/BuildSettings.h"

GameApplication::GameApplication() { engine::setRetained(_storeEventHandler, StoreEventHandler::create()); }

GameApplication::~GameApplication() {
    services::InventoryService::getInstance()->removeEventHandler(_storeEventHandler);
    engine::releaseAndNull(_storeEventHandler);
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

    // The splash scene is created before the store plug-in starts and run as
    // the first scene right after it, once the splash exists; until then the
    // host runs the first scene.
    initializeStorePlugin();
    // The career ranks load the kill count before any game is played.
    Missions::getInstance();
    // Still to come: the push service is connected (it hands the profile
    // service its game id).
    return true;
}

void GameApplication::initializeStorePlugin() {
    ZarketaStoreAssets* assets = ZarketaStoreAssets::create();
    services::InventoryService* inventory = services::InventoryService::getInstance();
    engine::ValueMap common;
    common["customSecret"] = engine::Value(zk::settings::inventorySecret);
    inventory->setCommonParams(common);
    inventory->initShared(assets, engine::ValueMap{});
    inventory->addEventHandler(_storeEventHandler);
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
