/*
 * Brings up the display and the services in a fixed order at launch, then follows the host into
 * the background and back. The store handler is created with the application object, registered by
 * initializeStorePlugin and taken off again by the destructor. The push plug-in answers later
 * through the static pushIdsAvailable, which fills the user profile and may create the profile
 * service client, so launching does not wait for it.
 */
#include "Classes/GameApplication.h"

#include "Classes/KovaniProfileManager.h"
#include "Classes/Missions.h"
#include "Classes/Splash.h"
#include "Classes/StoreEventHandler.h"
#include "Classes/UserProfile.h"
#include "Classes/ZarketaStoreAssets.h"
#include "Classes/quorl/facebook/Session.h"

#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/plugin/PluginManager.h"
#include "engine/platform/plugin/ProtocolPush.h"
#include "engine/scene/Scene.h"
#include "engine/storage/UserDefault.h"
#include "services/inventory/InventoryService.h"
#include "zk/BuildSettings.h"

GameApplication::GameApplication() : _storeEventHandler(StoreEventHandler::create()) {}

GameApplication::~GameApplication() {
    // The service lets go of the handler before this object drops its reference, so it is not left
    // calling a handler that is gone.
    services::InventoryService::getInstance()->removeEventHandler(_storeEventHandler);
    _storeEventHandler.reset();
}

bool GameApplication::applicationDidFinishLaunching() {
    // The profile service keeps its session in a cookie, kept across runs.
    engine::HttpClient::getInstance()->enableCookies(engine::FileUtils::getInstance()->getWritablePath() +
                                                     kCookieFile);
    quorl::facebook::Session::start();

    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = director->getOpenGLView();
    // A view the host has already set is kept; one is made only when there is none.
    if (!view) {
        view = engine::GLView::create(kViewName);
        director->setOpenGLView(view);
    }
    director->setDisplayStats(false);
    // The 1.0 makes this a floating-point division, about 0.0167 seconds a frame; 1 / 60 in
    // integers would give 0.
    director->setAnimationInterval(1.0 / 60);

    // One design resolution for every device, stretched over the whole frame.
    const float resourceWidth = kDesignWidth;
    // Both widths are 1920 here, so the factor is 1.
    director->setContentScaleFactor(resourceWidth / kDesignWidth);
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, engine::ResolutionPolicy::EXACT_FIT);

    // A key that was never stored reads as false, so without a saved setting both volumes go to 0.
    if (!engine::UserDefault::getInstance()->getBoolForKey(kSoundKey, false)) {
        engine::AudioEngine::getInstance()->setEffectsVolume(0);
        engine::AudioEngine::getInstance()->setBackgroundMusicVolume(0);
    }

    // The splash is built before the store plug-in starts and runs as the
    // first scene right after it.
    engine::Scene* splash = Splash::createScene();
    initializeStorePlugin();
    // Without a splash scene the launch still goes on to the services below.
    if (splash) director->runWithScene(splash);
    // The career ranks load the kill count before any game is played.
    Missions::getInstance();

    // The push service; its ids callback starts the profile service client.
    _pushPlugin = engine::plugin::PluginManager::getInstance()->loadPluginAs<engine::plugin::ProtocolPush>(
        engine::plugin::kPushPluginName);
    if (_pushPlugin) {
        _pushPlugin->initialize(zk::settings::pushAppId, zk::settings::pushSenderId, &HandleReceivedNotification,
                                true);
        _pushPlugin->sendTag("publisher", "tolvex");
    }
    // Set before the ids are requested, since their callback may create the profile client. It
    // does not depend on the plug-in, because the client can also be started without push ids.
    KovaniProfileManager::setGameID(zk::settings::profileGameId);
    if (_pushPlugin) _pushPlugin->requestIds(&pushIdsAvailable);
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
    // Sent last, so listeners find the frame loop and the music already running.
    director->getEventDispatcher()->dispatchCustomEvent(kAppResumedEvent);
}

void GameApplication::pushIdsAvailable(const std::string& userId, const std::string& registrationId) {
    UserProfile* profile = UserProfile::getInstance();
    profile->setPushId(userId);
    profile->setPushRegId(registrationId);
    // Started once per process, by this or by the title screen's time-out.
    if (!KovaniProfileManager::isKovaniInitialized()) {
        // The flag is raised before the instance is made, so a check during its construction
        // already counts the client as started.
        KovaniProfileManager::setKovaniInitialized(true);
        KovaniProfileManager::getInstance();
        engine::log("Initializing kovani after push refresh time out...");
    }
    // Outside the branch, so new ids are saved even when the client was already running.
    profile->saveData();
}

void GameApplication::HandleReceivedNotification(const std::string& message, const std::string& additionalData,
                                                 bool isActive) {
    // The text goes in as an argument and not as the format, so a percent sign in a message is
    // printed as it stands.
    engine::log("message: %s", message.c_str());
    engine::log("additionalData: %s", additionalData.c_str());
}
