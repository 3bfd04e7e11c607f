#pragma once
// The online road under test: a headless engine, the in-process app side of
// the bridge, a simulated social network behind the toolkit's platform half,
// the desktop social agent, the engine's HTTP client with its cookie file in
// the test's data folder, and loopback servers to talk to (the reference
// profile-and-score service, or a scripted server that records what arrives).
#include "Classes/FBManager.h"
#include "Classes/KovaniProfileManager.h"
#include "Classes/UserProfile.h"
#include "Classes/quorl/facebook/Platform.h"
#include "Classes/quorl/facebook/ServicePlatform.h"
#include "Classes/quorl/facebook/Session.h"
#include "engine/app/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/plugin/PluginManager.h"
#include "engine/storage/UserDefault.h"
#include "server/service/ReferenceService.h"
#include "services/agent/SimulatedSocialAgent.h"
#include "services/social/SimulatedSocialNetwork.h"
#include "tests/game/GameTestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace online {

// The game id the tests run with (24 hex digits, as the service wants).
inline const std::string kGameId = "5a1b2c3d4e5f60718293a4b5";

// One request as it arrived at a scripted server.
struct Arrival {
    std::string method;
    std::string path;
    std::string query;  // "offset=0&limit=8" (no "?")
    std::string body;
    std::multimap<std::string, std::string> params;  // form fields, decoded
    std::string userAgent;                            // the "user-agent" header ("" when absent)
    bool hasUserAgent = false;
    std::string cookie;  // the "Cookie" header
};

// A reply a scripted server gives: a status, a body, extra headers.
struct Reply {
    int status = 200;
    std::string body = "{\"status\":\"success\"}";
    std::vector<std::pair<std::string, std::string>> headers;
};

// A cpp-httplib server on a free loopback port that records every request and
// answers with the reply its script picks (default: {"status":"success"}).
class ScriptedServer {
public:
    using Script = std::function<Reply(const Arrival&)>;

    ScriptedServer() {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            Arrival a;
            a.method = req.method;
            a.path = req.path;
            a.body = req.body;
            const auto q = req.target.find('?');
            a.query = q == std::string::npos ? "" : req.target.substr(q + 1);
            for (const auto& p : req.params) a.params.emplace(p.first, p.second);
            a.hasUserAgent = req.has_header("user-agent");
            a.userAgent = req.get_header_value("user-agent");
            a.cookie = req.get_header_value("Cookie");
            Reply reply;
            {
                std::lock_guard<std::mutex> lock(_mutex);
                _arrivals.push_back(a);
                if (_script) reply = _script(a);
            }
            res.status = reply.status;
            for (const auto& h : reply.headers) res.set_header(h.first, h.second);
            res.set_content(reply.body, "application/json");
        };
        // One request per connection, so stopping never waits for an idle one.
        _server.set_keep_alive_max_count(1);
        _server.Get(".*", handler);
        _server.Post(".*", handler);
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ScriptedServer() {
        _server.stop();
        if (_thread.joinable()) _thread.join();
    }

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(_port) + "/"; }
    void setScript(Script script) {
        std::lock_guard<std::mutex> lock(_mutex);
        _script = std::move(script);
    }
    std::vector<Arrival> arrivals() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _arrivals;
    }
    // Arrivals whose path ends in the suffix ("/user", "/login").
    std::vector<Arrival> arrivalsAt(const std::string& path) const {
        std::vector<Arrival> out;
        for (const Arrival& a : arrivals()) {
            if (a.path == path) out.push_back(a);
        }
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(_mutex);
        _arrivals.clear();
    }

private:
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    mutable std::mutex _mutex;
    std::vector<Arrival> _arrivals;
    Script _script;
};

// A bare TCP listener that reads a request and then closes the connection
// without a word, or holds it open until the listener goes.
class RudeServer {
public:
    enum class Mode { Close, Hang };

    explicit RudeServer(Mode mode) : _mode(mode) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
        ::listen(_fd, 8);
        _thread = std::thread([this] { run(); });
    }
    ~RudeServer() {
        _stop = true;
        ::shutdown(_fd, SHUT_RDWR);
        ::close(_fd);
        if (_thread.joinable()) _thread.join();
        for (int c : _held) ::close(c);
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(_port) + "/"; }

