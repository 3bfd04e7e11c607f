// Sessions recorded with --record and played again with --replay: the bot's
// session replayed twice reaches the same final frame and the same player
// data; files that are not whole replays of this format are refused before
// any player data is touched.
#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Every row of every table, in order, as text.
std::string dumpDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "<cannot open " + path + ">";
    }
    std::vector<std::string> tables;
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
        sqlite3_exec(
            db, ("SELECT * FROM \"" + table + "\" ORDER BY 1").c_str(),
            [](void* out, int n, char** values, char**) {
                auto* s = static_cast<std::string*>(out);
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
    static const std::regex identity(R"re("(id|userName|pushId|pushRegId)":"[^"]*")re");
    return std::regex_replace(text, identity, "\"$1\":\"*\"");
}

struct ReplayRun {
    std::string dir, shot;
};

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = zktest::freshFolder("zk-replay");
        recording = root + "/session.zkr";
    }
    void TearDown() override { fs::remove_all(root); }
    std::string root, recording;
};

TEST_F(ReplayTest, ABotSessionReplayedTwiceGivesTheSameFrameAndData) {
    auto recorded = zktest::runZarketa({"--headless", "--seconds", "20", "--seed", "7", "--quiet", "--data-dir",
                                        root + "/recorded", "--record", recording});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    const std::string file = zktest::readFile(recording);
    ASSERT_NE(file.find("touch began"), std::string::npos) << "the bot's taps are recorded";

    std::vector<ReplayRun> runs;
    for (const char* name : {"first", "second"}) {
        ReplayRun run{root + "/" + name, root + "/" + name + ".png"};
        auto replayed = zktest::runZarketa(
            {"--replay", recording, "--screenshot", run.shot, "--quiet", "--data-dir", run.dir});
        ASSERT_EQ(replayed.exitCode, 0) << replayed.output;
        runs.push_back(run);
    }
    const std::string shot = zktest::readFile(runs[0].shot);
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(shot, zktest::readFile(runs[1].shot)) << "the two replays drew different final frames";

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
    const std::string withoutEnd = whole.substr(0, whole.rfind("end "));
    std::string otherFormat = whole;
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bad = root + "/bad.zkr";
        std::ofstream(bad, std::ios::binary) << c.bytes;
        const std::string data = root + "/untouched";
        for (const char* mode : {"--headless", "--screenshot"}) {
            std::vector<std::string> args{"--replay", bad, "--data-dir", data, mode};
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
    for (int i = 0; i < 60; ++i) at = whole.find("step ", at) + 1;
    at = whole.find('\n', at) + 1;
    std::string withAdvert = whole.substr(0, at) + "advert\npass 0x1.8p+1\n" + whole.substr(at);
    const std::regex endLine(R"(end (\d+) (\d+)\n$)");
    std::smatch end;
    ASSERT_TRUE(std::regex_search(whole, end, endLine)) << whole.substr(whole.size() - 40);
    withAdvert = std::regex_replace(withAdvert, endLine, "end $1 " + std::to_string(std::stol(end[2]) + 2) + "\n");
    // The first format had no replies: a recording's "net" and "reply" lines go,
    // and the end line counts what stays.
    static const std::regex replyLine(R"((^|\n)(net|reply) \d+(?=\n))");
    std::string firstFormat = std::regex_replace(whole, replyLine, "");
    const long replies = static_cast<long>(
        std::distance(std::sregex_iterator(whole.begin(), whole.end(), replyLine), std::sregex_iterator()));
    firstFormat.replace(0, firstFormat.find('\n'), "zarketa-replay 1");
    firstFormat = std::regex_replace(firstFormat, endLine, "end $1 " + std::to_string(std::stol(end[2]) - replies) + "\n");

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
        EXPECT_EQ(run.output.find("Advertisement:") != std::string::npos, c.advert) << run.output;
        EXPECT_EQ(run.output.find("Ad was clicked...") != std::string::npos, c.advert) << run.output;
    }
}

// The recording holds the options given, the --social values (names,
// e-mail) among them: owner-only, also when it replaces a file open to others.
TEST_F(ReplayTest, RecordingsAreOwnerOnly) {
    for (bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "replacing a file of mode 0644" : "a new file");
        const std::string file = root + (replacing ? "/old.zkr" : "/new.zkr");
        if (replacing) {
            std::ofstream(file) << "an older recording\n";
            ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        }
        const mode_t previous = ::umask(022);
        auto run = zktest::runZarketa({"--headless", "--seconds", "1", "--seed", "2", "--quiet", "--social",
                                       "email=ada@example.org", "--data-dir", root + "/data", "--record", file});
        ::umask(previous);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_NE(zktest::readFile(file).find("option --social email=ada@example.org\n"), std::string::npos);
    }
}

