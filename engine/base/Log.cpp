#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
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
// The outermost line of this thread is formatted here, so short lines cost no
// allocation once it has grown; lines logged by a sink use a string of their own.
thread_local std::string t_buffer;
thread_local int t_formatting = 0;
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

void appendUnsigned(std::string& out, unsigned long long v, bool negative) {
    char digits[24];
    char* d = digits + sizeof digits;
    do {
        *--d = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    if (negative) *--d = '-';
    out.append(d, static_cast<std::size_t>(digits + sizeof digits - d));
}
void appendSigned(std::string& out, long long v) {
    if (v < 0)
        appendUnsigned(out, 0ull - static_cast<unsigned long long>(v), true);
    else
        appendUnsigned(out, static_cast<unsigned long long>(v), false);
}

// Formats the plain conversions the log lines use (%d %i %u %ld %lu %zu %s
// %c %%, without flags, width or precision) by hand, exactly as printf would.
// False, with `out` undefined, for anything else.
bool formatSimple(std::string& out, const char* f, va_list args) {
    for (;;) {
        const char* percent = std::strchr(f, '%');
        if (!percent) {
            out.append(f);
            return true;
        }
        out.append(f, static_cast<std::size_t>(percent - f));
        f = percent + 1;
        switch (*f) {
        case '%': out.push_back('%'); break;
        case 'd':
        case 'i': appendSigned(out, va_arg(args, int)); break;
        case 'u': appendUnsigned(out, va_arg(args, unsigned), false); break;
        case 'c': out.push_back(static_cast<char>(va_arg(args, int))); break;
        case 's': {
            const char* str = va_arg(args, const char*);
            if (!str) return false;  // printf's own text for null
            out.append(str);
            break;
        }
        case 'l':
            ++f;
            if (*f == 'd' || *f == 'i')
                appendSigned(out, va_arg(args, long));
            else if (*f == 'u')
                appendUnsigned(out, va_arg(args, unsigned long), false);
            else
                return false;
            break;
        case 'z':
            ++f;
            if (*f != 'u') return false;
            appendUnsigned(out, va_arg(args, std::size_t), false);
            break;
        default: return false;
        }
        ++f;
    }
}

void formatInto(std::string& out, const char* format, va_list args) {
    out.clear();
    va_list copy;
    va_copy(copy, args);
    bool done = formatSimple(out, format, copy);
    va_end(copy);
    if (done) return;
    // Most lines fit a small buffer: formatted once then.
    char small[256];
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    out.clear();
    if (n <= 0) return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
        return;
    }
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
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
void logFormatted(LogLevel level, const char* fmt, va_list args) {
    // A line no sink takes is not formatted (a simulation without a log file).
    {
        const Sinks& s = sinks();
        if (s.sinks.empty() && !(s.toStderr && level >= s.stderrLevel)) return;
    }
    if (t_formatting > 0) {
        std::string line;
        formatInto(line, fmt, args);
        logText(level, line);
        return;
    }
    struct Formatting {
        Formatting() { ++t_formatting; }
        ~Formatting() {
            --t_formatting;
            // A rare long line does not keep its storage.
            if (t_buffer.capacity() > 4096) std::string().swap(t_buffer);
        }
    } formatting;
    formatInto(t_buffer, fmt, args);
    logText(level, t_buffer);
}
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
