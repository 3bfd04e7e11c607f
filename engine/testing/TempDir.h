#pragma once
// A fresh private folder under the system's temporary folder, removed with
// everything in it when the object goes, so that tests and benchmarks run in
// parallel never share files. Header-only: programs that do not link the
// engine use it too.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace engine {

class TempDir {
public:
    // Makes "<tmp>/<prefix>-XXXXXX"; throws std::runtime_error when it cannot.
    explicit TempDir(const std::string& prefix = "zk-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder " + pattern);
        _path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, without a trailing "/".
    const std::string& path() const { return _path; }
    // A name inside the folder.
    std::string file(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

}  // namespace engine
