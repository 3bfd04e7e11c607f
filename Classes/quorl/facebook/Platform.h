#pragma once
// The platform half of the social-network layer: who starts the platform's
// session layer and makes the implementations behind sessions, requests and
// dialogs. The host installs one at start-up (the JNI half on Android, the
// service-backed half on the desktop and in tests); game code cannot tell.
#include <memory>

namespace quorl {
namespace facebook {

class SessionImpl;
class RequestImpl;
class WebDialogImpl;

class Platform {
public:
    virtual ~Platform();

    // Asks the platform's session layer to start; it reports the session in
    // (Session::initActiveSession), normally before this returns.
    virtual void start() = 0;
    virtual std::unique_ptr<SessionImpl> createSessionImpl() = 0;
    virtual std::unique_ptr<RequestImpl> createRequestImpl() = 0;
    virtual std::unique_ptr<WebDialogImpl> createWebDialogImpl() = 0;

    // The installed platform. Until the host installs one, the service-backed
    // half (ServicePlatform over services::SocialNetwork) is made on first use.
    // Not an engine::Singleton, which makes its own class: this is an
    // interface, and the host picks the half behind it (JNI on Android).
    static Platform* getInstance();
    // Installs a platform (null goes back to the default on next use).
    static void setInstance(std::unique_ptr<Platform> platform);
};

}  // namespace facebook
}  // namespace quorl
