// zarketa-load against a service started here: a run that passes, checks
// that notice a store other than the service's, and its command line.
#include "ServiceTestSupport.h"

#include "server/service/ServiceMetrics.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace zk::server::testing {
namespace {

ProgramRun runLoad(const std::string& args) { return runProgram(ZK_LOAD_PROGRAM, args); }

std::string lineWith(const std::string& text, const std::string& start) {
    std::size_t at = text.find("\n" + start);
    if (at == std::string::npos) return {};
    std::size_t end = text.find('\n', at + 1);
    return text.substr(at + 1, end - at - 1);
}

TEST_P(ServiceTest, LoadRunPassesAndEveryKindIsPlayed) {
    const std::string extra = GetParam().extraArgs ? GetParam().extraArgs() : "";
    ProgramRun r = runLoad("--url " + service.baseUrl() + " --store '" + location + "'" + extra +
                        " --fill 300 --seed 5 --clients 12 --threads 2 --requests 1500 --seconds 60 --quiet");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("filled 300 players"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\nerrors by status: none\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\nconnections reset: 0\n"), std::string::npos) << r.output;
    for (const char* kind : {"new ", "login ", "score ", "page ", "rank ", "all "}) {
        std::string row = lineWith(r.output, kind);
        ASSERT_FALSE(row.empty()) << kind << "\n" << r.output;
        long count = std::stol(row.substr(6));
        EXPECT_GT(count, 0) << row;
    }
    EXPECT_NE(r.output.find("read back through the service): passed"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("recomputation from the store: passed"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("zarketa-load: passed"), std::string::npos) << r.output;
    // What the service counted agrees with what the players sent.
    std::string all = lineWith(r.output, "all ");
    long sent = std::stol(all.substr(6));
    long counted = 0;
    for (int route = 0; route < ServiceMetrics::kRouteCount; ++route)
        counted += static_cast<long>(service.metrics().count(static_cast<ServiceMetrics::Route>(route)));
    EXPECT_GE(counted, sent);  // the checks read more after the run
}

TEST_P(ServiceTest, RisingUploadsAreEachANewBest) {
    ProgramRun r = runLoad("--url " + service.baseUrl() + " --store '" + location +
                        "' --rising --mix score=100 --seed 2 --clients 4 --threads 1 --requests 200 --quiet");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string line = lineWith(r.output, "score uploads that raised a best: ");
    ASSERT_FALSE(line.empty()) << r.output;
    long raised = 0, of = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "score uploads that raised a best: %ld of %ld", &raised, &of), 2) << line;
    EXPECT_GT(of, 150);
    EXPECT_EQ(raised, of) << line;
}

TEST_P(ServiceTest, LoadChecksNoticeAStoreThatIsNotTheServices) {
    // Scores go to the service's file; the recomputation reads another one.
    TempDir other("zk-load-other");
    ProgramRun r = runLoad("--url " + service.baseUrl() + " --store '" + other.file("elsewhere.db") +
                        "' --seed 3 --clients 4 --threads 1 --requests 300 --quiet");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("recomputation from the store: FAILED"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("is not in the store"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("zarketa-load: FAILED"), std::string::npos) << r.output;
}

TEST(ZarketaLoadProgram, HelpAndBadArguments) {
    ProgramRun help = runLoad("--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--url", "--ca", "--clients", "--requests", "--seconds", "--seed", "--mix", "--store",
                               "--fill", "p50/p99/p999"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    for (const char* args : {"", "--url", "--url ftp://x/", "--clients 0", "--requests -1", "--seconds 0",
                             "--mix page=1,jump=2", "--mix page=0", "--fill 10", "--game xyz", "--bogus"}) {
        ProgramRun r = runLoad(args);
        EXPECT_EQ(r.exitCode, 2) << args << ": " << r.output;
        EXPECT_NE(r.output.find("zarketa-load:"), std::string::npos) << args << ": " << r.output;
    }
}

TEST(ZarketaLoadProgram, AServiceThatDoesNotAnswerIsNamed) {
    // Port 9 on loopback: nothing listens there in a test machine.
    ProgramRun r = runLoad("--url http://127.0.0.1:9/ --requests 10 --quiet");
    EXPECT_EQ(r.exitCode, 3) << r.output;
    EXPECT_NE(r.output.find("cannot reach http://127.0.0.1:9/"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace zk::server::testing
