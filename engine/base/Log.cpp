#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <vector>

namespace engine {

namespace {
struct Sinks {
    std::map<int, LogSink> sinks;
    int nextId = 1;
    bool toStderr = true;
};
Sinks& sinks() {
    static Sinks s;
    return s;
}
}  // namespace

void logText(const std::string& line) {
    Sinks& s = sinks();
    if (s.toStderr) std::fprintf(stderr, "%s\n", line.c_str());
    // Copy: a sink may add or remove sinks while it runs.
    std::vector<LogSink> current;
    current.reserve(s.sinks.size());
    for (auto& [id, sink] : s.sinks) current.push_back(sink);
    for (auto& sink : current) sink(line);
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (n > 0) {
        line.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(line.data(), line.size(), format, args);
        line.resize(static_cast<size_t>(n));
    }
    va_end(args);
    logText(line);
}

int addLogSink(LogSink sink) {
    Sinks& s = sinks();
    int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void removeLogSink(int id) { sinks().sinks.erase(id); }

void setStderrLogging(bool on) { sinks().toStderr = on; }

void assertFailed(const char* message, const char* file, const char* function, int line) {
    log("Assert failed: %s", message ? message : "");
    log("%s function:%s line:%d", file, function, line);
}

}  // namespace engine
