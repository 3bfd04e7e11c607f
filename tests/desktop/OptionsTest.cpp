// Command lines the program refuses: a usage error ends with status 2 and
// "Try '... --help'", before anything is made on disk.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Status 2 marks a refused command line, unlike the status 1 that ReplayTest expects for a replay
// file whose contents are bad. The case with both --replay and --data-dir naming a plain file
// relies on this: the folder must be refused before the replay's contents are judged.
TEST(Options, PathsThatCannotServeAreUsageErrorsAndNothingIsMade) {
    const std::string root = zktest::freshFolder("zk-options");
    const std::string file = root + "/a-file";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // first child starts.
    std::ofstream(file) << "not a folder\n";
    const std::string data = root + "/data";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"--data-dir naming /dev/null", {"--headless", "--seconds", "1", "--data-dir", "/dev/null"}, "--data-dir"},
        {"--data-dir naming a file", {"--headless", "--seconds", "1", "--data-dir", file}, "--data-dir"},
        {"--data-dir below a file", {"--headless", "--seconds", "1", "--data-dir", file + "/data"}, "--data-dir"},
        {"--data-dir naming a file, with a replay", {"--replay", file, "--headless", "--data-dir", file}, "--data-dir"},
        {"--record into a folder that does not exist",
         {"--headless", "--seconds", "1", "--data-dir", data, "--record", root + "/missing/session.zkr"},
         "--record"},
        {"--record naming a folder", {"--headless", "--seconds", "1", "--data-dir", data, "--record", root},
         "--record"},
        {"--screenshot into a folder that does not exist",
         {"--screenshot", root + "/missing/shot.png", "--after", "1", "--data-dir", data}, "--screenshot"},
    };
    // The cases share one data path, so a folder made by an earlier case would also fail the later
    // ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = zktest::runZarketa(c.args);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        // Searching backwards from position 0 can match nowhere else, so the output must begin
        // with the prefix.
        EXPECT_EQ(run.output.rfind("zarketa: ", 0), 0u) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Try '"), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(data)) << "the data folder was made";
        EXPECT_FALSE(fs::exists(root + "/missing"));
    }
    // Several cases offered this file as a folder or a replay; its bytes must have survived them.
    EXPECT_EQ(zktest::readFile(file), "not a folder\n");
    fs::remove_all(root);
}

}  // namespace
