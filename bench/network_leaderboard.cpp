// A leaderboard page round trip through the engine's HTTP client on loopback
// (send, worker thread, completion delivered by a frame of the director),
// side by side with a plain blocking curl request for the same URL and the
// same session cookie: the floor the client's overhead is measured against.
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/testing/TempDir.h"
#include "engine/testing/TestDriver.h"
#include "server/service/ReferenceService.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

const std::string kGame = "0123456789abcdef01234567";

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// A blocking exchange on a handle; returns the body.
std::string perform(CURL* curl, const std::string& url, const std::string* postBody) {
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    if (postBody) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(postBody->size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->c_str());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    if (curl_easy_perform(curl) != CURLE_OK) throw std::runtime_error("request failed: " + url);
    return body;
}

std::string member(const std::string& json, const std::string& name) {
    std::string key = "\"" + name + "\":\"";
    auto at = json.find(key);
    if (at == std::string::npos) return {};
    at += key.size();
    return json.substr(at, json.find('"', at) - at);
}

// One service with a board of 40 players, and the benchmark's own player
// logged in with its session in a cookie file.
struct World {
    engine::TempDir dir{"zk-bench-net"};
    zk::server::ReferenceService service;
    std::string base;
    std::string cookieFile;
    std::string pageUrl;

    World() {
        base = service.start(dir.file("service.db"));
        if (base.empty()) throw std::runtime_error(service.lastError());
        cookieFile = dir.file("kovani.txt");
        pageUrl = base + "apps/score/" + kGame + "?offset=8&limit=8";
        for (int i = 0; i < 41; ++i) {
            CURL* curl = curl_easy_init();
            bool me = i == 40;
            curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
            if (me) curl_easy_setopt(curl, CURLOPT_COOKIEJAR, cookieFile.c_str());
            std::string create = "gameId=" + kGame + "&pushId=&pushRegId=&publisherId=tolvex";
            std::string id = member(perform(curl, base + "apps/" + kGame + "/user", &create), "userId");
            std::string login = "userId=" + id + "&gameId=" + kGame + "&pushId=&pushRegId=";
            perform(curl, base + "apps/user/login", &login);
            std::string score = "score=" + std::to_string(me ? 555 : 100 * i);
            perform(curl, base + "apps/score/" + kGame, &score);
            curl_easy_cleanup(curl);  // writes the jar of the benchmark's player
        }
    }
    ~World() { service.stop(); }
};

// Made on first use; main() ends it after the run, so its folder goes too.
World* g_world = nullptr;

World& world() {
    if (!g_world) g_world = new World();
    return *g_world;
}

void BM_ClientLeaderboardPage(benchmark::State& state) {
    World& w = world();
    engine::TestDriver::Options options;
    options.useGeneratedAssets = false;
    engine::TestDriver driver(options);
    engine::HttpClient* client = engine::HttpClient::getInstance();
    client->enableCookies(w.cookieFile);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bool done = false;
        bool ok = false;
        auto* request = engine::HttpRequest::create();
        request->setUrl(w.pageUrl);
        request->setRequestType(engine::HttpRequest::Type::GET);
        request->setTag(w.pageUrl.substr(0, w.pageUrl.find('?')));
        request->setResponseCallback([&](engine::HttpClient*, engine::HttpResponse* response) {
            done = true;
            ok = response->isSucceed() && response->getResponseDataString().find("\"rank\":35") != std::string::npos;
            bytes += response->getResponseData().size();
        });
        client->send(request);
        // Frames back to back, giving the processor up between them as a
        // frame loop waiting for vsync would: the completion arrives in the
        // first frame after the reply.
        while (!done) {
            driver.step();
            std::this_thread::yield();
        }
        if (!ok) {
            state.SkipWithError("the page request failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ClientLeaderboardPage)->UseRealTime();

void BM_PlainCurlLeaderboardPage(benchmark::State& state) {
    World& w = world();
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, w.cookieFile.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string body = perform(curl, w.pageUrl, nullptr);
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        if (code != 200 || body.find("\"rank\":35") == std::string::npos) {
            state.SkipWithError("the page request failed");
            break;
        }
        bytes += body.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    curl_easy_cleanup(curl);
}
BENCHMARK(BM_PlainCurlLeaderboardPage)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_world;  // stops the service and removes its temporary folder
    return 0;
}
