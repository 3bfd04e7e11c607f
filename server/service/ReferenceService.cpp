/*
 * Runs a ServiceCore behind a cpp-httplib server on a thread of its own. start() opens the core on
 * a store, binds the port, launches the accept loop and waits until it runs. Each request is
 * copied into the core's own request type and dispatched, the reply is copied back, and the
 * server's logger records the exchange afterwards. stop() ends the server before it closes the
 * core; both start() overloads begin with it, and drain() ends with it. These calls change the
 * shared Impl without a lock, so one controlling thread should make them, one at a time.
 */
#include "server/service/ReferenceService.h"

#include "server/service/ServiceHttpServer.h"
#include "server/service/ServiceMetrics.h"
#include "server/service/ServiceStore.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

namespace zk::server {

// Held through a pointer, so its address stays fixed for the closures and the thread that capture
// it.
struct ReferenceService::Impl {
    ServiceCore core;
    std::unique_ptr<ServiceHttpServer> http;
    std::thread thread;
    std::atomic<bool> running{false};
    // Set by the listening thread when its accept loop returns, so start() can tell a loop that
    // failed at once from one not yet running.
    std::atomic<bool> listenEnded{false};
    int port = 0;
    std::string baseUrl;
    std::string error;

    // Every request the library parsed goes to the service's own routing.
    void answer(const httplib::Request& q, httplib::Response& r) {
        ServiceRequest request;
        request.method = q.method;
        request.path = q.path;
        // Pairs are appended, not keyed by name, so a field sent twice stays visible twice and the
        // core can refuse it.
        for (const auto& [key, value] : q.params) request.params.emplace_back(key, value);
        for (const auto& [name, value] : q.headers) request.headers.emplace_back(name, value);
        request.body = q.body;
        ServiceResponse response;
        core.dispatch(request, response);
        r.status = response.status;
        for (const auto& [name, value] : response.headers) r.set_header(name, value);
        r.set_content(response.body, response.contentType);
    }

    void routes() {
        ServiceHttpServer& s = *http;
        s.Get(".*", [this](const httplib::Request& q, httplib::Response& r) { answer(q, r); });
        s.Post(".*", [this](const httplib::Request& q, httplib::Response& r) { answer(q, r); });

        // What the library refuses itself (a bad request, a body too large, another method).
        s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            // A body is already there when dispatch() wrote its own error reply; replacing it
            // would lose the specific message.
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            ServiceResponse reply;
            ServiceCore::sendError(reply, res.status, res.status == 404   ? "no such path"
                                                      : res.status == 413 ? "the request body is too large"
                                                                          : "the request was refused");
            res.set_content(reply.body, reply.contentType);
            return httplib::Server::HandlerResponse::Handled;
        }));
        // Handler exceptions are caught inside dispatch(); this one covers what is thrown around
        // it, such as while the request is copied. The text goes to the log, the client sees only
        // a fixed message.
        s.set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown";
            try {
                if (ep) std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            if (core.options().log) core.options().log("internal error: " + what);
            ServiceResponse reply;
            ServiceCore::sendError(reply, 500, "internal error");
            res.status = reply.status;
            res.set_content(reply.body, reply.contentType);
        });
        // Called once the reply is written: count it, time it, log it.
        s.set_logger([this](const httplib::Request& q, const httplib::Response& r) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - ServiceHttpServer::exchangeStart())
                    .count();
            core.record(q.method, q.path, r.status, seconds);
        });
        // Address reuse for a quick restart, but never a second listener on
        // a port in use (the library's default would share it silently).
        s.set_socket_options([](int sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        // answer() calls dispatch(), which does not check the body's size, so the limit has to be
        // set on the server.
        s.set_payload_max_length(ServiceCore::kMaxBody);
        // Replies go out at once rather than waiting for the client's ACK.
        s.set_tcp_nodelay(true);
    }
};

ReferenceService::ReferenceService() : _impl(std::make_unique<Impl>()) {}

ReferenceService::~ReferenceService() { stop(); }

