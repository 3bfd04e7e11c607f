/*
 * Keeps a native copy of the login state and permissions and passes requests for change to the
 * platform layer. open, close and the two permission requests alter nothing here; the copy changes
 * when the platform reports back through initActiveSession or updateState. initActiveSession has
 * to come first, since it creates the single active session that the other calls work on. After
 * storing a change, updateState tells the one status callback.
 */
#include "Classes/quorl/facebook/Session.h"

#include "Classes/quorl/facebook/Platform.h"
#include "Classes/quorl/utils/StringUtils.h"
#include "engine/base/Log.h"

#include <algorithm>

namespace quorl {
namespace facebook {

// Set once by initActiveSession and not deleted in this class, so a pointer from getActiveSession
// stays usable.
Session* Session::_activeSession = nullptr;

namespace {

// Takes an int because platform codes are cast to State without a check. The enum's values must
// stay contiguous for this range test to hold.
bool isValidState(int state) { return state >= Session::CREATED && state <= Session::CLOSED; }

}  // namespace

// Codes start at 1 and the table at 0, hence the subtraction: OPENED is 4 and reads kNames[3]. A
// new state needs its name at the same place in the table, and isValidState must cover it.
const char* Session::stateName(int state) {
    static const char* const kNames[] = {
        "CREATED", "CREATED_TOKEN_LOADED", "OPENING", "OPENED", "OPENED_TOKEN_UPDATED", "CLOSED_LOGIN_FAILED", "CLOSED",
    };
    return isValidState(state) ? kNames[state - 1] : "INVALID";
}

// Needs a platform to be in place already, as it is asked at once for the session layer. That
// layer may be null; the forwarding methods then log and return.
Session::Session() : _impl(Platform::getInstance()->createSessionImpl()) {}

Session::~Session() = default;

// Works without an active session, which comes into being later, when the platform reports in.
void Session::start() { Platform::getInstance()->start(); }

Session* Session::getActiveSession() {
    ZK_ASSERT(_activeSession != nullptr, "Try to get activeSession before it is initialized ?");
    return _activeSession;
}

void Session::initActiveSession(State state, const std::string& appId, const std::vector<std::string>& permissions) {
    ZK_ASSERT(isValidState(state), "Invalid state");
    ZK_ASSERT(_activeSession == nullptr, "It must be null");
    // The active session lives until the process ends and callers hold it:
    // when the platform reports in again, the same session takes the new
    // state, id and permissions (its status callback stays).
    if (_activeSession) {
        // Cleared so that the once-only assertion in init accepts the second call on the same
        // object.
        _activeSession->_initialized = false;
        _activeSession->init(state, appId, std::vector<std::string>(permissions));
        return;
    }
    _activeSession = new Session();
    _activeSession->init(state, appId, std::vector<std::string>(permissions));
}

// Overwrites state, id and permissions together without calling the status callback; that is told
// of later changes by updateState.
void Session::init(State state, const std::string& appId, const std::vector<std::string>& permissions) {
    ZK_ASSERT(!_initialized, "Must be initialized only once");
    ZK_ASSERT(!appId.empty(), "Application ID must not be empty");
    engine::log("Session::init - state = %s, appid = %s", stateName(state), appId.c_str());
    engine::log("Session::init - permissions = [%s]", utils::StringUtils::join(permissions, ",").c_str());
    _initialized = true;
    _state = state;
    _appId = appId;
    _permissions = permissions;
}

void Session::setStatusCallback(const StatusCallback& callback) { _statusCallback = callback; }

// Returns without a result: the outcome shows up later in updateState, so getState straight after
// this call can still give the old state.
void Session::open(bool allowLoginUI, const std::vector<std::string>& permissions, DefaultAudience audience,
                   LoginBehavior behavior) {
    if (!_impl) {
        engine::log("Session::open - no platform session layer");
        return;
    }
    _impl->open(allowLoginUI, permissions, audience, behavior);
}

void Session::close() {
    if (!_impl) {
        engine::log("Session::close - no platform session layer");
        return;
    }
    _impl->close();
}

// Does not touch the stored permissions; hasPermission sees a new one once the platform has
// reported it.
void Session::requestReadPermissions(const std::vector<std::string>& permissions) {
    if (!_impl) {
        engine::log("Session::requestReadPermissions - no platform session layer");
        return;
    }
    _impl->requestReadPermissions(permissions);
}

void Session::requestPublishPermissions(const std::vector<std::string>& permissions) {
    if (!_impl) {
        engine::log("Session::requestPublishPermissions - no platform session layer");
        return;
    }
    _impl->requestPublishPermissions(permissions);
}

// State and permissions are replaced before the callback runs, so the callback can already read
// the new values from the session. The list is a full replacement: a permission missing from the
// report is gone afterwards.
void Session::updateState(State state, const std::vector<std::string>& permissions, SessionError* error) {
    ZK_ASSERT(isValidState(state), "Invalid state");
    engine::log("Session::updateState - state = %s", stateName(state));
    engine::log("Session::updateState - permissions = (%s)", utils::StringUtils::join(permissions, ",").c_str());
    _state = state;
    _permissions = permissions;
    if (_statusCallback) {
        // A copy, so that the callback may replace or remove itself.
        StatusCallback callback = _statusCallback;
        callback(this, error);
    }
}

// Not the opposite of isClosed: in CREATED, CREATED_TOKEN_LOADED and OPENING both are false.
bool Session::isOpened() const { return _state == OPENED || _state == OPENED_TOKEN_UPDATED; }

bool Session::isClosed() const { return _state == CLOSED_LOGIN_FAILED || _state == CLOSED; }

// Searches the list from the last report, so the answer is as fresh as that report and says
// nothing about requests still under way.
bool Session::hasPermission(const std::string& permission) const {
    return std::find(_permissions.begin(), _permissions.end(), permission) != _permissions.end();
}

}  // namespace facebook
}  // namespace quorl
