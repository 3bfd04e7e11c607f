#pragma once
// The game's way to the reference service in its own process: a transport
// for the engine's HTTP client that hands each request to the service's own
// request handling (ServiceCore) and its reply back, with no socket, no
// thread and no HTTP library. The same routes, handlers, store, replies,
// status codes and cookies as over HTTP.
#include "engine/network/HttpTransport.h"

#include <string>

namespace zk::server {
class ServiceCore;
}

namespace desktop {

// The base URL the host gives the in-process service. No socket is ever
// opened for it (port 0 cannot be connected to), and its cookies are kept
// for 127.0.0.1 as when the service listened on a loopback port, so cookie
// files of either kind keep meaning the same.
inline constexpr const char* kInProcessServiceUrl = "http://127.0.0.1:0/";

class InProcessServiceTransport : public engine::HttpTransport {
public:
    // Requests to baseUrl... go to service (which must outlive this).
    InProcessServiceTransport(zk::server::ServiceCore& service, std::string baseUrl);
    Reply exchange(const Request& request) override;

private:
    zk::server::ServiceCore& _service;
    std::string _baseUrl;
};

// A service that is down: every request fails at once as one that cannot be
// reached does (no status), for a run that plays offline.
class OfflineServiceTransport : public engine::HttpTransport {
public:
    Reply exchange(const Request& request) override;
};

}  // namespace desktop
