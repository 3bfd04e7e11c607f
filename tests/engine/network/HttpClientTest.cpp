/*
 * Drives the HTTP client against loopback servers and checks form encoding, the headers put on the
 * wire, the delivery of completions, faults, cancellation, shutdown and the range of the settings.
 * A test queues a request and gets back a shared Outcome, which the response callback fills in
 * while frames run; without frames nothing arrives. Server handlers run on other threads, so what
 * they record is read under a mutex. The client is a single shared instance that is created again
 * on demand after destroyInstance(), and tests with a local HttpFixture destroy it before that
 * fixture stops.
 */
#include "NetworkTestSupport.h"

#include "engine/network/FormEncoding.h"
#include "engine/testing/LogCapture.h"

#include <map>

namespace zk::network::testing {
namespace {

using engine::HttpClient;
using engine::HttpRequest;

TEST(FormEncoding, KeepsUnreservedCharactersAndEncodesEveryOtherByte) {
    struct Case {
        std::string in, out;
    };
    // Encoding works on bytes, so a character outside ASCII gives one triplet for each of its
    // UTF-8 bytes. A percent sign is encoded as well: "%20" becomes "%2520", and decoding once
    // restores the input. The last row passes its length of 4 because its leading zero byte would
    // otherwise end the string at once.
    const std::vector<Case> cases = {
        {"", ""},
        {"AZaz09-_.~", "AZaz09-_.~"},
        {"a b", "a%20b"},
        {"&=%+", "%26%3D%25%2B"},
        {"a=b&c=d", "a%3Db%26c%3Dd"},
        {"%20", "%2520"},
        {"Ü", "%C3%9C"},
        {"名", "%E5%90%8D"},
        {"/?#:@!$'()*,;", "%2F%3F%23%3A%40%21%24%27%28%29%2A%2C%3B"},
        {std::string("\0\n\x7f\xff", 4), "%00%0A%7F%FF"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::formEncode(c.in), c.out) << c.in;

    std::string body;
    // The separator goes between fields only: the first field, added to an empty body, gets no "&"
    // in front.
    engine::appendFormField(body, "score", "12");
    engine::appendFormField(body, "name", "a&b");
    EXPECT_EQ(body, "score=12&name=a%26b");
}

// Records the form fields of every POST to /echo.
class EchoTest : public ClientTest {
protected:
    void SetUp() override {
        fixture.server.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on the server's threads while the test reads these members from the
            // main thread.
            std::lock_guard<std::mutex> lock(mutex);
            // Assigning replaces the fields of the previous request, so a test sees the latest one
            // only.
            received.assign(req.params.begin(), req.params.end());
            headers.assign(req.headers.begin(), req.headers.end());
            ++hits;
            res.set_content("ok", "text/plain");
        });
        fixture.server.Get("/ok", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            ++hits;
            res.set_header("X-Fixture", "yes");
            res.set_content("ok", "text/plain");
        });
        // Routes must be in place before the server starts to listen.
        fixture.start();
    }
    HttpFixture<> fixture;
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> received;
    std::vector<std::pair<std::string, std::string>> headers;
    int hits = 0;
};

TEST_F(EchoTest, AFormValueArrivesAsOneFieldWithItsExactText) {
    // Sent raw, several of these would change the form itself: "x=1&y=2" would arrive as an extra
    // field y, and "+" would be read as a space.
    const std::vector<std::string> values = {
        "&", "=", "%", "+", " ", "a&b=c", "x=1&y=2", "100% + 50%", "  two  spaces  ", "%2B%26", "+plus+",
        "Zoë Ünal", "名前 テスト", "🎯 target", "", "~-_.",
    };
    for (const std::string& value : values) {
        std::string body;
        engine::appendFormField(body, "name", value);
        // A second field after the value shows that the value neither runs on into its neighbour
        // nor cuts it off.
        engine::appendFormField(body, "after", "end");
        auto outcome = complete(post(fixture.url("/echo"), body));
        ASSERT_TRUE(outcome->succeeded) << outcome->error;
        // The lock lasts until the end of this pass. Held during the next complete(), it would
        // block the handler and no reply would come.
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::pair<std::string, std::string>> expected = {{"after", "end"}, {"name", value}};
        // Sorting makes the comparison independent of the order in which the server lists the
        // fields.
        std::sort(received.begin(), received.end());
        EXPECT_EQ(received, expected) << "value: " << value;
    }
}

