// The profile service client: a first start's sign-in (anonymous profile,
// then login) against the reference service on loopback, and the cost of
// handling leaderboard replies from a page of 8 rows up to the client's
// largest accepted reply (parse, shape check, event dispatch).
#include "Classes/KovaniProfileManager.h"
#include "Classes/UserProfile.h"
#include "engine/app/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/storage/UserDefault.h"
#include "engine/testing/TestDriver.h"
#include "server/service/ReferenceService.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>

namespace {

const std::string kGame = "0123456789abcdef01234567";

void BM_FirstStartSignIn(benchmark::State& state) {
    engine::TestDriver::Options options;
    options.useGeneratedAssets = false;
    engine::TestDriver driver(options);
    zk::server::ReferenceService service;
    const std::string base = service.start(driver.writablePath() + "service.db");
    if (base.empty()) {
        state.SkipWithError("the reference service did not start");
        return;
    }
    engine::HttpClient::getInstance()->enableCookies(driver.writablePath() + "kovani.txt");
    KovaniProfileManager::setBaseUrl(base);
    KovaniProfileManager::setGameID(kGame);
    for (auto _ : state) {
        state.PauseTiming();
        KovaniProfileManager::destroyInstance();
        UserProfile::destroyInstance();
        engine::UserDefault::getInstance()->deleteValueForKey(UserProfile::kSettingsKey);
        const int before = driver.countLog("Login successful");
        state.ResumeTiming();

        KovaniProfileManager::getInstance();
        while (driver.countLog("Login successful") == before) {
            driver.step();
            std::this_thread::yield();
        }
    }
    KovaniProfileManager::destroyInstance();
    UserProfile::destroyInstance();
    // Before the service stops, so that it does not wait out the client's idle connection.
    engine::HttpClient::destroyInstance();
    service.stop();
}
BENCHMARK(BM_FirstStartSignIn)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A leaderboard reply of the given number of rows.
std::string leaderboardReply(int rows) {
    std::string body = "{\"status\":\"success\",\"rank\":17,\"leaderboard\":[";
    for (int i = 0; i < rows; ++i) {
        if (i) body += ',';
        body += "[\"Recruit " + std::to_string(1000 + i % 9000) + "\",\"" + std::to_string(100000 - i) + "\"]";
    }
    body += "]}";
    return body;
}

void BM_LeaderboardReplyHandling(benchmark::State& state) {
    engine::TestDriver::Options options;
    options.useGeneratedAssets = false;
    engine::TestDriver driver(options);
    UserProfile::getInstance()->setID("bench-player");  // signs in with a login nobody answers
    KovaniProfileManager::setBaseUrl("http://127.0.0.1:9/");
    KovaniProfileManager::setGameID(kGame);
    KovaniProfileManager* client = KovaniProfileManager::getInstance();

    const std::string body = leaderboardReply(static_cast<int>(state.range(0)));
    auto* request = new engine::HttpRequest();
    request->setUrl(KovaniProfileManager::getScoreUrl() + "?offset=0&limit=8");
    request->setTag(KovaniProfileManager::getScoreUrl());
    request->setRequestType(engine::HttpRequest::Type::GET);
    auto* response = new engine::HttpResponse(request);
    response->setSucceed(true);
    response->setResponseCode(200);
    response->setResponseData(std::vector<char>(body.begin(), body.end()));

    int pages = 0;
    auto* listener = engine::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        "LEADERBOARD_FETCHED_EVENT", [&](engine::EventCustom*) { ++pages; });
    for (auto _ : state) client->onHttpRequestCompleted(nullptr, response);
    if (pages != static_cast<int>(state.iterations())) state.SkipWithError("a page was not dispatched");
    state.SetBytesProcessed(static_cast<int64_t>(body.size()) * state.iterations());
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    response->release();
    request->release();
    KovaniProfileManager::destroyInstance();
    UserProfile::destroyInstance();
}
// 8 rows is a page; 150000 rows (3.6 MB) is close to the client's 4 MB reply limit.
BENCHMARK(BM_LeaderboardReplyHandling)->Arg(8)->Arg(1000)->Arg(150000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
