#pragma once
// printf-style logging with pluggable sinks, and the assertion that logs and
// goes on.
#include <functional>
#include <string>

namespace engine {

using LogSink = std::function<void(const std::string& line)>;

// Formats one line and hands it to every sink (stderr by default).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logText(const std::string& line);

// Adds a sink; returns an id for removeLogSink.
int addLogSink(LogSink sink);
void removeLogSink(int id);
// Turns the built-in stderr sink on or off (tests and simulations quiet it).
void setStderrLogging(bool on);

// Logs "Assert failed: <message>" and "<file> function:<function> line:<line>",
// then returns: execution goes on.
void assertFailed(const char* message, const char* file, const char* function, int line);

}  // namespace engine

#define ZK_ASSERT(cond, message)                                                  \
    do {                                                                          \
        if (!(cond)) ::engine::assertFailed((message), __FILE__, __func__, __LINE__); \
    } while (0)
