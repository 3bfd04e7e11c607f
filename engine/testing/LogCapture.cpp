/*
 * Registers a log sink that appends each line to two parallel lists, one of bare text and one with
 * levels; the queries then search those lists by whole line or by substring. When lines are not
 * kept, no sink is added and the queries find nothing.
 */
#include "engine/testing/LogCapture.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

LogCapture::LogCapture() : LogCapture(std::getenv("ZK_TEST_LOGS") != nullptr) {}

LogCapture::LogCapture(bool echo) : LogCapture(echo, true) {}

LogCapture::LogCapture(bool echo, bool keep) {
    setStderrLogging(echo && keep);
    if (!keep) return;
    // The sink captures this object's address, so it must be removed before the object goes; an id
    // still at -1 tells the destructor there is none.
    _sinkId = addLogSink([this](LogLevel level, const std::string& line) {
        _lines.push_back(line);
        _entries.push_back({level, line});
    });
}

LogCapture::~LogCapture() {
    if (_sinkId >= 0) removeLogSink(_sinkId);
    setStderrLogging(true);
}

bool LogCapture::contains(const std::string& line) const {
    return std::find(_lines.begin(), _lines.end(), line) != _lines.end();
}

int LogCapture::count(const std::string& line) const {
    return static_cast<int>(std::count(_lines.begin(), _lines.end(), line));
}

LogLevel LogCapture::levelOf(const std::string& line) const {
    for (const Entry& e : _entries)
        if (e.line == line) return e.level;
    // Info is also the answer for a line never logged; contains() tells the two cases apart.
    return LogLevel::Info;
}

bool LogCapture::mentions(const std::string& text) const { return countMentions(text) > 0; }

int LogCapture::countMentions(const std::string& text) const {
    return static_cast<int>(std::count_if(_lines.begin(), _lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

std::vector<std::string> LogCapture::assertions() const {
    static const std::string kPrefix = "Assert failed: ";
    std::vector<std::string> out;
    // Searching backwards from position 0 tests only the start of the line: "Assert failed: x > 0"
    // yields "x > 0".
    for (const std::string& line : _lines)
        if (line.rfind(kPrefix, 0) == 0) out.push_back(line.substr(kPrefix.size()));
    return out;
}

}  // namespace engine
