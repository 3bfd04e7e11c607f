/*
 * Builds graph requests and sends them through the platform. The ready-made ones wrap the typed
 * callback in an untyped one, which turns the answer into users, scores, requests or a success
 * flag. Executing puts the request on a shared pending list and wraps its callback once more, so
 * that the answer reaches the caller first and the list then lets go of the request. Creating a
 * request sends nothing.
 */
#include "Classes/quorl/facebook/Request.h"

#include "Classes/quorl/facebook/Platform.h"
#include "Classes/quorl/facebook/Session.h"
#include "Classes/quorl/utils/StringUtils.h"
#include "engine/base/Create.h"
#include "engine/base/Log.h"

namespace quorl {
namespace facebook {

engine::RefVector<Request> Request::_requests;

namespace {

// Turns an answer's "data" array into typed objects; nothing on error.
template <class T>
Request::Callback listCallback(const std::function<void(int, const engine::RefVector<T>&)>& callback) {
    // An empty callback stays empty rather than wrapped, so execute can skip it; a wrapper around
    // it would throw std::bad_function_call when the answer came.
    if (!callback) return nullptr;
    return [callback](int error, GraphObject* result) {
        if (error != 0 || !result) {
            callback(error, engine::RefVector<T>());
            return;
        }
        callback(error, result->getPropertyAsList<T>("data"));
    };
}

Request::Callback successCallback(const Request::SuccessCallback& callback) {
    if (!callback) return nullptr;
    // Success is judged by the error code alone; the answer's body is not read.
    return [callback](int error, GraphObject*) { callback(error, error == 0); };
}

}  // namespace

// The platform is asked here, at construction, so installing another one later does not affect
// requests already made.
Request::Request() : _impl(Platform::getInstance()->createRequestImpl()) {}

Request::~Request() = default;

Request* Request::create(const std::string& graphPath) {
    return engine::create(new Request(), [&](Request* request) {
        request->_graphPath = graphPath;
        return true;
    });
}

Request* Request::create(const std::string& graphPath, const engine::ValueMap& params, Method method,
                         const Callback& callback) {
    Request* request = create(graphPath);
    request->_params = params;
    request->_method = method;
    request->_callback = callback;
    return request;
}

Request* Request::requestForMe(const GraphUserCallback& callback) {
    Callback wrapped;
    if (callback) {
        wrapped = [callback](int error, GraphObject* result) {
            if (error != 0 || !result) {
                callback(error, nullptr);
                return;
            }
            callback(error, GraphUser::create(result->getValue()));
        };
    }
    return create("me", engine::ValueMap(), GET, wrapped);
}

Request* Request::requestForFriends(const GraphUserListCallback& callback) {
    engine::ValueMap params;
    params["fields"] = engine::Value("id,name,installed,first_name,last_name");
    return create("me/friends", params, GET, listCallback<GraphUser>(callback));
}

Request* Request::requestForScores(const GraphScoreListCallback& callback) {
    // Without an active session the id is empty and the assertion below trips, as the path would
    // be just "/scores".
    Session* session = Session::getActiveSession();
    const std::string appId = session ? session->getAppId() : std::string();
    ZK_ASSERT(!appId.empty(), "Request::requestForScores - check your code sir");
    return create(appId + "/scores", engine::ValueMap(), GET, listCallback<GraphScore>(callback));
}

Request* Request::requestForMyScore(const GraphScoreListCallback& callback) {
    return create("me/score", engine::ValueMap(), GET, listCallback<GraphScore>(callback));
}

Request* Request::requestForPostScore(long score, const SuccessCallback& callback) {
    engine::ValueMap params;
    params["score"] = engine::Value(utils::StringUtils::toString(score));
    return create("me/scores", params, POST, successCallback(callback));
}

Request* Request::requestForAppRequests(const GraphRequestListCallback& callback) {
    engine::ValueMap params;
    params["fields"] = engine::Value("action_type,application,from,to,message,data,object.id,object.title,object.type");
    return create("me/apprequests", params, GET, listCallback<GraphRequest>(callback));
}

Request* Request::requestForDelete(const std::string& graphPath, const SuccessCallback& callback) {
    return create(graphPath, engine::ValueMap(), DELETE, successCallback(callback));
}

void Request::execute() {
    engine::log("Request::execute - executing %ld request(s)", static_cast<long>(_requests.size() + 1));
    // A request still waiting for its answer must not be executed again.
    ZK_ASSERT(!_requests.contains(this), "Fix me");
    // Listed before it is sent, so that an answer arriving during the call to the platform below
    // finds it there to remove.
    _requests.pushBack(this);

    // The platform runs this wrapper when the answer arrives: the caller's
    // callback first, then the request leaves the pending list (which may
    // delete it, so nothing touches it afterwards).
    Callback previous = _callback;
    // The wrapper needs its own copy of the old callback, since reading the member would make it
    // call itself without end. It holds this as a plain pointer and relies on the pending list to
    // keep the request alive.
    _callback = [this, previous](int error, GraphObject* result) {
        if (previous) previous(error, result);
        _requests.eraseObject(this);
    };

    if (!_impl) {
        engine::log("Request::execute - no platform to send the request through");
        return;
    }
    _impl->execute(this);
}

}  // namespace facebook
}  // namespace quorl
