#pragma once
// Shared helpers for the toolkit's utility tests: captured log lines and a
// private temporary folder.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/Log.h"

namespace quorl_test {

// Collects every log line while alive; keeps stderr quiet meanwhile.
class LogCapture {
public:
    LogCapture() {
        engine::setStderrLogging(false);
        _id = engine::addLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() {
        engine::removeLogSink(_id);
        engine::setStderrLogging(true);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages of the assertions raised so far, in order.
    std::vector<std::string> assertions() const {
        std::vector<std::string> out;
        const std::string prefix = "Assert failed: ";
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
        return out;
    }

    std::vector<std::string> lines;

private:
    int _id = 0;
};

// A fresh folder under the system temp dir, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorl-utils-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        if (!made) ADD_FAILURE() << "mkdtemp failed";
        _path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return _path; }

private:
    std::string _path;
};

}  // namespace quorl_test
