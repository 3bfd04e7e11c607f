/*
 * Checks a persistent key-value settings store against real files in a temporary folder. The store
 * is one instance per process, so the fixture drops it and points the path at its own file before
 * each test. Reopening means destroying the instance and asking for it again, so that values have
 * to come back from the file. Durability is tested by letting a forked child write and die by
 * SIGKILL before the parent opens the same file. The tests for damaged, unopenable and read-only
 * files also compare file contents and captured log lines, which pins both what happens to the
 * data and how it is reported.
 */
#include "engine/storage/UserDefault.h"

#include "engine/platform/FileUtils.h"
#include "engine/testing/LogCapture.h"
#include "engine/testing/TempDir.h"
#include "engine/testing/Unprivileged.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using engine::UserDefault;
namespace fs = std::filesystem;

namespace {

// Runs `writes` in a child process that is then killed with SIGKILL before
// it can close anything; true when the child died so.
bool killedAfter(const std::function<void()>& writes) {
    // The child gets a copy of the parent's memory, including the database path set by the
    // fixture. Callers close the parent's store first, because an SQLite connection must not be
    // carried across a fork.
    pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The callback may leave early with _exit(1) to report a failed check; the signal test
        // below then turns that into false.
        writes();
        ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    // An ordinary exit, whatever its code, gives false, so a child that ended before the kill
    // cannot be mistaken for a crashed one.
    return ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Gives each test its own folder, database path and log capture. gtest builds a new fixture object
// per test, so files do not carry over, but the store instance and its path are global and have to
// be reset by hand.
class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old instance goes before the path changes, so the next getInstance() opens the new
        // file. The tests that switch paths themselves keep the same order.
        UserDefault::destroyInstance();
        UserDefault::setDatabasePath(dbPath);
    }
    void TearDown() override {
        // TearDown runs before the fixture's members are destroyed, so the store is closed while
        // its folder still exists.
        UserDefault::destroyInstance();
        UserDefault::setDatabasePath("");
    }
    // Pointers taken from getInstance() before this call are stale afterwards, which is why the
    // tests assign the result back to their own variable.
    UserDefault* reopen() {
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }
    // Copies moved aside, without their -wal and -shm companions.
    std::vector<std::string> asideFiles() const {
        std::vector<std::string> names;
        // Looks only at the top level of the folder, which is enough because the tests that use it
        // put their files directly in root.
        for (const auto& e : fs::directory_iterator(root)) {
            std::string name = e.path().filename().string();
            bool journal = name.ends_with("-wal") || name.ends_with("-shm");
            if (name.find(".corrupt-") != std::string::npos && !journal) names.push_back(name);
        }
        // Directory iteration has no defined order, so the names are sorted to give the same
        // result on each run.
        std::sort(names.begin(), names.end());
        return names;
    }
    // A file that cannot be opened reads as an empty string, so a missing file and an empty one
    // look the same to callers. Compare against known non-empty content when the file's presence
    // matters.
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Declaration order matters here: root and dbPath are initialised from dir, so dir has to be
    // constructed first.
    engine::TempDir dir{"zk-userdefault"};
    const std::string root = dir.path();
    const std::string dbPath = dir.file("settings.db");
    engine::LogCapture logs;
};

