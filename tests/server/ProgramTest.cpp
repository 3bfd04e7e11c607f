#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

ProgramRun run(const std::string& args) {
    ProgramRun r;
    std::string command = std::string("'") + ZK_SERVICE_PROGRAM + "' " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) r.output += buffer;
    int status = ::pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(ZarketaServiceProgram, HelpDescribesTheOptions) {
    ProgramRun r = run("--help");
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--port", "--db", "--store", "--help"}) EXPECT_NE(r.output.find(option), std::string::npos) << option;
}

TEST(ZarketaServiceProgram, BadArgumentsAreRefusedWithAMessage) {
    for (const char* args : {"--port", "--port abc", "--port 70000", "--db ''", "--store", "--store ''", "--bogus"}) {
        ProgramRun r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args;
        EXPECT_NE(r.output.find("zarketa-service:"), std::string::npos) << args << ": " << r.output;
    }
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
