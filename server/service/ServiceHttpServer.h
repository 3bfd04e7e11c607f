#pragma once
// The service's HTTP server: cpp-httplib's request handling with our own
// connection loop and worker pool, so that
//  - a request must arrive whole within a deadline (a client that sends one
//    header line a second is cut off, not served forever),
//  - every read and write has a timeout,
//  - the pool is large, and idle kept-alive connections give their worker
//    up at once when connections are waiting for one,
//  - the listen backlog is raised past the library's fixed 5,
//  - a drain finishes the exchanges in flight, tells each client to close,
//    and refuses new connections once the listener closes.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>

namespace zk::server {

struct HttpLimits {
    // Workers, i.e. connections served at once (each kept-alive connection
    // holds one while it lives).
    std::size_t workers = 256;
    // From a request's first byte to its last.
    std::chrono::milliseconds requestTimeout{10000};
    // Each read or write waits this long at most.
    std::chrono::milliseconds ioTimeout{5000};
    // How long a kept-alive connection may sit idle between requests.
    std::chrono::milliseconds idleTimeout{2000};
    // Requests on one connection before it is closed.
    std::size_t keepAliveRequests = 1000;
    // Connections the kernel queues before they are accepted.
    int backlog = 4096;
};

class ServiceHttpServer : public httplib::Server {
public:
    explicit ServiceHttpServer(const HttpLimits& limits);
    ~ServiceHttpServer() override;

    // The kernel's accept queue: call after binding, before listening.
    bool applyBacklog();

    // From now on every reply carries "Connection: close" and ends its
    // connection; the listener stays open until stop().
    void beginDrain() { _draining = true; }
    bool draining() const { return _draining; }

    // Connections being served, and those waiting for a worker.
    std::size_t openConnections() const { return _open.load(); }
    std::size_t waitingConnections() const;
    std::size_t workers() const { return _limits.workers; }

    // When the exchange on this thread began (its first byte), for timing it.
    static std::chrono::steady_clock::time_point exchangeStart();

    class Pool;

private:
    bool process_and_close_socket(socket_t sock) override;
    // Waits for the next request's first byte: false when the connection
    // should close instead (idle too long, peer gone, stopping).
    bool awaitRequest(socket_t sock);

    HttpLimits _limits;
    std::atomic<bool> _draining{false};
    std::atomic<std::size_t> _open{0};
    // The running pool (the library owns it while it listens).
    mutable std::mutex _poolMutex;
    Pool* _pool = nullptr;
};

}  // namespace zk::server