TEST_F(UserDefaultTest, ValuesSurviveReopenAndDefaultsFillGaps) {
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_TRUE(ud->isPersistent());
    // Asking for the same missing key with both defaults shows that the caller's default is
    // returned and that the first read did not store its own.
    EXPECT_TRUE(ud->getBoolForKey("sound", true));
    EXPECT_FALSE(ud->getBoolForKey("sound", false));
    EXPECT_EQ(ud->getIntegerForKey("highscore", 0), 0);
    EXPECT_EQ(ud->getStringForKey("UserProfile", "none"), "none");

    // Quotes and SQL text, used below as both key and value, would break a store that pastes
    // strings into its statements instead of binding them.
    const std::string tricky = "it's \"quoted\"'); DROP TABLE settings; --";
    ud->setBoolForKey("sound", true);
    ud->setIntegerForKey("highscore", 1234);
    ud->setIntegerForKey("negative", -5);
    ud->setStringForKey("UserProfile", R"({"name":"Zoë"})");
    ud->setStringForKey(tricky, tricky);
    ud->setStringForKey("empty", "");
    ud->setIntegerForKey("highscore", 1500);  // overwrite
    ud->flush();

    ud = reopen();
    EXPECT_TRUE(ud->getBoolForKey("sound", false));
    EXPECT_EQ(ud->getIntegerForKey("highscore", 0), 1500);
    EXPECT_EQ(ud->getIntegerForKey("negative", 0), -5);
    EXPECT_EQ(ud->getStringForKey("UserProfile"), R"({"name":"Zoë"})");
    EXPECT_EQ(ud->getStringForKey(tricky), tricky);
    EXPECT_EQ(ud->getStringForKey("empty", "default"), "");
    // No flush follows, so the deletion itself has to reach the file; the default 7 coming back
    // instead of 1500 proves that it did.
    ud->deleteValueForKey("highscore");
    ud = reopen();
    EXPECT_EQ(ud->getIntegerForKey("highscore", 7), 7);
    // Ordinary use is silent, including reads of keys that do not exist.
    EXPECT_TRUE(logs.lines().empty());
}

TEST_F(UserDefaultTest, DefaultLocationIsTheWritableFolder) {
    // The data folder has not been created by the test, so finding the file in it below also shows
    // that the folder is made on demand.
    engine::FileUtils::getInstance()->setWritablePath(root + "/data");
    UserDefault::setDatabasePath("");
    EXPECT_EQ(UserDefault::getDatabasePath(), root + "/data/settings.db");
    UserDefault::getInstance()->setIntegerForKey("rank", 3);
    EXPECT_TRUE(fs::exists(root + "/data/settings.db"));
    // The changed writable path lives in a process-wide instance and would otherwise leak into
    // later tests.
    engine::FileUtils::destroyInstance();
}

TEST_F(UserDefaultTest, FlushedValueSurvivesKillNine) {
    // The parent has no store open at this point, since SetUp destroyed it, so the child opens its
    // own connection.
    ASSERT_TRUE(killedAfter([] {
        UserDefault* ud = UserDefault::getInstance();
        ud->setIntegerForKey("all_games_kill", 4321);
        ud->setStringForKey("UserProfile", "{\"id\":9}");
        ud->setBoolForKey("facebook_like", true);
        ud->flush();
    }));

    UserDefault* ud = reopen();
    EXPECT_EQ(ud->getIntegerForKey("all_games_kill", 0), 4321);
    EXPECT_EQ(ud->getStringForKey("UserProfile"), "{\"id\":9}");
    EXPECT_TRUE(ud->getBoolForKey("facebook_like", false));
}

// Callers such as the career counts never flush: every set must be on disk
// when it returns, so a store that buffers until flush() fails here.
TEST_F(UserDefaultTest, UnflushedValueSurvivesKillNine) {
    // An older value on disk makes a lost write visible: the parent would read 1 instead of 4322.
    UserDefault::getInstance()->setIntegerForKey("all_games_kill", 1);
    // Closes the parent's connection before the fork.
    UserDefault::destroyInstance();
    ASSERT_TRUE(killedAfter([] {
        UserDefault* ud = UserDefault::getInstance();
        ud->setIntegerForKey("all_games_kill", 4322);
        ud->setStringForKey("UserProfile", "{\"id\":10}");
        // This key was never set here, so the deletion finds nothing and must not disturb the
        // writes around it.
        ud->deleteValueForKey("facebook_like");
        ud->setBoolForKey("sound", true);
    }));

    UserDefault* ud = reopen();
    EXPECT_EQ(ud->getIntegerForKey("all_games_kill", 0), 4322);
    EXPECT_EQ(ud->getStringForKey("UserProfile"), "{\"id\":10}");
    EXPECT_TRUE(ud->getBoolForKey("sound", false));
}

