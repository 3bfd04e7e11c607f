#pragma once
// The game's front for the social-network login: a silent reopen of a login
// stored by an earlier run, and the interactive login that, once the session
// opens, has the profile client fetch the player's details and announces
// itself with "FB_LOGIN_COMPLETE_EVENT" (once per interactive login).
#include "engine/base/Singleton.h"

namespace quorl {
namespace facebook {
class Session;
class SessionError;
}  // namespace facebook
}  // namespace quorl

class FBManager : public engine::Singleton<FBManager> {
public:
    using engine::Singleton<FBManager>::getInstance;
    // Drops the instance (clearing the session's status callback) and the
    // pending-login flag. The game never calls it; tests start afresh with it.
    static void destroyInstance();

    // Reopens a stored login without a dialog (state CREATED_TOKEN_LOADED only).
    void init();
    // Starts an interactive login asking for "email", "user_location" and
    // "user_likes"; nothing while a stored login waits or the session is open.
    void login();
    // Closes the active session.
    void logout();
    // The status callback installed on the active session by init and login.
    void sessionStatusCallback(quorl::facebook::Session* session, quorl::facebook::SessionError* error);

    // True while an interactive login has not yet opened the session.
    static bool isInitialLogin() { return initialLogin; }

    static constexpr const char* kLoginCompleteEvent = "FB_LOGIN_COMPLETE_EVENT";
    static constexpr int kDefaultAudience = 3;
    static constexpr int kSilentLoginBehavior = 3;
    static constexpr int kInteractiveLoginBehavior = 0;

private:
    friend class engine::Singleton<FBManager>;
    FBManager() = default;
    ~FBManager();
    FBManager(const FBManager&) = delete;
    FBManager& operator=(const FBManager&) = delete;

    void installStatusCallback(quorl::facebook::Session* session);

    static bool initialLogin;
    quorl::facebook::Session* _callbackSession = nullptr;  // where our callback is installed
};
