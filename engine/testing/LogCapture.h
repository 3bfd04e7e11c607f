#pragma once
// Collects every engine log line written while it lives, with its level, with
// the stderr sink quiet meanwhile (unless asked to echo). Tests read what was
// logged from it.
#include "engine/base/Log.h"

#include <string>
#include <vector>

namespace engine {

class LogCapture {
public:
    struct Entry {
        LogLevel level;
        std::string line;
    };

    // Echoes to stderr as well when the environment variable ZK_TEST_LOGS is set.
    LogCapture();
    explicit LogCapture(bool echo);
    // With keep false, lines are neither kept nor echoed: stderr is only
    // quieted (for a benchmark that never reads what was logged).
    LogCapture(bool echo, bool keep);
    // Removes the sink and turns stderr logging back on.
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines of every level, in order.
    const std::vector<std::string>& lines() const { return _lines; }
    // The same with their levels.
    const std::vector<Entry>& entries() const { return _entries; }
    void clear() {
        _lines.clear();
        _entries.clear();
    }

    // Lines equal to the text.
    bool contains(const std::string& line) const;
    int count(const std::string& line) const;
    // The level of the first line equal to the text (Info when there is none).
    LogLevel levelOf(const std::string& line) const;
    // Lines that hold the text somewhere.
    bool mentions(const std::string& text) const;
    int countMentions(const std::string& text) const;
    // The messages of the failed assertions ("Assert failed: <message>"), in order.
    std::vector<std::string> assertions() const;

private:
    int _sinkId = -1;
    std::vector<std::string> _lines;
    std::vector<Entry> _entries;
};

}  // namespace engine
