#pragma once
// The platform half over services::SocialNetwork (the simulated network on
// the desktop and in tests). It numbers requests and dialogs, keeps their
// callbacks until the network answers, and feeds session reports to the
// active session, as the JNI half does for the app's Java part.
#include "Classes/quorl/facebook/Platform.h"
#include "Classes/quorl/facebook/Request.h"
#include "Classes/quorl/facebook/Session.h"
#include "Classes/quorl/facebook/WebDialog.h"
#include "services/social/SocialNetwork.h"

#include <map>

namespace quorl {
namespace facebook {

class SessionService : public SessionImpl {
public:
    void open(bool allowLoginUI, const std::vector<std::string>& permissions, DefaultAudience audience,
              LoginBehavior behavior) override;
    void close() override;
    void requestReadPermissions(const std::vector<std::string>& permissions) override;
    void requestPublishPermissions(const std::vector<std::string>& permissions) override;
};

class RequestService : public RequestImpl {
public:
    void execute(Request* request) override;
    // The network's answer for a code; codes with no callback are ignored.
    static void complete(long code, int error, const std::string& resultJson);

private:
    static int _requestCode;
    static std::map<int, Request::Callback> _callbacks;
};

class WebDialogService : public WebDialogImpl {
public:
    void show(WebDialog* dialog) override;
    static void complete(long code, int error, const std::string& responseJson);

private:
    static int _requestCode;
    static std::map<int, WebDialog::Callback> _callbacks;
};

class ServicePlatform : public Platform, public services::SocialNetworkListener {
public:
    // Becomes the network's listener; stops listening when destroyed.
    ServicePlatform();
    ~ServicePlatform() override;

    void start() override;
    std::unique_ptr<SessionImpl> createSessionImpl() override;
    std::unique_ptr<RequestImpl> createRequestImpl() override;
    std::unique_ptr<WebDialogImpl> createWebDialogImpl() override;

    void sessionCreated(int state, const std::string& appId, const std::vector<std::string>& permissions) override;
    void sessionStateChanged(int state, const std::vector<std::string>& permissions) override;
    void requestCompleted(long code, int error, const std::string& resultJson) override;
    void dialogCompleted(long code, int error, const std::string& responseJson) override;
};

}  // namespace facebook
}  // namespace quorl