// A batch is stored all or none: killed inside it, the file keeps the old
// values; once the outermost batch has ended, every value is on disk.
TEST_F(UserDefaultTest, BatchIsStoredAllOrNoneWhenTheOutermostEnds) {
    // Committed starting values: if the killed batch leaves no trace, exactly 10 and 3 are read
    // back.
    UserDefault::getInstance()->setIntegerForKey("all_games_kill", 10);
    UserDefault::getInstance()->setIntegerForKey("highscore", 3);
    UserDefault::destroyInstance();
    ASSERT_TRUE(killedAfter([] {
        UserDefault* ud = UserDefault::getInstance();
        UserDefault::Batch outer;
        ud->setIntegerForKey("all_games_kill", 25);
        {
            // Ending a nested batch must not commit. If it did, the parent would find 15 for the
            // high score after the kill.
            UserDefault::Batch inner;
            ud->setIntegerForKey("highscore", 15);
        }
        ud->deleteValueForKey("all_games_kill");
        ud->setIntegerForKey("all_games_kill", 26);  // read back from memory at once
        // A gtest failure recorded in the child would never reach the parent. Exiting normally
        // makes killedAfter return false instead, so the assertion around it fails.
        if (ud->getIntegerForKey("all_games_kill") != 26) ::_exit(1);
        ::raise(SIGKILL);  // while the outer batch is open
    }));
    UserDefault* ud = reopen();
    // Reading 10 rules out both the written 25 and 26 and the deletion, which would have given the
    // default 0.
    EXPECT_EQ(ud->getIntegerForKey("all_games_kill", 0), 10);
    EXPECT_EQ(ud->getIntegerForKey("highscore", 0), 3);

    // Closes the store reopened above, so that the second child does not inherit an open
    // connection.
    UserDefault::destroyInstance();
    ASSERT_TRUE(killedAfter([] {
        UserDefault* ud = UserDefault::getInstance();
        {
            // This batch ends with its scope, before the kill, so both values must be on disk
            // without a flush.
            UserDefault::Batch booking;
            ud->setIntegerForKey("all_games_kill", 25);
            ud->setIntegerForKey("highscore", 15);
        }
        ud->setBoolForKey("sound", true);  // after the batch: on its own again
    }));
    ud = reopen();
    EXPECT_EQ(ud->getIntegerForKey("all_games_kill", 0), 25);
    EXPECT_EQ(ud->getIntegerForKey("highscore", 0), 15);
    EXPECT_TRUE(ud->getBoolForKey("sound", false));

    // A store closed while a batch is open commits what the batch wrote.
    {
        UserDefault::Batch booking;
        UserDefault::getInstance()->setIntegerForKey("rank", 4);
        // The store goes away while the batch object still exists. Its destructor then runs after
        // the instance it was opened on is gone, and must neither lose the committed value nor log
        // anything.
        UserDefault::destroyInstance();
    }
    EXPECT_EQ(reopen()->getIntegerForKey("rank", 0), 4);
    EXPECT_TRUE(logs.lines().empty());
}

TEST_F(UserDefaultTest, GarbageFileIsMovedAsideAndAFreshStoreStarts) {
    std::string garbage(4096, '\0');
    // A fixed pattern, starting 7, 138, 18, that lacks SQLite's file header. Being the same on
    // each run, it can be compared byte for byte with the file that was moved aside.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 131 + 7) % 251);
    std::ofstream(dbPath, std::ios::binary) << garbage;
    std::ofstream(dbPath + "-wal", std::ios::binary) << "stale journal";

    UserDefault* ud = UserDefault::getInstance();
    EXPECT_EQ(ud->getIntegerForKey("highscore", 11), 11);
    // Recovery is reported exactly once, naming the file and carrying SQLite's own reason for
    // rejecting it.
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_NE(logs.lines()[0].find(dbPath), std::string::npos) << logs.lines()[0];
    EXPECT_NE(logs.lines()[0].find("not a database"), std::string::npos) << logs.lines()[0];

    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(root + "/" + aside[0]), garbage);
    // The journal goes with the file it belongs to, untouched.
    EXPECT_EQ(readFile(root + "/" + aside[0] + "-wal"), "stale journal");

    // The replacement store is a real file at the original path and not a fallback in memory.
    EXPECT_TRUE(ud->isPersistent());
    ud->setIntegerForKey("highscore", 99);
    ud = reopen();
    EXPECT_EQ(ud->getIntegerForKey("highscore", 0), 99);
    // The second open found a healthy file, so nothing more was moved aside or logged.
    EXPECT_EQ(asideFiles().size(), 1u);
    EXPECT_EQ(logs.lines().size(), 1u);
}