private:
    void run() {
        while (!_stop) {
            int c = ::accept(_fd, nullptr, nullptr);
            if (c < 0) return;
            char buffer[4096];
            (void)::recv(c, buffer, sizeof buffer, 0);
            if (_mode == Mode::Close) {
                ::close(c);
            } else {
                _held.push_back(c);
            }
        }
    }
    Mode _mode;
    int _fd = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::thread _thread;
    std::vector<int> _held;
};

// A base URL where nothing listens: a port that was free a moment ago.
inline std::string deadBaseUrl() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";
}

// Counts the custom events of one name while it lives.
class EventCounter {
public:
    explicit EventCounter(const std::string& name) {
        _listener = engine::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
            name, [this](engine::EventCustom* event) {
                ++count;
                if (onEvent) onEvent(event);
            });
    }
    ~EventCounter() {
        if (engine::Director::hasInstance())
            engine::Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
    }
    int count = 0;
    std::function<void(engine::EventCustom*)> onEvent;

private:
    engine::EventListenerCustom* _listener = nullptr;
};

class OnlineTest : public BridgedEngineTest {
protected:
    void SetUp() override {
        BridgedEngineTest::SetUp();

        services::SimulatedSocialSettings social;
        social.delay = 0.1f;
        auto net = std::make_unique<services::SimulatedSocialNetwork>(social);
        network = net.get();
        services::SocialNetwork::setInstance(std::move(net));
        quorl::facebook::Platform::setInstance(std::make_unique<quorl::facebook::ServicePlatform>());
        services::SimulatedSocialAgent::registerPlugin();

        engine::HttpClient::getInstance()->enableCookies(cookieFile());
        KovaniProfileManager::setKovaniInitialized(false);
        KovaniProfileManager::setGameID(kGameId);
    }

    void TearDown() override {
        KovaniProfileManager::destroyInstance();
        FBManager::destroyInstance();
        UserProfile::destroyInstance();
        engine::plugin::PluginManager::destroyInstance();
        quorl::facebook::Platform::setInstance(nullptr);
        services::SocialNetwork::destroyInstance();
        // The engine (and its HTTP client) first, so that the service does
        // not wait out the client's idle connections when it stops.
        BridgedEngineTest::TearDown();
        reference.reset();
    }

    std::string cookieFile() const { return driver->writablePath() + "kovani.txt"; }

    // Starts the reference service (its database in a folder of its own) and
    // points the client at it.
    void startReferenceService(bool mergeOnSocialId = false) {
        reference = std::make_unique<zk::server::ReferenceService>();
        zk::server::ServiceOptions options;
        options.mergeOnSocialId = mergeOnSocialId;
        options.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(serviceLogMutex);
            serviceLog.push_back(line);
        };
        const std::string url = reference->start(serviceDir.file("service.db"), options);
        ASSERT_FALSE(url.empty()) << reference->lastError();
        KovaniProfileManager::setBaseUrl(url);
    }
    // How many exchanges the reference service logged whose line holds the text.
    int serviceCount(const std::string& text) {
        std::lock_guard<std::mutex> lock(serviceLogMutex);
        int n = 0;
        for (const auto& line : serviceLog) n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    // Runs frames until the condition holds or ten wall-clock seconds pass
    // (the HTTP exchanges run on a real thread); false when it never held.
    bool waitFor(const std::function<bool()>& condition, double seconds = 10.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            driver->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Runs frames until no HTTP exchange is pending and no social outcome is
    // on its way, and nothing new starts in the frames after.
    bool settle(double seconds = 10.0) {
        auto quiet = [this] {
            return engine::HttpClient::getInstance()->getPendingCount() == 0 && network->getPendingCount() == 0;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!waitFor(quiet, seconds)) return false;
            driver->step(3);
            if (quiet()) return true;
        }
        return false;
    }

    // How many calls of that kind the social network has had.
    int callsOfKind(const std::string& kind) const {
        int n = 0;
        for (const auto& call : network->getCalls()) n += call.kind == kind ? 1 : 0;
        return n;
    }

    // Starts the active social session as launch does.
    quorl::facebook::Session* startSession() {
        quorl::facebook::Session::start();
        return quorl::facebook::Session::getActiveSession();
    }

    services::SimulatedSocialNetwork* network = nullptr;
    engine::TempDir serviceDir{"zk-online"};
    std::unique_ptr<zk::server::ReferenceService> reference;
    std::mutex serviceLogMutex;
    std::vector<std::string> serviceLog;
};

}  // namespace online
