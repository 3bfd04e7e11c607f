// The game's exchanges with the reference service in its own process: the
// engine's HTTP client hands them to the service's handling through the
// in-process transport, against a real service on an SQLite file. Replies
// come at the next dispatch, in send order, with the client's ids, cookies
// in the same cookie file the network way uses.
#include "desktop/InProcessService.h"

#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/testing/TempDir.h"
#include "server/service/ReferenceService.h"
#include "server/service/ServiceCore.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::HttpClient;
using engine::HttpRequest;

// Twenty-four hexadecimal digits; the error cases below use "nothex" for an id that is refused
// with 400.
const std::string kGame = "0123456789abcdef01234567";

// What one request came to. The callback fills it in, so until a dispatch delivers the reply calls
// is 0 and the other fields hold their defaults.
struct Outcome {
    int calls = 0;
    bool succeeded = false;
    long code = 0;
    std::string body;
    std::string error;
    std::vector<std::string> headers;

    // A top-level member of the JSON body as text: 420 and "420" both give "420", so a test need
    // not know which form the service sends. Empty when the body is no object, the member is
    // missing, or it is neither a string nor a 64-bit integer.
    std::string member(const char* name) const {
        rapidjson::Document d;
        d.Parse(body.c_str(), body.size());
        if (!d.IsObject() || !d.HasMember(name)) return {};
        if (d[name].IsString()) return d[name].GetString();
        if (d[name].IsInt64()) return std::to_string(d[name].GetInt64());
        return {};
    }
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class InProcessServiceTest : public ::testing::Test {
protected:
    // The service is opened first, since the client's transport is built on it.
    void SetUp() override {
        ASSERT_TRUE(service.open(dir.file("service.db"))) << service.lastError();
        startClient(desktop::kInProcessServiceUrl);
    }
    // The client is a single shared instance whose observer points at this fixture and whose
    // transport points at its service, so it has to go before the members do.
    void TearDown() override { HttpClient::destroyInstance(); }

    // A client as the game's process makes it: cookies in the data folder,
    // the service's base URL answered in-process.
    HttpClient* startClient(const std::string& base) {
        // Dropping the old instance stands for the end of a process: the next client knows only
        // what the cookie file holds. The delivered list is not cleared here.
        HttpClient::destroyInstance();
        HttpClient* client = HttpClient::getInstance();
        client->enableCookies(cookieFile);
        client->setTransport(base, std::make_shared<desktop::InProcessServiceTransport>(service, base));
        client->setDispatchObserver([this](std::uint64_t id) { delivered.push_back(id); });
        return client;
    }

    // Queues a request and returns at once. The callback shares ownership of the outcome, so the
    // record lives on even if the test lets go of its copy first.
    std::shared_ptr<Outcome> send(HttpRequest::Type type, const std::string& url, const std::string& body = {}) {
        auto outcome = std::make_shared<Outcome>();
        auto* request = HttpRequest::create();
        request->setUrl(url);
        request->setRequestType(type);
        request->setRequestData(body);
        request->setHeaders({"User-Agent: Zarketa test"});
        request->setResponseCallback([outcome](HttpClient*, engine::HttpResponse* response) {
            ++outcome->calls;
            outcome->succeeded = response->isSucceed();
            outcome->code = response->getResponseCode();
            outcome->body = response->getResponseDataString();
            outcome->error = response->getErrorBuffer();
            outcome->headers = response->getResponseHeaders();
        });
        HttpClient::getInstance()->send(request);
        return outcome;
    }
    // Paths are given without a leading slash, because they are appended directly to base.
    std::shared_ptr<Outcome> post(const std::string& path, const std::string& body) {
        return send(HttpRequest::Type::POST, base + path, body);
    }
    std::shared_ptr<Outcome> get(const std::string& path) { return send(HttpRequest::Type::GET, base + path); }
    // Sends, then dispatches once: an in-process reply is in by then.
    std::shared_ptr<Outcome> exchange(std::shared_ptr<Outcome> outcome) {
        HttpClient::getInstance()->dispatchResponses();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The dispatch above delivers whatever else is pending too, not just this
        // outcome.
        EXPECT_EQ(outcome->calls, 1);
        return outcome;
    }

    // Makes a profile and returns its id. This does not log the player in: the error test below
    // still gets 401 for an upload after calling it.
    std::string newPlayer() {
        auto made = exchange(post("apps/" + kGame + "/user", "gameId=" + kGame + "&publisherId=tolvex"));
        EXPECT_TRUE(made->succeeded) << made->error << made->body;
        return made->member("userId");
    }
    // The session arrives as a cookie that the client keeps, so later requests carry no user id. A
    // failed ASSERT here leaves only this helper; the test itself goes on.
    void logIn(const std::string& id) {
        auto in = exchange(post("apps/user/login", "userId=" + id + "&gameId=" + kGame));
        ASSERT_TRUE(in->succeeded) << in->error << in->body;
    }
    std::string rankOnPage() { return exchange(get("apps/score/" + kGame + "?offset=0&limit=8"))->member("rank"); }

    // Declared first because cookieFile is initialised from it; being destroyed last, the folder
    // also outlives the service whose database lies in it.
    engine::TempDir dir{"zk-in-process"};
    zk::server::ServiceCore service;
    std::string base = desktop::kInProcessServiceUrl;
    std::string cookieFile = dir.file("kovani.txt");
    // Request ids in the order their replies were handed over, written by the dispatch observer.
    std::vector<std::uint64_t> delivered;
};

TEST_F(InProcessServiceTest, AProfileLogsInUploadsAndReadsItsRankWithRepliesAtTheNextDispatch) {
    auto made = post("apps/" + kGame + "/user", "gameId=" + kGame + "&publisherId=tolvex");
    EXPECT_EQ(made->calls, 0) << "a reply is handed over at the next dispatch, not inside send";
    HttpClient::getInstance()->dispatchResponses();
    ASSERT_EQ(made->calls, 1);
    ASSERT_TRUE(made->succeeded) << made->error;
    EXPECT_EQ(made->code, 200);
    const std::string id = made->member("userId");
    ASSERT_FALSE(id.empty()) << made->body;
    ASSERT_FALSE(made->headers.empty());
    EXPECT_EQ(made->headers.front(), "HTTP/1.1 200 OK");

    logIn(id);
    auto score = exchange(post("apps/score/" + kGame, "score=420"));
    ASSERT_TRUE(score->succeeded) << score->body;
    EXPECT_EQ(score->member("best"), "420");
    auto page = exchange(get("apps/score/" + kGame + "?offset=0&limit=8"));
    ASSERT_TRUE(page->succeeded) << page->body;
    EXPECT_EQ(page->member("rank"), "1");
    // The quotes are part of the search: the page carries the score as a JSON string.
    EXPECT_NE(page->body.find("\"420\""), std::string::npos) << page->body;
    // Four requests, four ids: profile, login, upload, page. Counting starts at 1 with each new
    // client.
    EXPECT_EQ(delivered, (std::vector<std::uint64_t>{1, 2, 3, 4}));
    // Nothing is left pending: no per-frame poll stays scheduled.
    EXPECT_EQ(HttpClient::getInstance()->getPendingCount(), 0u);
}

TEST_F(InProcessServiceTest, ErrorRepliesAreFailuresWithTheServicesStatusAndMessage) {
    const std::string id = newPlayer();
    // The rows run before any login. That is why the bad score gets 401 here: the session is
    // checked before the field. The repeated field uses a real player's id, so only the repetition
    // can earn the 400.
    struct Case {
        const char* what;
        HttpRequest::Type type;
        std::string path;
        std::string body;
        long code;
    } cases[] = {
        {"unknown player", HttpRequest::Type::POST, "apps/user/login", "userId=nobody", 404},
        {"no session", HttpRequest::Type::POST, "apps/score/" + kGame, "score=5", 401},
        {"bad game id", HttpRequest::Type::GET, "apps/score/nothex", "", 400},
        {"bad score", HttpRequest::Type::POST, "apps/score/" + kGame, "score=-3", 401},
        {"field twice", HttpRequest::Type::POST, "apps/user/login", "userId=" + id + "&userId=" + id, 400},
        {"no such path", HttpRequest::Type::GET, "apps/nothing/here", "", 404},
        {"body too large", HttpRequest::Type::POST, "apps/user/login", std::string(70000, 'a'), 413},
    };
    for (const Case& c : cases) {
        auto o = exchange(send(c.type, base + c.path, c.body));
        EXPECT_FALSE(o->succeeded) << c.what;
        EXPECT_EQ(o->code, c.code) << c.what << ": " << o->body;
        EXPECT_EQ(o->member("status"), "error") << c.what;
        EXPECT_FALSE(o->member("message").empty()) << c.what;
        // This text comes with the client's error, apart from the service's own message in the
        // body; an unknown player, for instance, gives "HTTP status 404".
        EXPECT_EQ(o->error, "HTTP status " + std::to_string(c.code)) << c.what;
    }
    logIn(id);
    // With a session a bad score is the field's fault.
    auto bad = exchange(post("apps/score/" + kGame, "score=-3"));
    EXPECT_EQ(bad->code, 400) << bad->body;
}

TEST_F(InProcessServiceTest, TheSessionCookieIsKeptInTheCookieFileAcrossARestartAndOverTheNetworkToo) {
    logIn(newPlayer());
    // The upload puts the only player of a fresh database on the board, which is why each later
    // rank is "1".
    ASSERT_EQ(exchange(post("apps/score/" + kGame, "score=77"))->code, 200);
    struct stat st {};
    ASSERT_EQ(::stat(cookieFile.c_str(), &st), 0) << "no cookie file";
    // The mask strips the file type bits; what is left must be read and write for the owner alone,
    // as the file holds a live session.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string kept = readFile(cookieFile);
    // Tab-separated fields of the Netscape cookie format: host, no subdomains, path "/", not
    // restricted to HTTPS. The entry names a host but no port, so it can also match the HTTP
    // service started below.
    EXPECT_NE(kept.find("127.0.0.1\tFALSE\t/\tFALSE\t"), std::string::npos) << kept;
    EXPECT_NE(kept.find(zk::server::ServiceCore::kSessionCookie), std::string::npos) << kept;

    // The process ends; the next one reads the file and is still logged in.
    startClient(base);
    EXPECT_EQ(rankOnPage(), "1");

    // A run against the same service over HTTP (curl) reads the same file,
    // and a cookie it is given is kept there for the in-process way again.
    service.close();
    // The same database file is served again, now over HTTP, so the stored session and score are
    // the ones made in-process.
    zk::server::ReferenceService http;
    const std::string url = http.start(dir.file("service.db"));
    ASSERT_FALSE(url.empty()) << http.lastError();
    HttpClient* overNetwork = startClient("http://in-process.invalid/");  // no transport for url
    ASSERT_FALSE(overNetwork->isInProcess(url));
    auto page = send(HttpRequest::Type::GET, url + "apps/score/" + kGame + "?offset=0&limit=8");
    // A network reply arrives at no particular dispatch, so exchange, which dispatches once, will
    // not do. The loop polls every 2 ms for up to 20 seconds; on running out, succeeded is still
    // false and the assertion after it fails.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (page->calls == 0 && std::chrono::steady_clock::now() < giveUp) {
        overNetwork->dispatchResponses();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(page->succeeded) << page->error;
    EXPECT_EQ(page->member("rank"), "1") << page->body;
    // The HTTP service lets go of the database before the in-process one opens it again.
    http.stop();
    ASSERT_TRUE(service.open(dir.file("service.db")));
    startClient(base);
    EXPECT_EQ(rankOnPage(), "1");
}

TEST_F(InProcessServiceTest, ACancelledRequestNeverCallsBackAndTheOthersKeepTheirIds) {
    const std::string id = newPlayer();  // request 1
    delivered.clear();
    auto* request = HttpRequest::create();
    // The test's own reference keeps the request alive after the client drops it, so its count can
    // still be read at the end.
    request->retain();
    request->setUrl(base + "apps/user/login");
    request->setRequestType(HttpRequest::Type::POST);
    request->setRequestData("userId=" + id);
    int cancelledCalls = 0;
    request->setResponseCallback([&](HttpClient*, engine::HttpResponse*) { ++cancelledCalls; });
    // Taken before send, so any reference the client adds for the queue must be gone again after
    // the cancel for the counts to match.
    const unsigned heldBefore = request->getReferenceCount();
    HttpClient::getInstance()->send(request);  // request 2
    auto after = get("apps/score/" + kGame);   // request 3
    HttpClient::getInstance()->cancel(request);
    HttpClient::getInstance()->dispatchResponses();
    EXPECT_EQ(cancelledCalls, 0);
    EXPECT_EQ(after->calls, 1);
    // The list was cleared after request 1, and the cancelled request 2 leaves a gap: its id is
    // not handed on to the request behind it.
    EXPECT_EQ(delivered, (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(request->getReferenceCount(), heldBefore) << "the client let go of the cancelled request";
    request->release();
}

TEST_F(InProcessServiceTest, ScriptedDispatchHandsRepliesOverInTheOrderNamed) {
    HttpClient* client = HttpClient::getInstance();
    client->setScriptedDispatch(true);
    // Sent in this order, the three requests have the ids 1, 2 and 3 that the dispatch calls below
    // name.
    auto first = get("health");
    auto second = get("apps/score/" + kGame);
    auto third = get("no/such/path");
    client->dispatchResponses();
    EXPECT_EQ(first->calls + second->calls + third->calls, 0) << "replies wait until named";
    client->dispatchLater(3);
    client->dispatchLater(1);
    EXPECT_EQ(third->calls, 0) << "dispatchLater waits for the next dispatch";
    client->dispatchResponses();
    // The order of naming decides, not the order of sending; reply 2, never named so far, is still
    // held back.
    EXPECT_EQ(delivered, (std::vector<std::uint64_t>{3, 1}));
    // Unlike dispatchLater, this runs the callback before it returns, with no dispatch in between.
    client->dispatchNow(2);
    EXPECT_EQ(second->calls, 1);
    EXPECT_EQ(delivered, (std::vector<std::uint64_t>{3, 1, 2}));
    EXPECT_EQ(first->code, 200);
    EXPECT_EQ(third->code, 404);
}

TEST_F(InProcessServiceTest, AReplyPastTheSizeLimitFailsAndAnOfflineServiceFailsLikeAnUnreachableOne) {
    HttpClient* client = HttpClient::getInstance();
    // Eight bytes is less than the health reply needs, so an otherwise good answer fails on its
    // size alone.
    client->setMaxResponseSize(8);
    auto big = exchange(get("health"));
    EXPECT_FALSE(big->succeeded);
    EXPECT_EQ(big->error, "the reply is larger than the limit of 8 bytes");
    // An oversized reply is dropped whole rather than cut to the first 8 bytes.
    EXPECT_TRUE(big->body.empty());

    // Setting a transport for the same base again replaces the working one, so the same request
    // now meets a service that is down.
    client->setTransport(base, std::make_shared<desktop::OfflineServiceTransport>());
    auto down = exchange(get("health"));
    EXPECT_FALSE(down->succeeded);
    // Code 0 means no HTTP status was received at all, unlike the error replies tested above,
    // which carry one.
    EXPECT_EQ(down->code, 0);
    EXPECT_NE(down->error.find("Couldn't connect to server"), std::string::npos) << down->error;
}

}  // namespace