std::string ReferenceService::start(const std::string& storeLocation, const ServiceOptions& options) {
    stop();
    std::string why;
    // The old store was closed by stop() just above, so the same location can be opened again
    // here.
    std::unique_ptr<ServiceStore> store = openServiceStore(storeLocation, &why);
    if (!store) {
        _impl->error = why;
        return {};
    }
    return start(std::move(store), options);
}

std::string ReferenceService::start(std::unique_ptr<ServiceStore> store, const ServiceOptions& options) {
    stop();
    Impl& m = *_impl;
    m.error.clear();
    if (!m.core.open(std::move(store), options)) {
        m.error = m.core.lastError();
        return {};
    }
    HttpLimits limits;
    limits.workers = options.workers;
    limits.requestTimeout = options.requestTimeout;
    limits.ioTimeout = options.ioTimeout;
    limits.idleTimeout = options.idleTimeout;
    m.http = std::make_unique<ServiceHttpServer>(limits);
    ServiceHttpServer* http = m.http.get();
    // The closures hold a plain pointer to the server, so they are valid only while m.http lives;
    // stop() replaces them with an empty state.
    m.core.setServingState({[http] { return http->draining(); }, [http] { return http->openConnections(); },
                            [http] { return http->waitingConnections(); }, http->workers()});
    m.routes();
    int port = 0;
    // Port 0 lets the system choose. A port outside 1 to 65535, say 70000, is never bound: port
    // stays 0 and the failure branch below reports it.
    if (options.port == 0) {
        port = m.http->bind_to_any_port(options.host);
    } else if (options.port > 0 && options.port < 65536 && m.http->bind_to_port(options.host, options.port)) {
        port = options.port;
    }
    if (port > 0 && !m.http->applyBacklog()) port = 0;
    if (port <= 0) {
        m.error = "cannot listen on " + options.host + " port " + std::to_string(options.port);
        m.http.reset();
        m.core.close();
        return {};
    }
    m.port = port;
    // Must be cleared before the thread starts; a value left from an earlier run would look like a
    // loop that has already ended.
    m.listenEnded = false;
    m.thread = std::thread([&m] {
        m.http->listen_after_bind();
        m.listenEnded = true;
    });
    // stop() only takes effect once the accept loop runs.
    while (!m.http->is_running() && !m.listenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m.listenEnded) {
        m.thread.join();
        m.error = "the service stopped as soon as it started on port " + std::to_string(port);
        m.http.reset();
        m.core.close();
        return {};
    }
    m.running = true;
    std::string host = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    m.baseUrl = "http://" + host + ":" + std::to_string(port) + "/";
    return m.baseUrl;
}

void ReferenceService::stop() {
    Impl& m = *_impl;
    // The order matters: stopping the server ends the accept loop, only then can the join return,
    // and only after the join may the server be destroyed. On a service that is not running each
    // step does nothing harmful, so repeated calls are fine.
    if (m.http) m.http->stop();
    if (m.thread.joinable()) m.thread.join();
    m.http.reset();
    m.core.setServingState({});
    // Closed last, because requests still being answered use the store until the server is gone.
    m.core.close();
    m.running = false;
    m.port = 0;
    m.baseUrl.clear();
}

void ReferenceService::drain(std::chrono::milliseconds grace) {
    Impl& m = *_impl;
    if (!m.http) return;
    m.http->beginDrain();
    if (m.core.options().log) m.core.options().log("draining: refusing new connections in " + std::to_string(grace.count()) + " ms");
    // Blocks the caller for the whole grace period, even when no connection is open; requests are
    // still answered meanwhile.
    std::this_thread::sleep_for(grace);
    stop();
}

bool ReferenceService::isDraining() const { return _impl->http && _impl->http->draining(); }

const ServiceMetrics& ReferenceService::metrics() const { return _impl->core.metrics(); }

bool ReferenceService::isRunning() const { return _impl->running; }
int ReferenceService::port() const { return _impl->port; }
const std::string& ReferenceService::baseUrl() const { return _impl->baseUrl; }
const std::string& ReferenceService::lastError() const { return _impl->error; }
// The core keeps ownership; the pointer is invalid after stop() or another start().
ServiceStore* ReferenceService::store() const { return _impl->core.store(); }

}  // namespace zk::server
