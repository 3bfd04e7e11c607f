// Sessions recorded with --record and played again with --replay: the bot's
// session replayed twice reaches the same final frame and the same player
// data; files that are not whole replays of this format are refused before
// any player data is touched.
#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace {

// Every row of every table, in order, as text.
std::string dumpDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    // Opened read-only, a missing database is an error instead of being created empty. SQLite may
    // hand back a handle even when opening fails, so it is closed on that path too.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        // The path is part of the text, so databases missing from two different folders do not
        // compare as equal.
        return "<cannot open " + path + ">";
    }
    std::vector<std::string> tables;
    // Names are gathered before the tables are read, sorted so that two databases with the same
    // tables list them alike. Returning 0 from the callback tells SQLite to go on to the next row.
    sqlite3_exec(
        db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name",
        [](void* out, int, char** values, char**) {
            static_cast<std::vector<std::string>*>(out)->push_back(values[0] ? values[0] : "");
            return 0;
        },
        &tables, nullptr);
    std::string text;
    for (const auto& table : tables) {
        text += "[" + table + "]\n";
        // ORDER BY 1 sorts by the first column, and the quotes let a table name that is also an
        // SQL keyword be read.
        sqlite3_exec(
            db, ("SELECT * FROM \"" + table + "\" ORDER BY 1").c_str(),
            [](void* out, int n, char** values, char**) {
                auto* s = static_cast<std::string*>(out);
                // A row of 5, null and an empty string becomes "5|NULL|" and a line end, so a null
                // stays distinct from empty text.
                for (int i = 0; i < n; ++i) *s += (values[i] ? values[i] : "NULL") + std::string(i + 1 < n ? "|" : "\n");
                return 0;
            },
            &text, nullptr);
    }
    sqlite3_close(db);
    return text;
}

// The identity the profile service and the push stand-in give a new
// player comes from the system's secure random source, so it differs from
// run to run: masked.
std::string withoutIdentity(std::string text) {
    // The raw string needs its own delimiter because the pattern itself holds a closing bracket
    // followed by a quote, which would end a plain one.
    static const std::regex identity(R"re("(id|userName|pushId|pushRegId)":"[^"]*")re");
    // The key is kept and its value masked: "id":"abc" becomes "id":"*". A key present in one dump
    // and absent from the other therefore still shows as a difference.
    return std::regex_replace(text, identity, "\"$1\":\"*\"");
}

// What one replay leaves to compare: its data folder and the picture of its final frame.
struct ReplayRun {
    std::string dir, shot;
};

// Gives each test an empty folder of its own. The recording is just a path here; a test that needs
// the file has to make it with --record first.
class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = zktest::freshFolder("zk-replay");
        recording = root + "/session.zkr";
    }
    // Runs after a failed ASSERT as well, so the folder goes either way.
    void TearDown() override { fs::remove_all(root); }
    std::string root, recording;
};

TEST_F(ReplayTest, ABotSessionReplayedTwiceGivesTheSameFrameAndData) {
    auto recorded = zktest::runZarketa({"--headless", "--seconds", "20", "--seed", "7", "--quiet", "--data-dir",
                                        root + "/recorded", "--record", recording});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    const std::string file = zktest::readFile(recording);
    // Without a touch in the file, the comparisons below would hold for a session in which nobody
    // played.
    ASSERT_NE(file.find("touch began"), std::string::npos) << "the bot's taps are recorded";

    std::vector<ReplayRun> runs;
    for (const char* name : {"first", "second"}) {
        // Separate folders keep the second replay from starting on the player data the first one
        // left.
        ReplayRun run{root + "/" + name, root + "/" + name + ".png"};
        auto replayed = zktest::runZarketa(
            {"--replay", recording, "--screenshot", run.shot, "--quiet", "--data-dir", run.dir});
        ASSERT_EQ(replayed.exitCode, 0) << replayed.output;
        runs.push_back(run);
    }
    const std::string shot = zktest::readFile(runs[0].shot);
    // Two empty strings would pass the comparison that follows.
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(shot, zktest::readFile(runs[1].shot)) << "the two replays drew different final frames";

    // The recorded run is the reference, so the replays must match the live session and not merely
    // each other. Identities are masked in the settings alone; balances have to agree exactly.
    const std::string balances = dumpDatabase(root + "/recorded/balances.db");
    const std::string settings = withoutIdentity(dumpDatabase(root + "/recorded/settings.db"));
    for (const ReplayRun& run : runs) {
        EXPECT_EQ(dumpDatabase(run.dir + "/balances.db"), balances);
        EXPECT_EQ(withoutIdentity(dumpDatabase(run.dir + "/settings.db")), settings);
    }

    // Headless, the replay scores what the bot scored.
    auto headless = zktest::runZarketa({"--replay", recording, "--headless", "--quiet", "--data-dir", root + "/h"});
    ASSERT_EQ(headless.exitCode, 0) << headless.output;
    std::smatch bot, again;
    // Matches the totals in the closing summary up to the semicolon, so what follows it is not
    // compared. The optional group covers a run that stops in the middle of a game.
    const std::regex done(R"(\d+ games, \d+ kills, \d+ coins, \d+ hearts used, best \d+, career \d+( \(and \d+ kills in the unfinished game\))?;)");
    ASSERT_TRUE(std::regex_search(recorded.output, bot, done)) << recorded.output;
    ASSERT_TRUE(std::regex_search(headless.output, again, done)) << headless.output;
    EXPECT_EQ(bot.str(), again.str());
}

