#include "desktop/Logging.h"

#include "engine/base/Log.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace desktop {

namespace {
// Lines are kept in a buffer and written in blocks: a busy game logs thousands
// of lines a minute, and a write per line costs more than the frame. The
// buffer is written when a warning or an error arrives, when it holds
// kFlushBytes, when its oldest line is kFlushAge old (checked at each line and
// each window frame), at the end, and on a crash (the signal handler writes it).
constexpr std::size_t kFlushBytes = 32 * 1024;
constexpr auto kFlushAge = std::chrono::milliseconds(250);
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct LogFileState {
    int sinkId = -1;
    std::atomic<int> fd{-1};
    std::mutex mutex;                 // the buffer: lines come from several threads
    std::string pending;              // lines not yet written
    std::atomic<const char*> crashData{nullptr};  // what a crash handler writes
    std::atomic<std::size_t> crashSize{0};
    std::chrono::steady_clock::time_point oldest;  // when the first pending line came
    std::vector<std::string> early;  // lines logged before the file opened
    struct sigaction previous[std::size(kCrashSignals)] {};
    bool handlersInstalled = false;
};
LogFileState& state() {
    static LogFileState s;
    return s;
}

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a full disk: the lines are dropped, the game goes on
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Called with the mutex held.
void publishPending(LogFileState& s) {
    s.crashSize.store(0);
    s.crashData.store(s.pending.data());
    s.crashSize.store(s.pending.size());
}

void flushLocked(LogFileState& s) {
    const int fd = s.fd.load();
    if (fd >= 0 && !s.pending.empty()) writeAll(fd, s.pending.data(), s.pending.size());
    s.pending.clear();
    publishPending(s);
}

// A crash writes the lines still pending, then the signal takes its usual
// course: a fault happens again on return, now handled as before; a signal
// that was raised or sent (an abort, a kill) is raised again.
void onCrash(int signal, siginfo_t* info, void*) {
    LogFileState& s = state();
    const int fd = s.fd.exchange(-1);
    const char* data = s.crashData.load();
    const std::size_t size = s.crashSize.load();
    if (fd >= 0 && data && size > 0) writeAll(fd, data, size);
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        if (kCrashSignals[i] == signal) ::sigaction(signal, &s.previous[i], nullptr);
    if (signal == SIGABRT || !info || info->si_code <= 0) ::raise(signal);
}

void installCrashHandlers(LogFileState& s) {
    if (s.handlersInstalled) return;
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) ::sigaction(kCrashSignals[i], &action, &s.previous[i]);
    s.handlersInstalled = true;
}

void removeCrashHandlers(LogFileState& s) {
    if (!s.handlersInstalled) return;
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) ::sigaction(kCrashSignals[i], &s.previous[i], nullptr);
    s.handlersInstalled = false;
}

// "2026-12-24 04:47:08.123 warning Label: font "x.ttf" not found", written
// into `out`. The date and time to the second are formatted once per second
// (a busy game logs thousands of lines a minute).
void stamp(std::string& out, engine::LogLevel level, const std::string& line) {
    thread_local std::time_t lastSecond = -1;
    thread_local char when[32] = "";
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    if (seconds != lastSecond) {
        std::tm local{};
        localtime_r(&seconds, &local);
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
        lastSecond = seconds;
    }
    const int ms = static_cast<int>(millis);
    const char* name = engine::logLevelName(level);
    const std::size_t nameLength = std::strlen(name);
    if (ms < 0 || nameLength > 7) {  // a clock before 1970: as printf has it
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "%s.%03d %-7s ", when, ms, name);
        out.assign(prefix);
        out.append(line);
        return;
    }
    // "%s.%03d %-7s " by hand: printf cost more than the rest of the line.
    char prefix[64];
    const std::size_t whenLength = std::strlen(when);
    char* p = prefix;
    std::memcpy(p, when, whenLength);
    p += whenLength;
    *p++ = '.';
    *p++ = static_cast<char>('0' + ms / 100);
    *p++ = static_cast<char>('0' + ms / 10 % 10);
    *p++ = static_cast<char>('0' + ms % 10);
    *p++ = ' ';
    std::memcpy(p, name, nameLength);
    p += nameLength;
    for (std::size_t i = nameLength; i < 7; ++i) *p++ = ' ';
    *p++ = ' ';
    out.assign(prefix, static_cast<std::size_t>(p - prefix));
    out.append(line);
}
}  // namespace

void startLogging(const Options& options) {
    engine::setStderrLogging(!options.quiet);
    engine::setStderrLevel(options.verbose ? engine::LogLevel::Debug : engine::LogLevel::Warning);
    LogFileState& s = state();
    if (s.sinkId >= 0) return;
    s.sinkId = engine::addLogSink([](engine::LogLevel level, const std::string& line) {
        LogFileState& st = state();
        thread_local std::string text;  // kept per thread (lines come from several): no allocation a line
        stamp(text, level, line);
        std::lock_guard<std::mutex> lock(st.mutex);
        if (st.fd.load() < 0) {
            if (st.early.size() < 1000) st.early.push_back(text);
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (st.pending.empty()) st.oldest = now;
        if (st.pending.capacity() < kFlushBytes + 4096) st.pending.reserve(kFlushBytes + 4096);
        // A line too long for the room moves the buffer: a crash meanwhile writes nothing.
        if (st.pending.size() + text.size() + 1 > st.pending.capacity()) st.crashSize.store(0);
        st.pending.append(text);
        st.pending.push_back('\n');
        if (level >= engine::LogLevel::Warning || st.pending.size() >= kFlushBytes || now - st.oldest >= kFlushAge)
            flushLocked(st);
        else
            publishPending(st);
    });
}

void openLogFile(const std::string& folder) {
    LogFileState& s = state();
    if (s.fd.load() >= 0) return;
    const std::string path = folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + kLogFileName;
    // Owner-only, and replaced each run so it stays small.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        int saved = errno;
        if (fd >= 0) ::close(fd);
        engine::logWarning("desktop: cannot write the log file \"%s\": %s", path.c_str(), std::strerror(saved));
        std::lock_guard<std::mutex> lock(s.mutex);
        s.early.clear();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        for (const std::string& line : s.early) {
            s.pending.append(line);
            s.pending.push_back('\n');
        }
        s.early.clear();
        s.fd.store(fd);
        flushLocked(s);
    }
    installCrashHandlers(s);
}

void flushLogIfDue() {
    LogFileState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.pending.empty() && std::chrono::steady_clock::now() - s.oldest >= kFlushAge) flushLocked(s);
}

void stopLogging(const std::string& finalLine) {
    LogFileState& s = state();
    if (s.sinkId >= 0) engine::removeLogSink(s.sinkId);
    s.sinkId = -1;
    removeCrashHandlers(s);
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!finalLine.empty() && s.fd.load() >= 0) {
        std::string text;
        stamp(text, engine::LogLevel::Info, finalLine);
        s.pending.append(text);
        s.pending.push_back('\n');
    }
    flushLocked(s);
    const int fd = s.fd.exchange(-1);
    if (fd >= 0) ::close(fd);
    s.early.clear();
}

}  // namespace desktop