TEST_F(EchoTest, CompletionRunsOnTheMainThreadInsideAFrameWithTheRequestAndReply) {
    // This only queues the request; no frame has run yet, so the count below must still be 0.
    auto outcome = get(fixture.url("/ok?x=1"));
    EXPECT_EQ(outcome->calls, 0) << "nothing is delivered outside a frame";
    complete(outcome);
    // A few more frames never deliver it twice.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_EQ(outcome->thread, mainThread);
    EXPECT_TRUE(outcome->duringFrame);
    EXPECT_TRUE(outcome->succeeded);
    EXPECT_EQ(outcome->code, 200);
    EXPECT_EQ(outcome->body, "ok");
    EXPECT_EQ(outcome->error, "");
    // makeRequest() tags a request with its URL up to the "?", so the query is missing here.
    // Reading the tag through the response shows that it leads back to its own request.
    EXPECT_EQ(outcome->tag, fixture.url("/ok"));
    // Reply headers are handed over as whole lines, name and value together, without the line
    // ending.
    EXPECT_NE(std::find(outcome->headers.begin(), outcome->headers.end(), "X-Fixture: yes"), outcome->headers.end());
    EXPECT_EQ(client()->getPendingCount(), 0u);
}

TEST_F(EchoTest, HeaderLinesAreSentAndALineWithABreakGoesOutWithoutIt) {
    auto outcome = complete(post(fixture.url("/echo"), "a=1", {"user-agent:Zarketa Test/1.0"}));
    ASSERT_TRUE(outcome->succeeded) << outcome->error;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The copy compares names by exact case, unlike HTTP, so both spellings are counted and
        // looked up. The sum of 1 also rules out a default user agent sent next to the given one.
        std::multimap<std::string, std::string> h(headers.begin(), headers.end());
        ASSERT_EQ(h.count("user-agent") + h.count("User-Agent"), 1u);
        auto it = h.find("user-agent") != h.end() ? h.find("user-agent") : h.find("User-Agent");
        EXPECT_EQ(it->second, "Zarketa Test/1.0");
        // An Expect header would ask the server for an interim reply before the body is sent.
        EXPECT_EQ(h.count("Expect"), 0u);
    }
    // A stored user agent with a line break or a zero byte: the request goes
    // out with those characters removed, as one header, and one line says so.
    engine::LogCapture log;
    struct Bad {
        std::string line;
        const char* sent;
    };
    // Only the break characters go and the rest of the text stays, so "x\r\nX-Injected: 1" is sent
    // as the single value "xX-Injected: 1". The row with a zero byte gives its length, 14, since a
    // plain literal would end at that byte.
    for (const Bad& bad : {Bad{"user-agent:x\r\nX-Injected: 1", "xX-Injected: 1"}, Bad{"user-agent:x\nY: 2", "xY: 2"},
                           Bad{std::string("user-agent:x\0y", 14), "xy"}}) {
        auto sent = complete(post(fixture.url("/echo"), "a=1", {bad.line}));
        ASSERT_TRUE(sent->succeeded) << sent->error;
        std::lock_guard<std::mutex> lock(mutex);
        std::multimap<std::string, std::string> h(headers.begin(), headers.end());
        // A break that got through would show up here as a header of its own.
        EXPECT_EQ(h.count("X-Injected") + h.count("Y"), 0u);
        ASSERT_EQ(h.count("user-agent") + h.count("User-Agent"), 1u);
        auto it = h.find("user-agent") != h.end() ? h.find("user-agent") : h.find("User-Agent");
        EXPECT_EQ(it->second, bad.sent);
    }
    // Three altered requests were sent, yet the log mentions it once: the notice is not repeated
    // for each request.
    EXPECT_EQ(log.countMentions("removed"), 1);
}

