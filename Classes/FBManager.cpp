#include "Classes/FBManager.h"

#include "Classes/KovaniProfileManager.h"
#include "Classes/quorl/facebook/Session.h"
#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"

#include <string>
#include <vector>

using quorl::facebook::Session;

bool FBManager::initialLogin = false;

void FBManager::destroyInstance() {
    Singleton<FBManager>::destroyInstance();
    initialLogin = false;
}

FBManager::~FBManager() {
    // Only when our callback is still on the session that is active now:
    // a session replaced since then is gone.
    if (_callbackSession) {
        Session* session = Session::getActiveSession();
        if (session == _callbackSession) session->setStatusCallback(nullptr);
    }
}

void FBManager::installStatusCallback(Session* session) {
    session->setStatusCallback([](Session* s, quorl::facebook::SessionError* error) {
        if (hasInstance()) getInstance()->sessionStatusCallback(s, error);
    });
    _callbackSession = session;
}

void FBManager::init() {
    Session* session = Session::getActiveSession();
    if (!session || session->getState() != Session::CREATED_TOKEN_LOADED) return;
    session->open(false, std::vector<std::string>(), kDefaultAudience, kSilentLoginBehavior);
    installStatusCallback(session);
}

void FBManager::login() {
    Session* session = Session::getActiveSession();
    if (!session) return;
    if (session->getState() == Session::CREATED_TOKEN_LOADED) return;
    if (session->isOpened()) return;
    session->open(true, {"email", "user_location", "user_likes"}, kDefaultAudience, kInteractiveLoginBehavior);
    installStatusCallback(session);
    initialLogin = true;
}

void FBManager::logout() {
    if (Session* session = Session::getActiveSession()) session->close();
}

void FBManager::sessionStatusCallback(Session* session, quorl::facebook::SessionError* error) {
    if (!session || !session->isOpened()) return;
    if (!initialLogin) return;
    // Cleared before anything else runs, so a status change reported from
    // inside the steps below cannot count as the first opening again.
    initialLogin = false;
    KovaniProfileManager::getInstance()->doAfterFBLogin();
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(kLoginCompleteEvent);
}
