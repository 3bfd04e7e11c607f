#pragma once
// Loopback fixtures for the HTTP client: a small HTTP server that records
// what it receives, a server that never answers, one that hangs up at once,
// and a headless engine whose frames deliver the completions.
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/testing/TempDir.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zk::network::testing {

using engine::TempDir;

// A listening socket on a free loopback port (port 0, read back).
inline int listenOnLoopback(int* port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0)
        throw std::runtime_error("cannot listen on loopback");
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

// A port nothing listens on: bound once, then released.
inline int closedPort() {
    int port = 0;
    int fd = listenOnLoopback(&port);
    ::close(fd);
    return port;
}

// Accepts connections into the backlog and never answers.
class SilentServer {
public:
    SilentServer() { _fd = listenOnLoopback(&_port); }
    ~SilentServer() { ::close(_fd); }
    std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

private:
    int _fd = -1;
    int _port = 0;
};

// A plain-socket server on a free loopback port: for each connection it reads
// the request head as it arrived on the wire, hands it with the socket to
// onRequest, then closes the connection.
class RawServer {
public:
    using Handler = std::function<void(int socket, const std::string& head)>;

    explicit RawServer(Handler onRequest) : _onRequest(std::move(onRequest)) {
        _fd = listenOnLoopback(&_port);
        _thread = std::thread([this] {
            while (!_stop) {
                pollfd p{_fd, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0) continue;
                int c = ::accept(_fd, nullptr, nullptr);
                if (c < 0) continue;
                std::string head;
                char buf[1024];
                while (head.find("\r\n\r\n") == std::string::npos) {
                    pollfd q{c, POLLIN, 0};
                    if (::poll(&q, 1, 1000) <= 0) break;
                    ssize_t n = ::recv(c, buf, sizeof buf, 0);
                    if (n <= 0) break;
                    head.append(buf, static_cast<std::size_t>(n));
                }
                _onRequest(c, head);
                ::close(c);
            }
        });
    }
    ~RawServer() {
        _stop = true;
        _thread.join();
        ::close(_fd);
    }
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;
    std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

private:
    Handler _onRequest;
    int _fd = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

// Reads each request head, then hangs up without a reply.
class HangUpServer : public RawServer {
public:
    HangUpServer() : RawServer([](int, const std::string&) {}) {}
};

// An httplib server on a free loopback port. Routes are added before start().
template <class ServerT = httplib::Server>
class HttpFixture {
public:
    template <class... Args>
    explicit HttpFixture(Args&&... args) : server(std::forward<Args>(args)...) {}
    ~HttpFixture() { stop(); }
    void start(const char* scheme = "http") {
        _scheme = scheme;
        server.set_tcp_nodelay(true);
        _port = server.bind_to_any_port("127.0.0.1");
        if (_port <= 0) throw std::runtime_error("fixture cannot bind");
        _thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop() {
        server.stop();
        if (_thread.joinable()) _thread.join();
    }
    std::string url(const std::string& path) const {
        return _scheme + "://127.0.0.1:" + std::to_string(_port) + path;
    }
    int port() const { return _port; }

    ServerT server;

private:
    std::string _scheme = "http";
    int _port = 0;
    std::thread _thread;
};

// What one request's callback saw.
struct Outcome {
    int calls = 0;
    bool succeeded = false;
    long code = 0;
    std::string body;
    std::string error;
    std::string tag;
    std::vector<std::string> headers;
    std::thread::id thread;
    bool duringFrame = false;
};

// A headless engine; completions arrive only while frames run. TearDown ends
// the driver, and with it the HTTP client, before the servers of a derived
// fixture stop, so that they never wait out the client's idle connections.
class ClientTest : public ::testing::Test {
protected:
    ClientTest() : driver(std::make_unique<engine::TestDriver>(makeOptions())) {}
    void TearDown() override { driver.reset(); }

    static engine::TestDriver::Options makeOptions() {
        engine::TestDriver::Options o;
        o.useGeneratedAssets = false;
        return o;
    }

    engine::HttpClient* client() { return engine::HttpClient::getInstance(); }

    engine::HttpRequest* makeRequest(engine::HttpRequest::Type type, const std::string& url,
                                     std::shared_ptr<Outcome> outcome, const std::string& body = {},
                                     const std::vector<std::string>& headers = {}) {
        auto* request = engine::HttpRequest::create();
        request->setRequestType(type);
        request->setUrl(url);
        request->setTag(url.substr(0, url.find('?')));
        request->setHeaders(headers);
        if (type == engine::HttpRequest::Type::POST) request->setRequestData(body);
        request->setResponseCallback([this, outcome](engine::HttpClient*, engine::HttpResponse* response) {
            ++outcome->calls;
            outcome->succeeded = response->isSucceed();
            outcome->code = response->getResponseCode();
            outcome->body = response->getResponseDataString();
            outcome->error = response->getErrorBuffer();
            outcome->tag = response->getHttpRequest()->getTag();
            outcome->headers = response->getResponseHeaders();
            outcome->thread = std::this_thread::get_id();
            outcome->duringFrame = _inFrame;
        });
        return request;
    }

    std::shared_ptr<Outcome> send(engine::HttpRequest::Type type, const std::string& url, const std::string& body = {},
                                  const std::vector<std::string>& headers = {}) {
        auto outcome = std::make_shared<Outcome>();
        client()->send(makeRequest(type, url, outcome, body, headers));
        return outcome;
    }
    std::shared_ptr<Outcome> get(const std::string& url) { return send(engine::HttpRequest::Type::GET, url); }
    std::shared_ptr<Outcome> post(const std::string& url, const std::string& body,
                                  const std::vector<std::string>& headers = {}) {
        return send(engine::HttpRequest::Type::POST, url, body, headers);
    }

    void frame() {
        _inFrame = true;
        driver->step();
        _inFrame = false;
    }

    // Runs frames until the condition holds. The bound only keeps a broken
    // build from hanging the suite; it is not a speed requirement.
    bool runUntil(const std::function<bool()>& done) {
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Sends and waits for the one completion.
    std::shared_ptr<Outcome> complete(std::shared_ptr<Outcome> outcome) {
        EXPECT_TRUE(runUntil([&] { return outcome->calls > 0; })) << "no completion arrived";
        return outcome;
    }

    std::unique_ptr<engine::TestDriver> driver;
    std::thread::id mainThread = std::this_thread::get_id();

private:
    bool _inFrame = false;
};

}  // namespace zk::network::testing
