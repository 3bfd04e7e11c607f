// --help names the program as the player started it, and the README lists
// every option --help lists.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

TEST(Help, NamesTheProgramAsStartedAndTheReadmeListsEveryOption) {
    auto help = zktest::runZarketa({"--help"});
    ASSERT_EQ(help.exitCode, 0) << help.output;
    EXPECT_EQ(help.output.rfind(std::string("Usage: ") + ZK_ZARKETA + " ", 0), 0u) << help.output;

    std::set<std::string> options;
    const std::regex option(R"((^|\n)\s+(-h, )?(--[a-z-]+))");
    for (std::sregex_iterator it(help.output.begin(), help.output.end(), option), end; it != end; ++it)
        options.insert((*it)[3]);
    ASSERT_GT(options.size(), 10u) << help.output;
    const std::string readme = zktest::readFile(ZK_SOURCE_DIR "/README.md");
    for (const std::string& name : options)
        EXPECT_NE(readme.find("`" + name), std::string::npos) << name << " is not in the README";
}

TEST(Help, AStartingScriptGivesItsOwnName) {
    setenv("ZARKETA_PROGRAM_NAME", "./play.sh", 1);
    auto bad = zktest::runZarketa({"--no-such-option"});
    unsetenv("ZARKETA_PROGRAM_NAME");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find("Try './play.sh --help'."), std::string::npos) << bad.output;
}

// The folder is named first, and the game still plays with nothing kept:
// stores that cannot write keep this run's changes in memory.
TEST(Help, ADataFolderThatCannotBeWrittenIsSaidSoAndTheGameStillPlays) {
    auto run = zktest::runZarketa({"--headless", "--games", "1", "--seed", "3", "--data-dir", "/proc"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const auto folder = run.output.find("the data folder \"/proc\" cannot be written");
    EXPECT_NE(folder, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("nothing this run changes is kept"), std::string::npos) << run.output;
    EXPECT_LT(folder, run.output.find("profile service")) << run.output;
    EXPECT_NE(run.output.find("game 1: score"), std::string::npos) << run.output;
}

// Every exit status the program ends with is listed in --help and in the
// README, and --help says that a recording holds the options given.
TEST(Help, ListsEveryExitStatusAndWhatARecordingHolds) {
    auto help = zktest::runZarketa({"--help"});
    ASSERT_EQ(help.exitCode, 0) << help.output;
    const std::string readme = zktest::readFile(ZK_SOURCE_DIR "/README.md");
    const auto helpStatuses = help.output.find("\nExit status:\n");
    ASSERT_NE(helpStatuses, std::string::npos) << help.output;
    const auto readmeStatuses = readme.find("| exit status | means |");
    ASSERT_NE(readmeStatuses, std::string::npos);
    for (const char* status : {"0", "1", "2", "130", "143"}) {
        SCOPED_TRACE(status);
        EXPECT_TRUE(std::regex_search(help.output.substr(helpStatuses), std::regex(std::string("\n  ") + status + "\\b")))
            << help.output.substr(helpStatuses);
        EXPECT_NE(readme.find(std::string("| ") + status + " |", readmeStatuses), std::string::npos);
    }
    const auto record = help.output.find("  --record FILE");
    ASSERT_NE(record, std::string::npos);
    const std::string recordText = help.output.substr(record, help.output.find("  --replay", record) - record);
    EXPECT_NE(recordText.find("holds the options"), std::string::npos) << recordText;
    EXPECT_NE(recordText.find("owner-only"), std::string::npos) << recordText;
}

}  // namespace
