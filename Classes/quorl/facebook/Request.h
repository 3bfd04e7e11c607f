#pragma once
// A graph request: a path, parameters and a method, sent through the
// platform; its JSON answer comes back to the callback as a graph object.
#include "Classes/quorl/facebook/GraphObject.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"
#include "engine/scene/RefVector.h"

#include <functional>
#include <memory>
#include <string>

namespace quorl {
namespace facebook {

class Request;

// The platform half: sends the request and, on completion, runs the
// request's callback (as it was when execute was called).
class RequestImpl {
public:
    virtual ~RequestImpl() = default;
    virtual void execute(Request* request) = 0;
};

class Request : public engine::Ref {
public:
    // Codes handed to the platform as int.
    enum Method {
        GET = 0,
        POST = 1,
        DELETE = 2,
    };
    using Callback = std::function<void(int error, GraphObject* result)>;
    using GraphUserCallback = std::function<void(int error, GraphUser* user)>;
    using GraphUserListCallback = std::function<void(int error, const engine::RefVector<GraphUser>& users)>;
    using GraphScoreListCallback = std::function<void(int error, const engine::RefVector<GraphScore>& scores)>;
    using GraphRequestListCallback =
        std::function<void(int error, const engine::RefVector<GraphRequest>& requests)>;
    using SuccessCallback = std::function<void(int error, bool success)>;

    ~Request() override;

    // New autoreleased requests; the caller still has to execute them.
    static Request* create(const std::string& graphPath);
    static Request* create(const std::string& graphPath, const engine::ValueMap& params, Method method,
                           const Callback& callback);

    // Ready-made requests (see the table in the toolkit's notes: paths,
    // parameters and typed answers). An error gives the typed callback an
    // empty list, no user or false; an empty callback gives the request none.
    static Request* requestForMe(const GraphUserCallback& callback);
    static Request* requestForFriends(const GraphUserListCallback& callback);
    static Request* requestForScores(const GraphScoreListCallback& callback);
    static Request* requestForMyScore(const GraphScoreListCallback& callback);
    static Request* requestForPostScore(long score, const SuccessCallback& callback);
    static Request* requestForAppRequests(const GraphRequestListCallback& callback);
    static Request* requestForDelete(const std::string& graphPath, const SuccessCallback& callback);

    void setGraphPath(const std::string& graphPath) { _graphPath = graphPath; }
    void setMethod(Method method) { _method = method; }
    // Replaces the whole parameter map.
    void setParams(const engine::ValueMap& params) { _params = params; }
    void setCallback(const Callback& callback) { _callback = callback; }
    const std::string& getGraphPath() const { return _graphPath; }
    const engine::ValueMap& getParams() const { return _params; }
    Method getMethod() const { return _method; }
    const Callback& getCallback() const { return _callback; }

    // Sends the request. The pending list keeps it alive until its callback
    // has run, so the caller keeps no reference.
    void execute();

    // The requests executed and not yet completed.
    static const engine::RefVector<Request>& getPendingRequests() { return _requests; }

private:
    Request();

    Method _method = GET;
    std::string _graphPath;
    engine::ValueMap _params;
    Callback _callback;
    std::unique_ptr<RequestImpl> _impl;

    static engine::RefVector<Request> _requests;
};

}  // namespace facebook
}  // namespace quorl
