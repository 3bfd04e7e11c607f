// The service's connection handling as operators meet it: slow clients,
// the request deadline, the health route, the metrics page and the drain.
#include "ServiceTestSupport.h"

#include "server/service/ServiceMetrics.h"
#include "server/service/ServiceStore.h"
#include "server/service/PostgresServiceStore.h"
#include "server/testing/LocalPostgres.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace zk::server::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A raw TCP connection to the service, for clients no HTTP library would be.
class RawConnection {
public:
    explicit RawConnection(int port) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        _connected = ::connect(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawConnection() {
        if (_fd >= 0) ::close(_fd);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return _connected; }
    bool send(const std::string& text) { return ::send(_fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size()); }
    // Everything received until the peer closes or nothing comes for quiet.
    std::string receive(std::chrono::milliseconds quiet) {
        std::string out;
        char buffer[4096];
        for (;;) {
            pollfd p{_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0) break;
            ssize_t n = ::recv(_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                _closedByPeer = true;
                break;
            }
            out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }
    // True once the service has closed its end (seen within wait).
    bool closedWithin(std::chrono::milliseconds wait) {
        const auto end = Clock::now() + wait;
        while (Clock::now() < end && !_closedByPeer) receive(50ms);
        return _closedByPeer;
    }

private:
    int _fd = -1;
    bool _connected = false;
    bool _closedByPeer = false;
};

std::string getRequest(const std::string& path, bool close = true) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + (close ? "Connection: close\r\n" : "") + "\r\n";
}

int statusOf(const std::string& reply) {
    if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return 0;
    return std::stoi(reply.substr(9, 3));
}

TEST_P(ServiceTest, FiftySlowClientsLeaveRoomForANormalRequest) {
    // Each slow client sends one header line at a time and never finishes.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 50; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(slow.back()->connected());
        ASSERT_TRUE(slow.back()->send("GET /health HTTP/1.1\r\n"));
    }
    std::atomic<bool> done{false};
    std::thread dribble([&] {
        for (int line = 0; !done; ++line) {
            for (auto& c : slow) c->send("X-Slow-" + std::to_string(line) + ": 1\r\n");
            std::this_thread::sleep_for(100ms);
        }
    });
    std::this_thread::sleep_for(300ms);  // every slow client is being served by now

    Player p(port);
    const auto start = Clock::now();
    p.signUp();
    Reply r = p.page(0, 8);
    const auto elapsed = Clock::now() - start;
    done = true;
    dribble.join();
    EXPECT_EQ(r.status, 200) << r.body;
    // Three exchanges that take a few milliseconds when nothing is in the way;
    // starved, they would wait for a slow client's deadline (seconds).
    EXPECT_LT(elapsed, 2s) << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms";
}

TEST_P(ServiceTest, ARequestThatDoesNotArriveWithinTheDeadlineIsCutOff) {
    service.stop();
    ServiceOptions options;
    options.requestTimeout = 600ms;
    startService(options);
    RawConnection c(port);
    ASSERT_TRUE(c.connected());
    ASSERT_TRUE(c.send("GET /health HTTP/1.1\r\n"));
    // A header line every 100 ms keeps every single read well inside its
    // timeout; only the whole request's deadline ends it.
    const auto start = Clock::now();
    bool closed = false;
    for (int i = 0; i < 40 && !closed; ++i) {
        c.send("X-Slow-" + std::to_string(i) + ": 1\r\n");
        closed = c.closedWithin(100ms);
    }
    EXPECT_TRUE(closed) << "the connection was still open after 4 s";
    EXPECT_LT(Clock::now() - start, 3s);

    // A prompt client on a fresh connection is served as ever.
    RawConnection prompt(port);
    ASSERT_TRUE(prompt.send(getRequest("/health")));
    EXPECT_EQ(statusOf(prompt.receive(2000ms)), 200);
}

