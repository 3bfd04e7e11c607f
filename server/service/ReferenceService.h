#pragma once
// The reference profile and score service on HTTP, for tests, the service
// program and the fleet: the service's own handling (ServiceCore, which names
// the routes) behind cpp-httplib's request parsing, on a loopback port.
#include "server/service/ServiceCore.h"

#include <chrono>
#include <memory>
#include <string>

namespace zk::server {

class ServiceStore;
class ServiceMetrics;

class ReferenceService {
public:
    static constexpr const char* kSessionCookie = ServiceCore::kSessionCookie;

    ReferenceService();
    ~ReferenceService();  // stops
    ReferenceService(const ReferenceService&) = delete;
    ReferenceService& operator=(const ReferenceService&) = delete;

    // Opens the store a location names (an SQLite file, created when missing,
    // or a postgresql:// URL) and starts answering. Returns the base URL,
    // "http://<host>:<port>/", or "" with the reason in lastError().
    std::string start(const std::string& storeLocation, const ServiceOptions& options = {});
    // The same with a store already open; the service owns it from here on.
    std::string start(std::unique_ptr<ServiceStore> store, const ServiceOptions& options = {});
    // Stops answering and closes the database; waits for exchanges in progress.
    void stop();
    // A clean stop for a rolling restart: at once the health route answers
    // 503 (so a balancer takes this process out of rotation) and every reply
    // closes its connection; after grace the listener closes, so new
    // connections are refused; the exchanges in flight finish; then stop().
    void drain(std::chrono::milliseconds grace);
    bool isDraining() const;

    bool isRunning() const;
    int port() const;
    const std::string& baseUrl() const;
    const std::string& lastError() const;
    // The store being served from (nullptr while stopped).
    ServiceStore* store() const;
    // Requests answered so far, by route and status, with their latencies.
    const ServiceMetrics& metrics() const;

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace zk::server
