#include "ServiceTestSupport.h"

#include <gtest/gtest.h>

#include "engine/testing/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using zk::server::testing::ProgramRun;

ProgramRun run(const std::string& args) { return zk::server::testing::runProgram(ZK_SERVICE_PROGRAM, args); }

TEST(ZarketaServiceProgram, HelpDescribesTheOptions) {
    ProgramRun r = run("--help");
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--port", "--db", "--store", "--workers", "--drain-grace", "/health", "/metrics",
                               "SIGTERM", "--help"})
        EXPECT_NE(r.output.find(option), std::string::npos) << option;
}

TEST(ZarketaServiceProgram, BadArgumentsAreRefusedWithAMessage) {
    for (const char* args : {"--port", "--port abc", "--port 70000", "--db ''", "--store", "--store ''", "--bogus",
                             "--workers 0", "--workers many", "--drain-grace -1", "--drain-grace soon"}) {
        ProgramRun r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args;
        EXPECT_NE(r.output.find("zarketa-service:"), std::string::npos) << args << ": " << r.output;
    }
}

TEST(ZarketaServiceProgram, SigtermDrainsAndEndsWithStatusZero) {
    engine::TempDir dir("zk-program");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::execl(ZK_SERVICE_PROGRAM, ZK_SERVICE_PROGRAM, "--port", "0", "--db", (dir.path() + "/s.db").c_str(),
                "--drain-grace", "0.2", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[512];
    // Wait for the line that says it listens, then ask it to stop.
    while (text.find("listening on") == std::string::npos) {
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ASSERT_NE(text.find("listening on"), std::string::npos) << text;
    ::kill(pid, SIGTERM);
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_NE(text.find("draining"), std::string::npos) << text;
    EXPECT_NE(text.find("zarketa-service: stopped"), std::string::npos) << text;
}

// A store that cannot be reached ends the program with the reason, and the
// password of its URL is not in it.
TEST(ZarketaServiceProgram, AStoreThatCannotBeReachedIsNamedWithoutItsPassword) {
    ProgramRun r = run("--port 0 --store postgresql://zk:Hunter2Secret@127.0.0.1:1/none");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("zarketa-service: cannot connect to postgresql://zk@127.0.0.1:1/none"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("Hunter2Secret"), std::string::npos) << r.output;
}

}  // namespace
