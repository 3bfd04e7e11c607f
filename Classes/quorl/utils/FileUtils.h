#pragma once
// Paths in the app's resources and writable directory, and whole-file writes.
// Distinct from engine::FileUtils, whose lookups these helpers use.
#include <cstddef>
#include <string>

namespace quorl {
namespace utils {

class FileUtils {
public:
    // The engine's full path for a resource name ("" when not found).
    static std::string getResourcePath(const std::string& name);
    // The engine's writable directory, then "/", then the name.
    static std::string getDocumentPath(const std::string& name);
    // Creates writable directory + "/" + name (mode 0777); true only when it
    // was created, so an existing directory gives false.
    static bool createDirectory(const std::string& name);
    static bool isFileExist(const std::string& path);

    // Writes the bytes to path, creating or truncating the file. Logs and
    // returns false when the file cannot be opened or the write fails.
    static bool createFile(const void* bytes, std::size_t length, const std::string& path);
    static bool createFile(const std::string& text, const std::string& path);

    FileUtils() = delete;
};

}  // namespace utils
}  // namespace quorl
