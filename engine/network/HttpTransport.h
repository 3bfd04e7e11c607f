#pragma once
// A way for the HttpClient to carry exchanges to one base URL other than the
// network: a host installs one for a service that runs in its own process,
// and the client then answers requests to that URL by calling it, with no
// socket and no thread. The reply still reaches the request's callback as
// an ended exchange at the client's next dispatch.
#include "engine/network/HttpRequest.h"

#include <string>
#include <vector>

namespace engine {

class HttpTransport {
public:
    struct Request {
        HttpRequest::Type type = HttpRequest::Type::GET;
        std::string url;
        // "Name: value" lines as the client sends them (its Cookie line included).
        std::vector<std::string> headers;
        std::string body;
    };
    struct Reply {
        long status = 0;  // 0: no reply (error says why)
        std::vector<std::string> headers;  // "Name: value" lines
        std::string body;
        std::string error;
    };

    virtual ~HttpTransport() = default;
    // Answers one request at once, on the main thread.
    virtual Reply exchange(const Request& request) = 0;
};

}  // namespace engine
