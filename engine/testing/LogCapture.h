#pragma once
// Collects every engine log line written while it lives, with the stderr sink
// quiet meanwhile (unless asked to echo). Tests read what was logged from it.
#include <string>
#include <vector>

namespace engine {

class LogCapture {
public:
    // Echoes to stderr as well when the environment variable ZK_TEST_LOGS is set.
    LogCapture();
    explicit LogCapture(bool echo);
    // Removes the sink and turns stderr logging back on.
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return _lines; }
    void clear() { _lines.clear(); }

    // Lines equal to the text.
    bool contains(const std::string& line) const;
    int count(const std::string& line) const;
    // Lines that hold the text somewhere.
    bool mentions(const std::string& text) const;
    int countMentions(const std::string& text) const;
    // The messages of the failed assertions ("Assert failed: <message>"), in order.
    std::vector<std::string> assertions() const;

private:
    int _sinkId = -1;
    std::vector<std::string> _lines;
};

}  // namespace engine