TEST_F(UserDefaultTest, DamagedPagesAreFoundAndTheFileKept) {
    UserDefault* ud = UserDefault::getInstance();
    // 400 values of 200 characters come to at least 80,000 bytes, which spreads the table well
    // past the region overwritten below.
    for (int i = 0; i < 400; ++i) ud->setStringForKey("key" + std::to_string(i), std::string(200, 'x'));
    UserDefault::destroyInstance();  // closing checkpoints the journal into the file
    std::string bytes = readFile(dbPath);
    ASSERT_GT(bytes.size(), 3 * 4096u);
    // Bytes 4112 to 12287 are replaced. The first 4096 stay intact, so the file still starts like
    // a valid database and the damage only shows when its contents are checked.
    for (size_t i = 4096 + 16; i < 3 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);  // past the header
    std::ofstream(dbPath, std::ios::binary | std::ios::trunc) << bytes;

    ud = UserDefault::getInstance();
    // Getting the default back shows that the new store starts empty and salvages nothing from the
    // damaged file.
    EXPECT_EQ(ud->getStringForKey("key1", "default"), "default");
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_NE(logs.lines()[0].find(dbPath), std::string::npos) << logs.lines()[0];
    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    // The file set aside equals the damaged bytes exactly, so recovery did not write to it first.
    EXPECT_EQ(readFile(root + "/" + aside[0]), bytes);
}

TEST_F(UserDefaultTest, UnopenablePathKeepsValuesInMemoryAndTouchesNothing) {
    std::ofstream(root + "/plainfile") << "keep me";
    fs::create_directories(root + "/adir/inside");
    // In the first path a regular file stands where a folder is needed; in the second the database
    // path is itself a directory.
    const std::string cases[] = {root + "/plainfile/settings.db", root + "/adir"};
    for (const std::string& path : cases) {
        // Cleared before the previous case's store is destroyed, so a line logged while closing a
        // store kept in memory would be counted as well.
        logs.clear();
        UserDefault::destroyInstance();
        UserDefault::setDatabasePath(path);
        UserDefault* ud = UserDefault::getInstance();
        EXPECT_FALSE(ud->isPersistent()) << path;
        ASSERT_EQ(logs.lines().size(), 1u) << path;
        EXPECT_NE(logs.lines()[0].find(path), std::string::npos) << logs.lines()[0];
        ud->setIntegerForKey("highscore", 5);
        ud->flush();
        EXPECT_EQ(ud->getIntegerForKey("highscore", 0), 5) << path;
        // The problem is reported when the store opens; later writes and flushes must not repeat
        // it.
        EXPECT_EQ(logs.lines().size(), 1u) << logs.lines().back();
    }
    EXPECT_EQ(readFile(root + "/plainfile"), "keep me");
    EXPECT_TRUE(fs::is_directory(root + "/adir/inside"));
    EXPECT_TRUE(asideFiles().empty());
}