TEST_F(ReplayTest, FilesThatAreNotWholeReplaysAreRefusedAndTouchNoData) {
    auto recorded = zktest::runZarketa({"--headless", "--seconds", "2", "--seed", "3", "--quiet", "--data-dir",
                                        root + "/recorded", "--record", recording});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    const std::string whole = zktest::readFile(recording);
    // Searching from the back finds the closing line, so the records before it stay complete and
    // the missing end is the sole defect.
    const std::string withoutEnd = whole.substr(0, whole.rfind("end "));
    std::string otherFormat = whole;
    // Replaces the header up to its line break and leaves the records as they were, so the version
    // number alone must cause the refusal.
    otherFormat.replace(0, otherFormat.find('\n'), "zarketa-replay 99");

    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"cut at its end line", withoutEnd, "cut short"},
        {"cut mid-line", whole.substr(0, whole.size() / 2), "cut short"},
        {"another format", otherFormat, "another version"},
        {"not a replay", "{\"id\": 1}\n", "not a zarketa replay"},
        {"an image", zktest::readFile(ZK_BINARY_DIR "/assets/sky.png").substr(0, 2000), "not a zarketa replay"},
        {"empty", "", "not a zarketa replay"},
        {"a damaged line", whole.substr(0, whole.find("step")) + "step soon\n" + whole.substr(whole.find("step")),
         "damaged"},
    };
    // Both modes are tried on each file, since each must refuse it before making the data folder
    // or a picture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bad = root + "/bad.zkr";
        std::ofstream(bad, std::ios::binary) << c.bytes;
        const std::string data = root + "/untouched";
        for (const char* mode : {"--headless", "--screenshot"}) {
            std::vector<std::string> args{"--replay", bad, "--data-dir", data, mode};
            // The picture's path is the value of --screenshot, so it has to follow that option
            // directly.
            if (std::string(mode) == "--screenshot") args.push_back(root + "/shot.png");
            auto run = zktest::runZarketa(args);
            EXPECT_EQ(run.exitCode, 1) << run.output;
            EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
            EXPECT_FALSE(fs::exists(data)) << "the player data folder was made";
            EXPECT_FALSE(fs::exists(root + "/shot.png"));
        }
    }
}

// The window's advertisement key is recorded ("advert") and played back at
// the same moment; its view ends when the phone's time has passed. A file of
// the first format (which had no such record) still plays.
TEST_F(ReplayTest, TheAdvertisementKeyPlaysBackAndOlderFilesStillPlay) {
    auto recorded = zktest::runZarketa({"--headless", "--screen", "points", "--seconds", "3", "--seed", "5", "--quiet",
                                        "--data-dir", root + "/recorded", "--record", recording});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    const std::string whole = zktest::readFile(recording);
    // After the first second: the key, then three seconds of the phone's time.
    std::size_t at = 0;
    // Adding 1 moves past the start of the match, so the next search finds the following step.
    // After 60 rounds the position lies in the 60th step line; the recording must hold at least
    // that many.
    for (int i = 0; i < 60; ++i) at = whole.find("step ", at) + 1;
    // Moves to the start of the next line, so the insertion does not split a record.
    at = whole.find('\n', at) + 1;
    // The number is hexadecimal floating point: 1.5 times 2 to the power 1, which is 3 seconds.
    std::string withAdvert = whole.substr(0, at) + "advert\npass 0x1.8p+1\n" + whole.substr(at);
    const std::regex endLine(R"(end (\d+) (\d+)\n$)");
    std::smatch end;
    ASSERT_TRUE(std::regex_search(whole, end, endLine)) << whole.substr(whole.size() - 40);
    // The end line counts steps, then records. The two added lines are records but not steps, so
    // "end 180 190" would become "end 180 192"; with the old count the file would contradict
    // itself.
    withAdvert = std::regex_replace(withAdvert, endLine, "end $1 " + std::to_string(std::stol(end[2]) + 2) + "\n");
    std::string firstFormat = whole;
    firstFormat.replace(0, firstFormat.find('\n'), "zarketa-replay 1");

    struct Case {
        const char* name;
        std::string bytes;
        bool advert;
    } cases[] = {{"with the advertisement key", withAdvert, true}, {"of the first format", firstFormat, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = root + "/" + (c.advert ? "advert" : "first") + ".zkr";
        std::ofstream(file, std::ios::binary) << c.bytes;
        auto run = zktest::runZarketa(
            {"--replay", file, "--headless", "--verbose", "--data-dir", root + "/" + (c.advert ? "a" : "f")});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // Comparing with the flag checks both ways: the messages must appear with the key and be
        // absent without it.
        EXPECT_EQ(run.output.find("Advertisement:") != std::string::npos, c.advert) << run.output;
        EXPECT_EQ(run.output.find("Ad was clicked...") != std::string::npos, c.advert) << run.output;
    }
}

// No recording is made here, so the refusal has to come from the options themselves and not from
// reading the file.
TEST_F(ReplayTest, OptionsThatTheFileDecidesAreRefusedWithIt) {
    auto run = zktest::runZarketa({"--replay", recording, "--seed", "4", "--headless"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("--seed does not go with --replay"), std::string::npos) << run.output;
}

}  // namespace
