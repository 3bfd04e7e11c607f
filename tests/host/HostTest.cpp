// The zarketa program as a player runs it: a stop signal in every mode, a
// service database that cannot be used, the data folder's modes.
#include "HostRunSupport.h"

#include "engine/testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string lastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

size_t countLines(const std::string& text, const std::string& part) {
    size_t n = 0, start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (text.substr(start, end - start).find(part) != std::string::npos) ++n;
        start = end + 1;
    }
    return n;
}

// SIGTERM and SIGINT stop every mode cleanly: the director ends, the stores
// are closed (SQLite removes a database's journal when its last connection
// closes), the host's final line says what stopped it, on the terminal and
// as the log file's last line, and the status is 128 + the signal's number.
TEST(HostSignals, TermAndIntStopEveryModeCleanly) {
    struct Mode {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> env;
        const char* running;  // output that shows the mode is under way
        const char* finalLine;
    };
    // The GL driver SDL loads for the window keeps allocations in modules it
    // unloads again, which a leak check would count against the game.
    const std::vector<std::string> windowEnv{"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                             "ASAN_OPTIONS=detect_leaks=0"};
    engine::TempDir shared{"zk-host-signal-recording"};
    // Ten minutes of frames, which the window plays in real time.
    const std::string recording = shared.file("long.zkr");
    {
        hosttest::Run record({"--headless", "--seconds", "600", "--seed", "4", "--quiet", "--data-dir",
                              shared.file("data"), "--record", recording});
        ASSERT_EQ(record.wait(), 0) << record.output().substr(0, 2000);
    }
    for (int sig : {SIGTERM, SIGINT}) {
        const std::string sigName = sig == SIGTERM ? "SIGTERM" : "SIGINT";
        engine::TempDir dir{"zk-host-signal"};
        const Mode modes[] = {
            {"headless", {"--headless", "--seconds", "604800", "--seed", "3"}, {}, "zarketa: start:",
             "zarketa: stopped by "},
            {"app", {"--headless", "--app", "--seconds", "604800", "--seed", "3"}, {}, "zarketa: start:",
             "zarketa: stopped by "},
            {"screenshot", {"--screenshot", dir.file("shot.png"), "--after", "604800", "--verbose"}, {},
             "profile service running in-process", "before the screenshot; nothing written"},
            {"window", {"--mute"}, windowEnv, "window (", "zarketa: stopped by "},
            {"window replay", {"--replay", recording, "--mute"}, windowEnv, "window (", "zarketa: stopped by "},
        };
        for (const Mode& m : modes) {
            SCOPED_TRACE(std::string(m.name) + " " + sigName);
            const std::string data = dir.file(std::string(m.name) + "-data");
            std::vector<std::string> args = m.args;
            args.insert(args.end(), {"--data-dir", data});
            hosttest::Run run(args, m.env);
            if (!run.waitFor(m.running)) {
                if (run.output().find("no display") != std::string::npos) continue;  // no SDL offscreen driver
                FAIL() << "never got under way:\n" << run.output().substr(0, 2000);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            run.signal(sig);
            EXPECT_EQ(run.wait(), 128 + sig) << lastLine(run.output());
            EXPECT_EQ(run.killedBy(), 0) << "ended by the signal itself";
            const std::string last = lastLine(run.output());
            EXPECT_NE(last.find(m.finalLine), std::string::npos) << last;
            EXPECT_NE(last.find(sigName), std::string::npos) << last;
            const std::string logLast = lastLine(readFile(data + "/zarketa.log"));
            EXPECT_TRUE(logLast.ends_with(" " + last)) << "log: " << logLast << "\nterminal: " << last;
            for (const auto& e : fs::directory_iterator(data)) {
                const std::string name = e.path().filename().string();
                EXPECT_FALSE(name.ends_with("-wal") || name.ends_with("-shm")) << name << " left open";
            }
            EXPECT_TRUE(fs::exists(data + "/settings.db"));
        }
    }
}

// A stop while the replay is still being read (here it comes slowly through
// a pipe) ends the program cleanly too, before anything is played or made.
TEST(HostSignals, AStopWhileAReplayIsReadEndsCleanly) {
    for (int sig : {SIGTERM, SIGINT}) {
        const std::string sigName = sig == SIGTERM ? "SIGTERM" : "SIGINT";
        SCOPED_TRACE(sigName);
        engine::TempDir dir{"zk-host-signal-load"};
        const std::string pipe = dir.file("slow.zkr");
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        const std::string data = dir.file("data");
        hosttest::Run run({"--replay", pipe, "--headless", "--data-dir", data});
        // The writer's end opens once the program reads; then the replay's
        // first lines come, and the rest never does.
        int fd = -1;
        for (int i = 0; i < 1000 && fd < 0; ++i) {
            fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_GE(fd, 0) << "the program never opened the replay:\n" << run.output();
        const std::string start = "zarketa-replay 3\nseed 1\noption --screen game\n";
        ASSERT_EQ(::write(fd, start.data(), start.size()), static_cast<ssize_t>(start.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run.signal(sig);
        EXPECT_EQ(run.wait(), 128 + sig) << run.output();
        ::close(fd);
        EXPECT_EQ(run.killedBy(), 0) << "ended by the signal itself";
        EXPECT_EQ(lastLine(run.output()),
                  "zarketa: stopped by " + sigName + " while reading the replay; nothing was played");
        EXPECT_FALSE(fs::exists(data));
    }
}

// A service database that cannot be used never stops the game: it plays
// offline, one line says why and where the file is, and the file is kept.
TEST(HostServiceDatabase, AnUnusableServiceDatabaseMeansOfflinePlay) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"not a database", [](const std::string& p) { std::ofstream(p, std::ios::binary) << std::string(8192, 'Z'); }},
        {"a folder", [](const std::string& p) { fs::create_directories(p + "/inside"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::TempDir dir{"zk-host-service"};
        const std::string data = dir.file("data");
        fs::create_directories(data);
        const std::string path = data + "/service.db";
        c.make(path);
        hosttest::Run run({"--headless", "--seconds", "20", "--seed", "5", "--data-dir", data});
        EXPECT_EQ(run.wait(), 0) << run.output().substr(0, 3000);
        EXPECT_EQ(countLines(run.output(), "playing offline"), 1u) << run.output().substr(0, 3000);
        EXPECT_EQ(countLines(run.output(), "playing offline") && countLines(run.output(), path), 1u);
        EXPECT_NE(lastLine(run.output()).find("zarketa: done: "), std::string::npos) << lastLine(run.output());
        EXPECT_NE(lastLine(run.output()).find("; 20 s simulated"), std::string::npos) << lastLine(run.output());
        if (std::string(c.name) == "not a database") EXPECT_EQ(readFile(path), std::string(8192, 'Z'));
        else EXPECT_TRUE(fs::is_directory(path + "/inside"));
    }
}

// The data folder holds the id a login sends and the profile's personal
// data: owner-only (0700), and every file the game writes there 0600, in a
// fresh folder and in one an earlier version left open to others.
TEST(HostDataFolder, TheFolderAndEveryFileInItAreOwnerOnly) {
    for (bool old : {false, true}) {
        SCOPED_TRACE(old ? "an old folder" : "a fresh folder");
        engine::TempDir dir{"zk-host-modes"};
        const std::string data = dir.file("nested/data");
        std::vector<std::string> oldFiles;
        if (old) {
            // A first run leaves every file, then the modes of an earlier version are put back.
            hosttest::Run first({"--headless", "--seconds", "20", "--seed", "2", "--data-dir", data});
            ASSERT_EQ(first.wait(), 0) << first.output().substr(0, 2000);
            std::ofstream(data + "/settings.db.corrupt-20250101-000000") << "old copy";
            ::chmod(data.c_str(), 0755);
            for (const auto& e : fs::directory_iterator(data)) {
                ::chmod(e.path().c_str(), 0644);
                oldFiles.push_back(e.path().filename().string());
            }
        }
        hosttest::Run run({"--headless", "--seconds", "20", "--seed", "2", "--data-dir", data});
        ASSERT_EQ(run.wait(), 0) << run.output().substr(0, 2000);
        struct stat st {};
        ASSERT_EQ(::stat(data.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(data)) {
            names.push_back(e.path().filename().string());
            ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << e.path().filename();
        }
        for (const char* expected : {"settings.db", "balances.db", "service.db", "push_ids.json"})
            EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
        EXPECT_EQ(countLines(run.output(), "made it owner-only"), old ? 1u : 0u);
        EXPECT_EQ(countLines(run.output(), "owner-only"), old ? 2u : 0u) << run.output().substr(0, 2000);
    }
}

}  // namespace
