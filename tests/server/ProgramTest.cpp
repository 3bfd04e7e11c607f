/*
 * Runs the service program through the shell with command lines that make it exit at once, and
 * checks its exit code and messages.
 */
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
    // The arguments stay unquoted so that the shell splits them and turns '' into an empty one;
    // stderr is joined because popen reads stdout alone.
    std::string command = std::string("'") + ZK_SERVICE_PROGRAM + "' " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) r.output += buffer;
    int status = ::pclose(pipe);
    // An abnormal end has no exit code and becomes -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(ZarketaServiceProgram, HelpDescribesTheOptions) {
    ProgramRun r = run("--help");
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--port", "--db", "--help"}) EXPECT_NE(r.output.find(option), std::string::npos) << option;
}

TEST(ZarketaServiceProgram, BadArgumentsAreRefusedWithAMessage) {
    for (const char* args : {"--port", "--port abc", "--port 70000", "--db ''", "--bogus"}) {
        ProgramRun r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args;
        EXPECT_NE(r.output.find("zarketa-service:"), std::string::npos) << args << ": " << r.output;
    }
}

}  // namespace