// Answers each connection with a short 200 reply and keeps the request heads
// as they arrived on the wire (a plain socket: parsers may drop empty headers).
class HeadRecordingServer {
public:
    std::string url(const std::string& path = "/") const { return _server.url(path); }
    // Returns a copy taken under the lock, because the server thread may add a head meanwhile. It
    // is empty before the first request.
    std::string lastHead() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _heads.empty() ? std::string() : _heads.back();
    }

private:
    // Runs on the RawServer thread. The head is stored before the reply is sent, so a test that
    // has its completion finds that request in lastHead(). The inner block releases the lock
    // before the socket is used.
    void record(int socket, const std::string& head) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // The two extra characters keep the line break of the last header, so a search for
            // "\r\nname:value\r\n" also finds a header in last place.
            _heads.push_back(head.substr(0, head.find("\r\n\r\n") + 2));
        }
        // The header announces the close that RawServer performs after this handler. The size sent
        // leaves out the literal's closing zero, and MSG_NOSIGNAL turns a client that has gone
        // into an error result instead of a signal that ends the process.
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        (void)!::send(socket, reply, sizeof reply - 1, MSG_NOSIGNAL);
    }

    std::mutex _mutex;
    std::vector<std::string> _heads;
    // Last: its thread starts once the members above exist, and stops first.
    RawServer _server{[this](int socket, const std::string& head) { record(socket, head); }};
};

TEST_F(ClientTest, AHeaderLineWithAnEmptyValueGoesOutAsAnEmptyHeader) {
    HeadRecordingServer server;
    // A first start has no user agent yet: the line still goes out, empty.
    for (const std::string& line : {std::string("user-agent:"), std::string("user-agent:  ")}) {
        auto sent = complete(post(server.url("/echo"), "a=1", {line}));
        ASSERT_TRUE(sent->succeeded) << sent->error;
        const std::string head = server.lastHead();
        // The match is exact: the name keeps its lower case, nothing follows the colon, and a
        // value of spaces alone is sent as empty too.
        EXPECT_NE(head.find("\r\nuser-agent:\r\n"), std::string::npos) << "[" << line << "]\n" << head;
    }
    auto sent = complete(post(server.url("/echo"), "a=1", {"user-agent:Zarketa/2"}));
    ASSERT_TRUE(sent->succeeded) << sent->error;
    EXPECT_NE(server.lastHead().find("\r\nuser-agent:Zarketa/2\r\n"), std::string::npos) << server.lastHead();
}

