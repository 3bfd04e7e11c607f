#pragma once
// The native mirror of the social network's login session. Its real state
// lives in the platform's session layer, which reports in once
// (initActiveSession) and then reports every change (updateState); native
// code only asks it to open, close or widen its permissions.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorl {
namespace facebook {

// Codes handed unchanged to the platform's "open"; the platform gives them
// their meaning.
using DefaultAudience = int;
using LoginBehavior = int;

// Opaque error record for the status callback; the platform never gives one.
class SessionError {
public:
    virtual ~SessionError() = default;
};

class Session;

// The platform half: each operation returns at once, and its outcome comes
// back later as a state update.
class SessionImpl {
public:
    virtual ~SessionImpl() = default;
    virtual void open(bool allowLoginUI, const std::vector<std::string>& permissions, DefaultAudience audience,
                      LoginBehavior behavior) = 0;
    virtual void close() = 0;
    virtual void requestReadPermissions(const std::vector<std::string>& permissions) = 0;
    virtual void requestPublishPermissions(const std::vector<std::string>& permissions) = 0;
};

class Session {
public:
    enum State : int {
        CREATED = 1,
        CREATED_TOKEN_LOADED = 2,
        OPENING = 3,
        OPENED = 4,
        OPENED_TOKEN_UPDATED = 5,
        CLOSED_LOGIN_FAILED = 6,
        CLOSED = 7,
    };
    using StatusCallback = std::function<void(Session* session, SessionError* error)>;

    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Asks the platform's session layer to start (once, at app launch).
    static void start();
    // The active session; before the platform has reported in this raises
    // an assertion and gives null. Not an engine::Singleton: it is made when
    // the platform reports in, with that report's state, never on first use.
    static Session* getActiveSession();
    // Called only by the platform when its session reports in.
    static void initActiveSession(State state, const std::string& appId, const std::vector<std::string>& permissions);
    // The name used in log lines ("OPENED"); "INVALID" outside 1 to 7.
    static const char* stateName(int state);

    // Replaces the status callback; an empty one removes it.
    void setStatusCallback(const StatusCallback& callback);

    void open(bool allowLoginUI, const std::vector<std::string>& permissions, DefaultAudience audience,
              LoginBehavior behavior);
    void close();
    void requestReadPermissions(const std::vector<std::string>& permissions);
    void requestPublishPermissions(const std::vector<std::string>& permissions);

    // Called by the platform on every state change; tells the status callback.
    void updateState(State state, const std::vector<std::string>& permissions, SessionError* error);

    State getState() const { return _state; }
    const std::string& getAppId() const { return _appId; }
    const std::vector<std::string>& getPermissions() const { return _permissions; }
    bool isOpened() const;
    bool isClosed() const;
    // Exact, case-sensitive match.
    bool hasPermission(const std::string& permission) const;

private:
    Session();
    void init(State state, const std::string& appId, const std::vector<std::string>& permissions);

    StatusCallback _statusCallback;
    std::unique_ptr<SessionImpl> _impl;
    std::vector<std::string> _permissions;
    State _state = static_cast<State>(0);
    std::string _appId;
    bool _initialized = false;

    static Session* _activeSession;
};

}  // namespace facebook
}  // namespace quorl