// A healthy store the player may read but not write keeps its settings: they
// are read and used, changes live in memory for the run, one line says why,
// and the file is neither renamed nor replaced. The child runs unprivileged so
// the modes bind even when the tests run as the superuser.
TEST_F(UserDefaultTest, HealthyFileThatCannotBeWrittenIsReadAndLeftAlone) {
    struct Case {
        const char* name;
        mode_t fileMode;
        mode_t folderMode;
        bool journalLeft;  // the last run was killed, so its journal is still there
    };
    // In the first case the folder is still writable, so renaming the file would succeed and the
    // store has to refrain by itself. In the other two the file mode allows writing, but SQLite
    // cannot create its journal files in the folder. The last also needs the leftover journal
    // read, since a killed run may have left its values only there.
    const Case cases[] = {
        {"read-only file", 0444, 0700, false},
        {"read-only folder", 0600, 0500, false},
        {"read-only folder with a journal left", 0600, 0500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::TempDir caseDir{"zk-userdefault-ro"};
        const std::string folder = caseDir.file("data");
        const std::string path = folder + "/settings.db";
        fs::create_directories(folder);
        UserDefault::destroyInstance();
        UserDefault::setDatabasePath(path);
        if (c.journalLeft) {
            ASSERT_TRUE(killedAfter([] {
                UserDefault* ud = UserDefault::getInstance();
                ud->setIntegerForKey("highscore", 77);
                ud->setStringForKey("UserProfile", "{\"id\":\"player-1\"}");
            }));
            // Without a journal on disk this case would only repeat the previous one.
            ASSERT_TRUE(fs::exists(path + "-wal"));
        } else {
            UserDefault* ud = UserDefault::getInstance();
            ud->setIntegerForKey("highscore", 77);
            ud->setStringForKey("UserProfile", "{\"id\":\"player-1\"}");
            UserDefault::destroyInstance();
        }
        // Every file by name with its content (a hash, so a failure prints
        // short); the shared-memory index is SQLite's scratch space, so only
        // its presence counts.
        auto snapshot = [&] {
            // Pairs of name and hash, so that added, renamed and changed files all make two
            // snapshots differ.
            std::vector<std::pair<std::string, size_t>> files;
            for (const auto& e : fs::directory_iterator(folder)) {
                std::string name = e.path().filename().string();
                size_t hash = name.ends_with("-shm") ? 0 : std::hash<std::string>{}(readFile(e.path().string()));
                files.emplace_back(name, hash);
            }
            std::sort(files.begin(), files.end());
            return files;
        };
        const auto before = snapshot();

        engine::testing::prepareForUnprivilegedChild(caseDir.path());
        ::chmod(path.c_str(), c.fileMode);
        ::chmod(folder.c_str(), c.folderMode);
        // Drops lines from preparing the file, so the child counts only what its own store logs.
        logs.clear();
        // The checks run in another process, so they collect their findings as text for the parent
        // to assert on; an empty result means that all of them passed.
        std::string problems = engine::testing::runUnprivileged([&] {
            std::string out;
            UserDefault::destroyInstance();
            UserDefault* ud = UserDefault::getInstance();
            if (ud->isPersistent()) out += "the store says it is persistent; ";
            if (ud->getIntegerForKey("highscore", 0) != 77) out += "the high score was not read; ";
            if (ud->getStringForKey("UserProfile") != "{\"id\":\"player-1\"}") out += "the profile was not read; ";
            ud->setIntegerForKey("highscore", 90);
            if (ud->getIntegerForKey("highscore", 0) != 90) out += "a change is not kept in memory; ";
            // Closing before the count includes lines logged during the close, for example by an
            // attempt to save the changed value.
            UserDefault::destroyInstance();
            if (logs.lines().size() != 1)
                out += "expected one log line, got " + std::to_string(logs.lines().size()) + "; ";
            else if (logs.lines()[0].find("cannot be written") == std::string::npos ||
                     logs.lines()[0].find(path) == std::string::npos)
                out += "unexpected log line: " + logs.lines()[0];
            return out;
        });
        EXPECT_EQ(problems, "");
        ::chmod(folder.c_str(), 0700);
        EXPECT_EQ(snapshot(), before);  // no byte changed, nothing renamed or added
    }
}

}  // namespace