// Every fault ends once, as a failure with a readable reason, and the client
// goes on working.
TEST_F(ClientTest, FaultsCompleteOnceAsFailuresAndTheNextRequestWorks) {
    HttpFixture<> faults;
    // The handlers that capture this build their replies around it: /exact sends 1024 bytes and
    // /big sends 1025, the smallest size that is too large.
    const std::size_t cap = 1024;
    faults.server.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("fine", "text/plain"); });
    faults.server.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("{\"status\":\"error\"}", "application/json");
    });
    faults.server.Get("/big", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(cap + 1, 'x'), "text/plain");
    });
    faults.server.Get("/exact", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(cap, 'x'), "text/plain");
    });
    // A chunked reply does not announce its length, so the client can notice the limit only while
    // data comes in. The provider is called again with a growing offset and ends after 16 chunks
    // of 4096 bytes, far beyond the limit.
    faults.server.Get("/bigchunked", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            if (offset >= 64 * 1024) {
                sink.done();
                return true;
            }
            std::string chunk(4096, 'y');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    faults.start();
    SilentServer silent;
    HangUpServer hangUp;
    const int closed = closedPort();

    client()->setMaxResponseSize(cap);
    client()->setTimeoutForConnect(2);
    // Half a second bounds the wait for the silent server, and it holds for the other requests of
    // this test too.
    client()->setTimeout(0.5);

    struct Case {
        const char* what;
        std::string url;
        const char* error;  // part of the reason
        long code;
    };
    // The code is the status that arrived, even if the request failed later: a reply over the
    // limit still reports 200. It is 0 where no status line was received.
    const std::vector<Case> cases = {
        {"answers 500", faults.url("/fail"), "HTTP status 500", 500},
        {"reply over the limit", faults.url("/big"), "larger than the limit of 1024 bytes", 200},
        {"chunked reply over the limit", faults.url("/bigchunked"), "larger than the limit of 1024 bytes", 200},
        {"never answers", silent.url("/"), "Timeout", 0},
        {"closes the connection", hangUp.url("/"), "Server returned nothing", 0},
        {"not running", "http://127.0.0.1:" + std::to_string(closed) + "/", "Couldn't connect", 0},
        {"not an http URL", "ftp://127.0.0.1:" + std::to_string(faults.port()) + "/", "Unsupported protocol", 0},
        {"no URL at all", "", "URL", 0},
    };
    for (const Case& c : cases) {
        auto outcome = complete(get(c.url));
        // A second delivery would come in a later frame, so a few more run before the calls are
        // counted.
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_EQ(outcome->calls, 1) << c.what;
        EXPECT_FALSE(outcome->succeeded) << c.what;
        EXPECT_NE(outcome->error.find(c.error), std::string::npos) << c.what << ": " << outcome->error;
        EXPECT_EQ(outcome->code, c.code) << c.what;
        // The rows are picked by the word "limit" in their description, so rewording a row can
        // drop this check. The part received before the limit was reached must not be handed on.
        if (std::string(c.what).find("limit") != std::string::npos) {
            EXPECT_TRUE(outcome->body.empty()) << c.what;
        }

        // The same client instance is used again after each fault, so a state left behind by the
        // failure would show here.
        auto next = complete(get(faults.url("/ok")));
        EXPECT_TRUE(next->succeeded) << "after " << c.what << ": " << next->error;
        EXPECT_EQ(next->body, "fine");
    }
    // A reply of exactly the limit is fine.
    auto exact = complete(get(faults.url("/exact")));
    EXPECT_TRUE(exact->succeeded) << exact->error;
    // The limit is inclusive: 1024 bytes pass and arrive complete.
    EXPECT_EQ(exact->body.size(), cap);
    // Closes the kept-alive connections before the fixtures stop.
    HttpClient::destroyInstance();
}

TEST_F(ClientTest, SeveralFaultsAtOnceEachCompleteOnce) {
    SilentServer silent;
    HangUpServer hangUp;
    client()->setTimeout(0.5);
    std::vector<std::shared_ptr<Outcome>> outcomes;
    // Eight requests are pending together, four that end by timeout and four that end when the
    // server hangs up.
    for (int i = 0; i < 4; ++i) {
        outcomes.push_back(get(silent.url("/")));
        outcomes.push_back(get(hangUp.url("/")));
    }
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o->calls > 0; });
    }));
    // These frames run after the last completion and give a duplicate the chance to appear.
    for (int i = 0; i < 3; ++i) frame();
    for (auto& o : outcomes) {
        EXPECT_EQ(o->calls, 1);
        EXPECT_FALSE(o->succeeded);
    }
    EXPECT_EQ(client()->getPendingCount(), 0u);
}