// A path that is no replay file, or one far larger than any recording, is
// refused while it is read (never read whole first), with a message, and
// touches no player data.
TEST_F(ReplayTest, FoldersDevicesAndOversizedFilesAreRefusedWhileReading) {
    const std::string header = "zarketa-replay 3\nseed 1\noption --screen game\nframe 0x1.ep+10 0x1.0ep+10\n";
    // Past the size limit on disk (sparse: no time spent writing it).
    const std::string large = root + "/large.zkr";
    std::ofstream(large, std::ios::binary) << header;
    fs::resize_file(large, (64u << 20) + 1);
    // Past the size limit through a pipe, where no size is known beforehand:
    // valid lines without end, until the reader goes.
    const std::string pipe = root + "/endless.zkr";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto ignorePipe = std::signal(SIGPIPE, SIG_IGN);  // the reader leaves first
    std::thread writer([&] {
        const int fd = ::open(pipe.c_str(), O_WRONLY);
        if (fd < 0) return;
        std::string steps;
        while (steps.size() < (1u << 20)) steps += "step 0x1.111112p-6\n";
        bool ok = ::write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size());
        for (long long written = 0; ok && written < (256ll << 20); written += static_cast<long long>(steps.size()))
            ok = ::write(fd, steps.data(), steps.size()) == static_cast<ssize_t>(steps.size());
        ::close(fd);
    });
    struct Case {
        const char* name;
        std::string path;
        const char* says;
        long maxKilobytes;  // 0: the lines up to the limit are kept, as a replay's are
    } cases[] = {
        {"a folder", root, "is a folder", 200 * 1024},
        {"a device without end", "/dev/zero", "line 1 is longer than", 200 * 1024},
        {"a file past the size limit", large, "larger than 64 MiB", 200 * 1024},
        {"a pipe past the size limit", pipe, "larger than 64 MiB", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = root + "/untouched";
        fs::remove_all(data);
        auto run = zktest::runZarketa({"--replay", c.path, "--headless", "--data-dir", data});
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output.substr(0, 2000);
        EXPECT_NE(run.output.find("nothing was played"), std::string::npos) << run.output.substr(0, 2000);
        EXPECT_FALSE(fs::exists(data)) << "the player data folder was made";
        if (c.maxKilobytes) {
            EXPECT_LT(run.peakKilobytes, c.maxKilobytes) << "read whole before it was refused";
        }
    }
    // A writer still waiting for a reader is let go.
    if (const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    writer.join();
    std::signal(SIGPIPE, ignorePipe);
}

// Numbers a replay hands the engine must fit it: touch points within the
// float range, frame sizes within what --window takes (64 to 16384 pixels).
// Anything else is refused with the line it stands on.
TEST_F(ReplayTest, NumbersOutOfRangeAreRefusedWithTheirLine) {
    auto recorded = zktest::runZarketa({"--headless", "--seconds", "3", "--seed", "7", "--quiet", "--data-dir",
                                        root + "/recorded", "--record", recording});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    std::vector<std::string> lines;
    {
        std::istringstream in(zktest::readFile(recording));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    ASSERT_EQ(lines[3].rfind("frame ", 0), 0u) << lines[3];
    std::size_t touch = 0;
    while (touch < lines.size() && lines[touch].rfind("touch began ", 0) != 0) ++touch;
    ASSERT_LT(touch, lines.size()) << "the bot tapped nothing";
    const std::string touchStart = lines[touch].substr(0, lines[touch].find(' ', 12) + 1);  // "touch began ID "

    struct Case {
        const char* name;
        std::size_t line;  // index of the line replaced (or, with insert, added before)
        std::string text;
        bool insert;
    } cases[] = {
        {"a frame width past the float range", 3, "frame 0x1p+1023 0x1.0ep+10", false},
        {"a frame height past the float range", 3, "frame 0x1.ep+10 1e308", false},
        {"a frame wider than --window takes", 3, "frame 0x1.388p+14 0x1.0ep+10", false},
        {"a frame narrower than --window takes", 3, "frame 0x1p+5 0x1.0ep+10", false},
        {"a touch x past the float range", touch, touchStart + "0x1p+1023 0x1p+8", false},
        {"a touch y past the float range", touch, touchStart + "0x1p+8 -1e308", false},
        {"a resize past the float range", 5, "size 1e308 0x1.0ep+10", true},
        {"a resize taller than --window takes", 5, "size 0x1.ep+10 100000", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> edited = lines;
        if (c.insert) edited.insert(edited.begin() + static_cast<long>(c.line), c.text);
        else edited[c.line] = c.text;
        std::string bytes;
        for (const std::string& line : edited) bytes += line + "\n";
        const std::string bad = root + "/bad.zkr";
        std::ofstream(bad, std::ios::binary) << bytes;
        const std::string data = root + "/untouched";
        fs::remove_all(data);
        auto run = zktest::runZarketa({"--replay", bad, "--headless", "--data-dir", data});
        EXPECT_EQ(run.exitCode, 1) << run.output.substr(0, 2000);
        EXPECT_NE(run.output.find("damaged at line " + std::to_string(c.line + 1) + ":"), std::string::npos)
            << run.output.substr(0, 2000);
        EXPECT_FALSE(fs::exists(data)) << "the player data folder was made";
    }
}

TEST_F(ReplayTest, OptionsThatTheFileDecidesAreRefusedWithIt) {
    auto run = zktest::runZarketa({"--replay", recording, "--seed", "4", "--headless"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("--seed does not go with --replay"), std::string::npos) << run.output;
}

}  // namespace
