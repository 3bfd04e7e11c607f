/*
 * Passes session, request and dialog calls to the social network singleton and routes its answers
 * back to native code. Outgoing requests and dialogs take a number from their own counter and park
 * their callback in a static map under it. The network answers through the listener methods of
 * ServicePlatform, which hand the number to the matching complete function, and that finds, runs
 * and then drops the callback. The maps and counters are static because the service object that
 * sent a call plays no part in its completion. Session reports carry no number and go to the
 * active session.
 */
#include "Classes/quorl/facebook/ServicePlatform.h"

#include "Classes/quorl/utils/JsonUtils.h"
#include "Classes/quorl/utils/LogPrivacy.h"
#include "engine/base/Create.h"
#include "engine/base/Log.h"

#include <cstdint>

namespace quorl {
namespace facebook {

namespace {

// Looked up on each call, so no pointer to the network is held between calls.
services::SocialNetwork* network() { return services::SocialNetwork::getInstance(); }

// Codes are counted in 32 bits and wrap rather than overflow.
int nextCode(int code) { return static_cast<int>(static_cast<std::uint32_t>(code) + 1u); }

// Only the low 32 bits of a code that comes back are used.
int lowBits(long code) { return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(code))); }

}  // namespace

// ---- session ------------------------------------------------------------------

void SessionService::open(bool allowLoginUI, const std::vector<std::string>& permissions, DefaultAudience audience,
                          LoginBehavior behavior) {
    network()->open(allowLoginUI, permissions, audience, behavior);
}

void SessionService::close() { network()->close(); }

void SessionService::requestReadPermissions(const std::vector<std::string>& permissions) {
    network()->requestReadPermissions(permissions);
}

void SessionService::requestPublishPermissions(const std::vector<std::string>& permissions) {
    network()->requestPublishPermissions(permissions);
}

// ---- requests -----------------------------------------------------------------

int RequestService::_requestCode = 0;
// Holds entries only for requests that are still unanswered and had a callback when they were
// executed.
std::map<int, Request::Callback> RequestService::_callbacks;

// The counter starts at 0 and moves on before use, so the first request gets code 1. After
// 2147483647 the next code is -2147483648, so a negative code is valid and must not be taken for
// an error.
void RequestService::execute(Request* request) {
    engine::log("RequestService::execute - executing request #%ld...", static_cast<long>(nextCode(_requestCode)));
    _requestCode = nextCode(_requestCode);
    const int code = _requestCode;
    // Stored before the request goes out, so an answer that arrived during the call below would
    // already find it. An empty callback is not stored, and its answer is then dropped in
    // complete.
    if (request->getCallback()) _callbacks[code] = request->getCallback();
    network()->request(code, request->getGraphPath(), request->getParams(), request->getMethod());
}

// Runs the callback parked by execute. A code that was never stored, or whose entry has already
// been erased, ends at the lookup, before any JSON is parsed.
void RequestService::complete(long code, int error, const std::string& resultJson) {
    engine::log("RequestService::complete - error = %d", error);
    engine::log("RequestService::complete - Result = %s", utils::LogPrivacy::describeJson(resultJson).c_str());
    // Brings the long back to the int key used by execute: with a 64-bit long, 4294967297 (2^32 +
    // 1) becomes 1, and 4294967295 becomes -1.
    const int key = lowBits(code);
    auto it = _callbacks.find(key);
    if (it == _callbacks.end()) return;
    // A copy runs, so the callback may start new requests while it runs.
    Request::Callback callback = it->second;
    GraphObject* result = engine::create(new GraphObject(), &GraphObject::init, utils::JsonUtils::parse(resultJson));
    callback(error, result);
    // Erased by key, not through the iterator: if the callback led to the entry being removed
    // already, this does nothing.
    _callbacks.erase(key);
}

// ---- dialogs ------------------------------------------------------------------

int WebDialogService::_requestCode = 0;
// Separate from the request map and counter, so request 1 and dialog 1 can be pending together
// without a clash.
std::map<int, WebDialog::Callback> WebDialogService::_callbacks;

// Numbers and parks the callback as RequestService::execute does. The callback copied here is the
// wrapper that WebDialog::show has just installed, which also takes the dialog off the pending
// list.
void WebDialogService::show(WebDialog* dialog) {
    engine::log("WebDialogService::show - showing dialog #%ld...", static_cast<long>(nextCode(_requestCode)));
    _requestCode = nextCode(_requestCode);
    const int code = _requestCode;
    if (dialog->getCallback()) _callbacks[code] = dialog->getCallback();
    network()->showDialog(code, dialog->getDialog(), dialog->getParams());
}

void WebDialogService::complete(long code, int error, const std::string& responseJson) {
    engine::log("WebDialogService::complete - request code = %ld, error = %d", code, error);
    engine::log("WebDialogService::complete - json response = %s", utils::LogPrivacy::describeJson(responseJson).c_str());
    const int key = lowBits(code);
    auto it = _callbacks.find(key);
    if (it == _callbacks.end()) return;
    WebDialog::Callback callback = it->second;
    // A response that is not a JSON object (a cancelled dialog) gives an empty map.
    engine::ValueMap result;
    utils::JsonUtils::parse(responseJson, result);
    callback(error, result);
    _callbacks.erase(key);
}

// ---- the platform -------------------------------------------------------------

ServicePlatform::ServicePlatform() { services::SocialNetwork::setListener(this); }

// Clears the listener only while it is still this object, so destroying an old platform after a
// new one has registered leaves the new one listening.
ServicePlatform::~ServicePlatform() {
    if (services::SocialNetwork::getListener() == this) services::SocialNetwork::setListener(nullptr);
}

void ServicePlatform::start() { network()->start(); }

std::unique_ptr<SessionImpl> ServicePlatform::createSessionImpl() { return std::make_unique<SessionService>(); }

std::unique_ptr<RequestImpl> ServicePlatform::createRequestImpl() { return std::make_unique<RequestService>(); }

std::unique_ptr<WebDialogImpl> ServicePlatform::createWebDialogImpl() { return std::make_unique<WebDialogService>(); }

// The state is cast unchecked here; initActiveSession asserts that it lies in 1 to 7.
void ServicePlatform::sessionCreated(int state, const std::string& appId, const std::vector<std::string>& permissions) {
    Session::initActiveSession(static_cast<Session::State>(state), appId, permissions);
}

// Needs sessionCreated to have come first: without an active session the getter raises its
// assertion, and the report is then dropped. The network's report carries no error record, so the
// status callback gets null.
void ServicePlatform::sessionStateChanged(int state, const std::vector<std::string>& permissions) {
    Session* session = Session::getActiveSession();
    if (!session) return;
    session->updateState(static_cast<Session::State>(state), permissions, nullptr);
}

void ServicePlatform::requestCompleted(long code, int error, const std::string& resultJson) {
    RequestService::complete(code, error, resultJson);
}

void ServicePlatform::dialogCompleted(long code, int error, const std::string& responseJson) {
    WebDialogService::complete(code, error, responseJson);
}

}  // namespace facebook
}  // namespace quorl
