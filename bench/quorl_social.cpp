// A graph request's round trip through the toolkit: create, execute, the
// platform's answer parsed into a graph object and handed to the callback,
// and the request leaving the pending list. The platform here answers at
// once, so only the toolkit's own cost is measured. Also a friend-request
// dialog built, shown and completed with its recipients read back.
#include <benchmark/benchmark.h>

#include "Classes/quorl/facebook/Platform.h"
#include "Classes/quorl/facebook/Request.h"
#include "Classes/quorl/facebook/ServicePlatform.h"
#include "Classes/quorl/facebook/Session.h"
#include "Classes/quorl/facebook/WebDialog.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "services/social/SocialNetwork.h"

#include <memory>
#include <string>

namespace {

// The round trip reads "picture/data/url" from this answer, so that path has to stay in it.
const char* const kMe =
    R"({"id":"10153922478631942","name":"Ana Lima","first_name":"Ana","last_name":"Lima",)"
    R"("email":"ana.lima@example.com","gender":"female","location":{"id":"112047398814697","name":"Lagos"},)"
    R"("picture":{"data":{"is_silhouette":false,"url":"https://example.com/p/100x100/11111_222_333_n.jpg"}}})";

const char* const kRequestSent = R"({"request":"1500000000000001","to[0]":"100000000000011",)"
                                 R"("to[1]":"100000000000012","to[2]":"100000000000013"})";

// Answers every request and dialog before returning.
class InstantNetwork : public services::SocialNetwork {
public:
    // The listener is used unchecked here and below, so it must be registered before any of these
    // calls.
    void start() override { getListener()->sessionCreated(1, "100000000000000", {}); }
    void open(bool, const std::vector<std::string>&, int, int) override {}
    void close() override {}
    void requestReadPermissions(const std::vector<std::string>&) override {}
    void requestPublishPermissions(const std::vector<std::string>&) override {}
    // The code goes back unchanged, since it tells the listener which request the answer belongs
    // to. The callback chain runs inside this call.
    void request(long code, const std::string&, const engine::ValueMap&, int) override {
        getListener()->requestCompleted(code, 0, kMe);
    }
    void showDialog(long code, const std::string&, const engine::ValueMap&) override {
        getListener()->dialogCompleted(code, 0, kRequestSent);
    }
};

void setUp() {
    // The library may enter a benchmark function several times while it settles on an iteration
    // count; the flag keeps later entries from replacing the network and the platform.
    static bool done = false;
    if (done) return;
    done = true;
    engine::setStderrLogging(false);
    // The network and the platform are installed before the session starts.
    services::SocialNetwork::setInstance(std::make_unique<InstantNetwork>());
    quorl::facebook::Platform::setInstance(std::make_unique<quorl::facebook::ServicePlatform>());
    quorl::facebook::Session::start();
}

void BM_GraphRequestRoundTrip(benchmark::State& state) {
    setUp();
    engine::ValueMap params;
    params["fields"] = engine::Value("id,name,email,gender,last_name,first_name,picture,location");
    std::size_t total = 0;
    for (auto _ : state) {
        // One pool per round, as per frame in the game, so that autoreleased objects do not pile
        // up over the whole run.
        engine::AutoreleasePool frame;
        quorl::facebook::Request::create("/me", params, quorl::facebook::Request::GET,
                                         [&](int, quorl::facebook::GraphObject* user) {
                                             // Summing a length gives the parsed answer a use.
                                             // Capturing total by reference works because the
                                             // answer arrives before execute() returns.
                                             total += user->getString("picture/data/url").size();
                                         })
            ->execute();
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_GraphRequestRoundTrip);

void BM_RequestDialogRoundTrip(benchmark::State& state) {
    setUp();
    std::size_t total = 0;
    for (auto _ : state) {
        engine::AutoreleasePool frame;
        // Created with new, so this function holds the reference and gives it back with release()
        // below.
        auto* builder = new quorl::facebook::RequestDialogBuilder();
        // The network completes the dialog within show(), while total is still in scope. An id of
        // 16 characters with three recipients adds 19.
        builder->setTitle("Free coins")->setMessage("Play with me")->setType(1)->setCallback(
            [&](int, const std::string& id, const std::vector<std::string>& to) { total += id.size() + to.size(); });
        builder->build()->show();
        builder->release();
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_RequestDialogRoundTrip);

}  // namespace

BENCHMARK_MAIN();