TEST_P(ServiceTest, HealthAnswers503OnceTheStoreIsLost) {
    Player p(port);
    Reply ok = p.get("/health");
    EXPECT_EQ(ok.status, 200) << ok.body;
    EXPECT_EQ(ok.text("status"), "success");

    service.store()->close();
    Reply lost = p.get("/health");
    EXPECT_EQ(lost.status, 503) << lost.body;
    EXPECT_EQ(lost.text("status"), "error");
    EXPECT_EQ(lost.text("message"), "the store does not answer");
    // The game's routes fail as store failures, not as crashes.
    EXPECT_EQ(p.post("/apps/" + kGame + "/user", "gameId=" + kGame).status, 500);
}

// A fleet's processes lose their store when its server goes: the health
// route says so while it is gone, and is well again once it is back.
TEST(ServiceHealth, FollowsThePostgresqlServerDownAndUpAgain) {
    installPostgresStore();
    LocalPostgres postgres;
    std::string error;
    ASSERT_TRUE(postgres.start(&error)) << error;
    std::string location = postgres.freshDatabase(&error);
    ASSERT_FALSE(location.empty()) << error;
    ReferenceService service;
    ASSERT_FALSE(service.start(location).empty()) << service.lastError();
    Player p(service.port());
    p.signUp();
    ASSERT_EQ(p.score(42).status, 200);
    EXPECT_EQ(p.get("/health").status, 200);

    postgres.stop();
    Reply down = p.get("/health");
    EXPECT_EQ(down.status, 503) << down.body;
    EXPECT_EQ(down.text("message"), "the store does not answer");
    EXPECT_EQ(down.body.find(postgres.password()), std::string::npos);

    ASSERT_TRUE(postgres.restart(&error)) << error;
    int status = 0;
    for (int i = 0; i < 100 && status != 200; ++i) {
        status = p.get("/health").status;
        if (status != 200) std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(status, 200) << "the health route did not recover once the store was back";
    // The session and the score stayed where they were.
    Reply page = p.page(0, 8);
    EXPECT_EQ(page.status, 200) << page.body;
    EXPECT_EQ(rankOf(page), 1);
}

TEST_P(ServiceTest, MetricsCountEveryRouteByStatusWithItsLatency) {
    Player p(port);
    p.signUp();  // one new profile, one login
    p.score(10);
    p.score(20);
    p.page(0, 8);
    p.get("/apps/score/" + kGame + "?offset=-1");  // 400
    p.get("/no/such/path");                         // 404
    // An exchange is counted once its reply is written, a moment after the
    // client has it: wait for all seven.
    auto counted = [&] {
        std::uint64_t n = 0;
        for (int route = 0; route < ServiceMetrics::kRouteCount; ++route)
            n += service.metrics().count(static_cast<ServiceMetrics::Route>(route));
        return n;
    };
    for (int i = 0; i < 200 && counted() < 7; ++i) std::this_thread::sleep_for(10ms);
    Reply m = p.get("/metrics");
    ASSERT_EQ(m.status, 200);
    const std::string& text = m.body;
    for (const char* line : {
             "zarketa_requests_total{route=\"/apps/{gameId}/user\",method=\"POST\",status=\"200\"} 1\n",
             "zarketa_requests_total{route=\"/apps/user/login\",method=\"POST\",status=\"200\"} 1\n",
             "zarketa_requests_total{route=\"/apps/score/{gameId}\",method=\"POST\",status=\"200\"} 2\n",
             "zarketa_requests_total{route=\"/apps/score/{gameId}\",method=\"GET\",status=\"200\"} 1\n",
             "zarketa_requests_total{route=\"/apps/score/{gameId}\",method=\"GET\",status=\"400\"} 1\n",
             "zarketa_requests_total{route=\"other\",method=\"any\",status=\"404\"} 1\n",
             "zarketa_request_duration_seconds_count{route=\"/apps/score/{gameId}\",method=\"POST\"} 2\n",
             "zarketa_request_duration_seconds_bucket{route=\"/apps/score/{gameId}\",method=\"POST\",le=\"+Inf\"} 2\n",
             "# TYPE zarketa_request_duration_seconds histogram\n",
             "zarketa_store_up 1\n",
             "zarketa_draining 0\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
    EXPECT_EQ(service.metrics().count(ServiceMetrics::kScoreUpload, 200), 2u);
    // Bucket counts never fall as the bound rises.
    long last = -1;
    std::string prefix = "zarketa_request_duration_seconds_bucket{route=\"/apps/score/{gameId}\",method=\"GET\"";
    for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        long n = std::stol(text.substr(text.find("} ", at) + 2));
        EXPECT_GE(n, last);
        last = n;
    }
    EXPECT_EQ(last, 2);
}

TEST(ServiceMetricsRoutes, PathsAreCountedUnderTheirPattern) {
    struct Case {
        const char* method;
        const char* path;
        ServiceMetrics::Route route;
    };
    for (const Case& c : {
             Case{"POST", "/apps/5a1b2c3d4e5f60718293a4b5/user", ServiceMetrics::kNewProfile},
             Case{"POST", "/apps/user/login", ServiceMetrics::kLogin},
             Case{"POST", "/apps/user", ServiceMetrics::kProfile},
             Case{"POST", "/apps/score/abc", ServiceMetrics::kScoreUpload},
             Case{"GET", "/apps/score/abc", ServiceMetrics::kLeaderboard},
             Case{"GET", "/health", ServiceMetrics::kHealth},
             Case{"GET", "/metrics", ServiceMetrics::kMetrics},
             Case{"GET", "/apps/user/login", ServiceMetrics::kOther},
             Case{"POST", "/apps//user", ServiceMetrics::kOther},
             Case{"POST", "/apps/a/b/user", ServiceMetrics::kOther},
             Case{"GET", "/apps/score/", ServiceMetrics::kOther},
             Case{"GET", "/apps/score/a/b", ServiceMetrics::kOther},
             Case{"DELETE", "/health", ServiceMetrics::kOther},
         })
        EXPECT_EQ(ServiceMetrics::routeOf(c.method, c.path), c.route) << c.method << " " << c.path;
}

TEST_P(ServiceTest, ADrainFinishesTheExchangeInFlightAndThenRefusesConnections) {
    // A kept-alive connection that has been served once.
    RawConnection kept(port);
    ASSERT_TRUE(kept.send(getRequest("/health", false)));
    std::string first = kept.receive(500ms);
    ASSERT_EQ(statusOf(first), 200) << first;
    EXPECT_EQ(first.find("Connection: close"), std::string::npos);

    // A request half sent when the drain begins.
    RawConnection inFlight(port);
    ASSERT_TRUE(inFlight.send("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    std::this_thread::sleep_for(100ms);

    // The grace is long enough that a busy machine still answers within it.
    auto drained = std::async(std::launch::async, [&] { service.drain(2000ms); });
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(service.isDraining());

    // During the grace the health route tells the balancer to move on, and a
    // kept-alive connection gets its answer and the word to close.
    ASSERT_TRUE(kept.send(getRequest("/health", false)));
    std::string during = kept.receive(1500ms);
    EXPECT_EQ(statusOf(during), 503) << during;
    EXPECT_NE(during.find("Connection: close"), std::string::npos) << during;
    EXPECT_TRUE(kept.closedWithin(1500ms));

    // The half-sent request completes after the drain began and is answered.
    ASSERT_TRUE(inFlight.send("\r\n"));
    std::string finished = inFlight.receive(2000ms);
    EXPECT_EQ(statusOf(finished), 503) << finished;

    drained.get();
    EXPECT_FALSE(service.isRunning());
    RawConnection late(port);
    EXPECT_FALSE(late.connected()) << "the listener is closed after the drain";
}

}  // namespace
}  // namespace zk::server::testing
