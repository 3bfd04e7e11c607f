// A session recorded in the game's window (under a virtual X display) plays
// again the same way headless, offscreen and in the window: the same player
// data, the same games.
#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

// Xvfb on a display number it picks itself.
class VirtualDisplay {
public:
    // Starts Xvfb as a child and waits until it reports its display number through the pipe. Xvfb
    // writes the number once it can take connections, so a game started after this finds the
    // display ready. When the pipe, the fork or the program fails, the name stays empty.
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            close(fds[0]);
            // The descriptor number can be passed as text because a plain pipe() end stays open
            // across exec under the same number.
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x900x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            // Reached only when execlp fails. _exit ends the child without running the exit
            // handlers or flushing the buffers it copied from the test process.
            _exit(127);
        }
        // The parent must drop its own write end: while it is open, the read below would never see
        // end of file if Xvfb died, and the test would hang.
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(fds[0]);
        if (!number.empty()) _name = ":" + number;
    }
    ~VirtualDisplay() {
        // The pid is still -1 after a failed pipe or fork, and kill(-1, ...) would signal every
        // process the user may signal.
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            // Reaps the child, so no zombie is left and the server has ended when this returns.
            waitpid(_pid, nullptr, 0);
        }
    }
    const std::string& name() const { return _name; }

private:
    pid_t _pid = -1;
    std::string _name;
};

// Gives the rows of a query as text, columns joined by "|" and a newline after each row: a row of
// isNew and 1 becomes "isNew|1". A database that cannot be opened gives an empty text.
std::string table(const std::string& db, const std::string& query) {
    sqlite3* h = nullptr;
    std::string text;
    // Read-only, so a missing file is an error and is not created empty by looking at it.
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        sqlite3_exec(
            h, query.c_str(),
            [](void* out, int n, char** v, char**) {
                auto* s = static_cast<std::string*>(out);
                for (int i = 0; i < n; ++i) *s += (v[i] ? v[i] : "NULL") + std::string(i + 1 < n ? "|" : "\n");
                // Any other value would make sqlite3_exec stop at this row.
                return 0;
            },
            &text, nullptr);
    // Needed after a failed open too, as SQLite may still have made a handle; closing a null one
    // does nothing.
    sqlite3_close(h);
    return text;
}

// What the session left: settings (less the profile's random identity) and balances.
std::string playerData(const std::string& dir) {
    // Sorted by the first column, so the order in which a run inserted its rows does not matter.
    // The "--" keeps the two tables apart.
    return table(dir + "/settings.db", "SELECT * FROM settings WHERE key <> 'UserProfile' ORDER BY 1") + "--\n" +
           table(dir + "/balances.db", "SELECT * FROM balances ORDER BY 1");
}

// The game's own lines about kills and scores, in order, without their times.
std::string scoreLines(const std::string& dir) {
    // Only the matched part of a log line is kept, which is how whatever stands before it drops
    // out of the comparison.
    static const std::regex line(R"((score : \d+|missions _allGamesKill : \d+))");
    const std::string log = zktest::readFile(dir + "/zarketa.log");
    std::string out;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) out += it->str() + "\n";
    return out;
}

TEST(WindowReplay, AWindowSessionReplaysTheSameHeadlessOffscreenAndInTheWindow) {
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    const std::string root = zktest::freshFolder("zk-window-replay");
    const std::string recording = root + "/window.zkr";
    int status = -1;
    const std::string env = "DISPLAY=" + display.name() + " ";
    zktest::runCommand(env + "bash " + ZK_SOURCE_DIR + "/tests/desktop/record-window-session.sh " + ZK_ZARKETA + " " +
                           root + "/recorded " + recording,
                       status);
    ASSERT_EQ(status, 0);
    const std::string file = zktest::readFile(recording);
    // The frame size is written as hexadecimal floats: 0x1.4p+10 is 1.25 * 1024 = 1280 and
    // 0x1.68p+9 is 1.40625 * 512 = 720.
    ASSERT_NE(file.find("\nframe 0x1.4p+10 0x1.68p+9\n"), std::string::npos) << "recorded in a 1280x720 window";
    ASSERT_EQ(file.find("option --screen"), std::string::npos) << "a window session starts from the splash";
    const std::string recorded = playerData(root + "/recorded");
    // These two searches also prove that both tables were read: two empty texts would compare
    // equal below.
    ASSERT_NE(recorded.find("isNew|1"), std::string::npos) << recorded;
    ASSERT_NE(recorded.find("bomb|"), std::string::npos) << "the first game's starter power-ups: " << recorded;
    const std::string games = scoreLines(root + "/recorded");

    struct Mode {
        const char* name;
        std::vector<std::string> args;
        std::string prefix;
    };
    // Only the window mode needs the virtual display, so it alone carries the DISPLAY prefix.
    const Mode modes[] = {
        {"headless", {"--headless"}, ""},
        {"offscreen", {"--screenshot", root + "/last.png"}, ""},
        {"window", {"--mute"}, env},
    };
    for (const Mode& mode : modes) {
        // A data folder for each mode, so that no replay starts from what another left.
        const std::string dir = root + "/" + mode.name;
        std::string command = mode.prefix + ZK_ZARKETA + " --replay " + recording + " --quiet --data-dir " + dir;
        for (const auto& a : mode.args) command += " " + a;
        const std::string out = zktest::runCommand(command + " 2>&1", status);
        // Checks that do not return, so a mode that fails does not hide the results of the next
        // ones.
        EXPECT_EQ(status, 0) << mode.name << ": " << out;
        EXPECT_EQ(playerData(dir), recorded) << mode.name;
        EXPECT_EQ(scoreLines(dir), games) << mode.name;
    }
    fs::remove_all(root);
}

}  // namespace
