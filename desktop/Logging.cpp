#include "desktop/Logging.h"

#include "engine/base/Log.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace desktop {

namespace {
struct LogFileState {
    int sinkId = -1;
    std::FILE* file = nullptr;
    std::vector<std::string> early;  // lines logged before the file opened
};
LogFileState& state() {
    static LogFileState s;
    return s;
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
        if (st.file) {
            text.push_back('\n');
            std::fwrite(text.data(), 1, text.size(), st.file);
        } else if (st.early.size() < 1000) {
            st.early.push_back(text);
        }
    });
}

void openLogFile(const std::string& folder) {
    LogFileState& s = state();
    if (s.file) return;
    const std::string path = folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + kLogFileName;
    // Owner-only, and replaced each run so it stays small.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        int saved = errno;
        if (fd >= 0) ::close(fd);
        engine::logWarning("desktop: cannot write the log file \"%s\": %s", path.c_str(), std::strerror(saved));
        s.early.clear();
        return;
    }
    s.file = ::fdopen(fd, "w");
    if (!s.file) {
        ::close(fd);
        return;
    }
    std::setvbuf(s.file, nullptr, _IOLBF, 0);  // whole lines reach the file even if the run crashes
    for (const std::string& line : s.early) std::fprintf(s.file, "%s\n", line.c_str());
    s.early.clear();
}

void stopLogging() {
    LogFileState& s = state();
    if (s.sinkId >= 0) engine::removeLogSink(s.sinkId);
    s.sinkId = -1;
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.early.clear();
}

}  // namespace desktop
