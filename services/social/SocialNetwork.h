#pragma once
// The social network as the app's platform part offers it: a login session,
// graph requests and web dialogs. Every operation returns at once; outcomes
// come back later, on the main thread, through the one listener (the social
// toolkit's platform half), as states, request codes and JSON texts.
//
// The host installs the implementation (the simulated network on the
// desktop and in tests); the toolkit only sees this interface.
#include "engine/base/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace services {

// Error codes of completed requests and dialogs (0 is success).
enum SocialError {
    kSocialOk = 0,
    kSocialCancelled = 1,     // the user closed the dialog
    kSocialNotLoggedIn = 2,   // no open session
    kSocialUnknownPath = 3,   // a graph path the network does not answer
};

// Session states, as the toolkit's session numbers them.
enum SocialSessionState {
    kSocialCreated = 1,
    kSocialCreatedTokenLoaded = 2,
    kSocialOpening = 3,
    kSocialOpened = 4,
    kSocialOpenedTokenUpdated = 5,
    kSocialClosedLoginFailed = 6,
    kSocialClosed = 7,
};

class SocialNetworkListener {
public:
    virtual ~SocialNetworkListener() = default;
    // The session reports in (once, from start).
    virtual void sessionCreated(int state, const std::string& appId, const std::vector<std::string>& permissions) = 0;
    virtual void sessionStateChanged(int state, const std::vector<std::string>& permissions) = 0;
    virtual void requestCompleted(long code, int error, const std::string& resultJson) = 0;
    virtual void dialogCompleted(long code, int error, const std::string& responseJson) = 0;
};

class SocialNetwork {
public:
    virtual ~SocialNetwork() = default;

    // Creates the session and reports it in before returning.
    virtual void start() = 0;
    virtual void open(bool allowLoginUI, const std::vector<std::string>& permissions, int defaultAudience,
                      int loginBehavior) = 0;
    virtual void close() = 0;
    virtual void requestReadPermissions(const std::vector<std::string>& permissions) = 0;
    virtual void requestPublishPermissions(const std::vector<std::string>& permissions) = 0;
    // A graph request: method 0 GET, 1 POST, 2 DELETE. Parameters arrive as
    // texts, as the platform's bundles carry them.
    virtual void request(long code, const std::string& graphPath, const engine::ValueMap& params, int method) = 0;
    virtual void showDialog(long code, const std::string& dialog, const engine::ValueMap& params) = 0;

    // The one listener (not owned); null drops every outcome.
    static void setListener(SocialNetworkListener* listener);
    static SocialNetworkListener* getListener();

    // The installed network. Until the host installs one, a simulated
    // network with its default settings, driven by the director's
    // scheduler, is made on first use. Not an engine::Singleton, which makes
    // its own class: this is an interface the host may fill with another.
    static SocialNetwork* getInstance();
    // Installs a network (null goes back to the default on next use).
    static void setInstance(std::unique_ptr<SocialNetwork> network);
    static void destroyInstance() { setInstance(nullptr); }
};

}  // namespace services
