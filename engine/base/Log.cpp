#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace engine {

namespace {
struct Sinks {
    std::map<int, LogSink> sinks;
    // The sinks in order, rebuilt when they change: a line holds the list it
    // started with, since a sink may add or remove sinks while it runs.
    std::shared_ptr<const std::vector<LogSink>> current = std::make_shared<const std::vector<LogSink>>();
    int nextId = 1;
    bool toStderr = true;
    LogLevel stderrLevel = LogLevel::Debug;
};
Sinks& sinks() {
    static Sinks s;
    return s;
}
void refreshCurrent(Sinks& s) {
    auto list = std::make_shared<std::vector<LogSink>>();
    list->reserve(s.sinks.size());
    for (auto& [id, sink] : s.sinks) list->push_back(sink);
    s.current = std::move(list);
}

std::string format(const char* format, va_list args) {
    // Most lines fit a small buffer: formatted once then.
    char small[256];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    std::string line;
    if (n <= 0) return line;
    if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
    line.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(line.data(), line.size(), format, args);
    line.resize(static_cast<size_t>(n));
    return line;
}
}  // namespace

const char* logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

void logText(LogLevel level, const std::string& line) {
    Sinks& s = sinks();
    if (s.toStderr && level >= s.stderrLevel) std::fprintf(stderr, "%s\n", line.c_str());
    if (s.sinks.empty()) return;
    const std::shared_ptr<const std::vector<LogSink>> current = s.current;
    for (const LogSink& sink : *current) sink(level, line);
}

void logText(const std::string& line) { logText(LogLevel::Info, line); }

namespace {
void logFormatted(LogLevel level, const char* fmt, va_list args) { logText(level, format(fmt, args)); }
}  // namespace

#define ZK_LOG_FORWARD(name, level)           \
    void name(const char* fmt, ...) {         \
        va_list args;                         \
        va_start(args, fmt);                  \
        logFormatted(level, fmt, args);       \
        va_end(args);                         \
    }
ZK_LOG_FORWARD(log, LogLevel::Info)
ZK_LOG_FORWARD(logDebug, LogLevel::Debug)
ZK_LOG_FORWARD(logWarning, LogLevel::Warning)
ZK_LOG_FORWARD(logError, LogLevel::Error)
#undef ZK_LOG_FORWARD

int addLogSink(LogSink sink) {
    Sinks& s = sinks();
    int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    refreshCurrent(s);
    return id;
}

void removeLogSink(int id) {
    Sinks& s = sinks();
    if (s.sinks.erase(id)) refreshCurrent(s);
}

void setStderrLogging(bool on) { sinks().toStderr = on; }

void setStderrLevel(LogLevel level) { sinks().stderrLevel = level; }

void assertFailed(const char* message, const char* file, const char* function, int line) {
    logError("Assert failed: %s", message ? message : "");
    logError("%s function:%s line:%d", file, function, line);
}

}  // namespace engine
