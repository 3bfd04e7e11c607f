// The zarketa program's whole-app bot (--headless --app) for some simulated
// minutes in a fresh data folder: every screen and move is reached at least
// once, and the full log holds no missing asset, no assertion and no call
// from the phone dropped for want of a screen once the title has been built.
#include "ChildProcess.h"
#include "engine/testing/Sanitizers.h"
#include "engine/testing/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <regex>
#include <set>
#include <string>

namespace {

// The sanitizers slow the program down about tenfold.
constexpr const char* kSeconds = engine::testing::kSanitized ? "360" : "480";

// The stored career count of a data folder (-1 when it cannot be read).
int storedCareer(const std::string& settingsDb) {
    sqlite3* db = nullptr;
    int value = -1;
    if (sqlite3_open_v2(settingsDb.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        sqlite3_exec(
            db, "SELECT value FROM settings WHERE key = 'all_games_kill'",
            [](void* out, int, char** v, char**) {
                *static_cast<int*>(out) = v[0] ? std::atoi(v[0]) : -1;
                return 0;
            },
            &value, nullptr);
    sqlite3_close(db);
    return value;
}

// Runs the program; its standard output, and the exit status in `status`.
std::string run(const std::string& arguments, int& status) {
    return zktest::runCommand(std::string(ZK_ZARKETA) + " " + arguments, status);
}

class AppBotTest : public ::testing::TestWithParam<int> {};

TEST_P(AppBotTest, VisitsEveryScreenWithACleanLog) {
    engine::TempDir folder("zk-appbot");
    int status = 0;
    const std::string out = run(std::string("--headless --app --quiet --seconds ") + kSeconds + " --seed " +
                                    std::to_string(GetParam()) + " --data-dir " + folder.path(),
                                status);
    ASSERT_EQ(status, 0) << out;
    SCOPED_TRACE(out.substr(out.rfind("zarketa: visited")));

    std::set<std::string> screens;
    static const std::regex screenLine(R"(^screen: (\S+)$)");
    std::istringstream lines(out);
    std::string line;
    int games = 0, purchases = 0;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, screenLine)) screens.insert(m[1]);
        if (line.rfind("game ", 0) == 0) ++games;
        if (line.rfind("purchase", 0) == 0) ++purchases;
    }
    for (const char* screen : {"splash", "poster", "title", "loadout", "store", "game", "pause", "gameover",
                               "leaderboard", "points", "tutorial", "rank", "credits"})
        EXPECT_TRUE(screens.count(screen)) << "never on " << screen;
    EXPECT_GE(games, 1);
    EXPECT_GE(purchases, 1) << "no purchase tried";
    EXPECT_NE(out.find("social login: session open"), std::string::npos);
    const std::string visited = out.substr(out.rfind("zarketa: visited"));
    for (const char* move : {" resume ", " replay "}) EXPECT_NE(visited.find(move), std::string::npos) << move;
    // The summary's career is the one stored; a game cut off by the time limit counts apart.
    std::smatch career;
    ASSERT_TRUE(std::regex_search(visited, career, std::regex(R"(career (\d+))"))) << visited;
    EXPECT_EQ(std::stoi(career[1]), storedCareer(folder.file("settings.db")));

    const std::string log = zktest::readFile(folder.file("zarketa.log"));
    ASSERT_FALSE(log.empty());
    static const std::regex fault(
        R"(Assert failed|not found|no sprite frame named|cannot load|cannot be loaded|cannot read|cannot open font)");
    std::istringstream logLines(log);
    bool titleBuilt = false;
    while (std::getline(logLines, line)) {
        EXPECT_FALSE(std::regex_search(line, fault)) << line;
        if (line.find("Starting title screen") != std::string::npos) titleBuilt = true;
        // Before the first title no screen listens yet: the launch's own
        // question to the phone may find nobody.
        if (titleBuilt) {
            EXPECT_EQ(line.find("call dropped"), std::string::npos) << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, AppBotTest, ::testing::Values(3, 11));

}  // namespace
