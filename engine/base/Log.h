#pragma once
// printf-style logging in four levels with pluggable sinks, and the assertion
// that logs and goes on.
//
// Levels: debug for the engine's own diagnostics, info for the system's own
// log lines (engine::log, the game's texts), warning and error for failures.
// Every sink receives every line with its level; the built-in stderr sink
// prints the lines at or above its threshold (all of them by default).
#include <functional>
#include <string>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

// "debug", "info", "warning", "error".
const char* logLevelName(LogLevel level);

using LogSink = std::function<void(LogLevel level, const std::string& line)>;

// Formats one line at the info level and hands it to every sink.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same at the other levels.
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line already formatted (info unless given).
void logText(const std::string& line);
void logText(LogLevel level, const std::string& line);

// Adds a sink; returns an id for removeLogSink.
int addLogSink(LogSink sink);
void removeLogSink(int id);
// Turns the built-in stderr sink on or off (tests and simulations quiet it).
void setStderrLogging(bool on);
// The lowest level the stderr sink prints (Debug, the default: every line).
void setStderrLevel(LogLevel level);

// Logs "Assert failed: <message>" and "<file> function:<function> line:<line>"
// at the error level, then returns: execution goes on.
void assertFailed(const char* message, const char* file, const char* function, int line);

}  // namespace engine

#define ZK_ASSERT(cond, message)                                                  \
    do {                                                                          \
        if (!(cond)) ::engine::assertFailed((message), __FILE__, __func__, __LINE__); \
    } while (0)