TEST_F(ClientTest, CancelledOrShutDownRequestsNeverCallBackAndAreReleased) {
    SilentServer silent;
    auto cancelledOutcome = std::make_shared<Outcome>();
    auto inFlightOutcome = std::make_shared<Outcome>();
    HttpRequest* cancelled = makeRequest(HttpRequest::Type::GET, silent.url("/a"), cancelledOutcome);
    HttpRequest* inFlight = makeRequest(HttpRequest::Type::GET, silent.url("/b"), inFlightOutcome);
    // create() leaves its reference to the autorelease pool, which lets go in the next frame.
    // Without a reference of its own, the test would be left with dangling pointers.
    cancelled->retain();
    inFlight->retain();
    frame();  // the autorelease pool lets go of its references
    // The count is taken once the pool is done, so later differences come from the client alone.
    const unsigned base = cancelled->getReferenceCount();

    client()->send(cancelled);
    client()->send(inFlight);
    EXPECT_EQ(cancelled->getReferenceCount(), base + 1) << "the client holds a sent request";
    // Lets the exchanges get under way, so that the cancel meets a running request and not just a
    // queued one.
    for (int i = 0; i < 3; ++i) frame();
    client()->cancel(cancelled);
    // The client drops its reference within cancel() itself; no frame runs in between.
    EXPECT_EQ(cancelled->getReferenceCount(), base);
    EXPECT_EQ(client()->getPendingCount(), 1u);

    HttpClient::destroyInstance();  // with one exchange still in flight
    EXPECT_EQ(inFlight->getReferenceCount(), base);
    // A completion that outlived the client would call back in one of these frames.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(cancelledOutcome->calls, 0);
    EXPECT_EQ(inFlightOutcome->calls, 0);
    // The test gives up its own references last, because the counts above read both objects.
    cancelled->release();
    inFlight->release();

    // A new client starts afresh.
    HttpFixture<> fixture;
    fixture.server.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    fixture.start();
    EXPECT_TRUE(complete(get(fixture.url("/ok")))->succeeded);
    // The local fixture stops at the end of this scope, before TearDown() ends the driver, so the
    // client's idle connection has to be closed here.
    HttpClient::destroyInstance();
}

TEST_F(ClientTest, ACallbackMayShutTheClientDownWhileOthersAreInFlight) {
    HttpFixture<> fixture;
    fixture.server.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    fixture.start();
    SilentServer silent;
    auto stuck = get(silent.url("/"));
    auto outcome = std::make_shared<Outcome>();
    HttpRequest* request = makeRequest(HttpRequest::Type::GET, fixture.url("/ok"), outcome);
    // Replaces the callback set by makeRequest(), since this one has to destroy the client from
    // within. It copies what it needs from the response first and does not touch it after the
    // shutdown.
    request->setResponseCallback([outcome](HttpClient*, engine::HttpResponse* response) {
        ++outcome->calls;
        outcome->succeeded = response->isSucceed();
        HttpClient::destroyInstance();
    });
    client()->send(request);
    ASSERT_TRUE(runUntil([&] { return outcome->calls > 0; }));
    // hasInstance() only looks, whereas client() would create a new instance and hide the result.
    EXPECT_FALSE(HttpClient::hasInstance());
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_TRUE(outcome->succeeded);
    // The request still in flight is dropped without a callback, not reported as a failure.
    EXPECT_EQ(stuck->calls, 0);
}

TEST_F(ClientTest, SettingsRefuseValuesThatWouldMeanNoLimit) {
    HttpClient* c = client();
    EXPECT_EQ(c->getTimeoutForConnect(), HttpClient::kDefaultConnectTimeout);
    EXPECT_EQ(c->getTimeout(), HttpClient::kDefaultTimeout);
    EXPECT_EQ(c->getMaxResponseSize(), HttpClient::kDefaultMaxResponseSize);
    // Refused values leave the setting as it was, here the default; they are not clamped to some
    // minimum.
    c->setTimeoutForConnect(0);
    c->setTimeout(-1);
    c->setMaxResponseSize(0);
    EXPECT_EQ(c->getTimeoutForConnect(), HttpClient::kDefaultConnectTimeout);
    EXPECT_EQ(c->getTimeout(), HttpClient::kDefaultTimeout);
    EXPECT_EQ(c->getMaxResponseSize(), HttpClient::kDefaultMaxResponseSize);
    c->setTimeoutForConnect(3);
    // The total timeout keeps fractions of a second.
    c->setTimeout(7.5);
    c->setMaxResponseSize(100);
    EXPECT_EQ(c->getTimeoutForConnect(), 3);
    EXPECT_EQ(c->getTimeout(), 7.5);
    EXPECT_EQ(c->getMaxResponseSize(), 100u);
}

}  // namespace
}  // namespace zk::network::testing
