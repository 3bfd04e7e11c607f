/*
 * Builds resource and document paths through the engine's file utilities and creates directories
 * and files with the standard library. Failures come back as false, not as exceptions from the
 * file calls. createDirectory takes a name under the document path, while isFileExist and
 * createFile use the path as given, so callers pass those through getDocumentPath first.
 */
#include "Classes/quorl/utils/FileUtils.h"

#include <filesystem>
#include <cstring>
#include <fstream>
#include <system_error>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace quorl {
namespace utils {

std::string FileUtils::getResourcePath(const std::string& name) {
    return engine::FileUtils::getInstance()->fullPathForFilename(name);
}

// Only joins the strings; nothing is created or checked on disk.
std::string FileUtils::getDocumentPath(const std::string& name) {
    return engine::FileUtils::getInstance()->getWritablePath() + "/" + name;
}

// Makes one level: "a/b" fails unless "a" exists. False can also mean the directory was already
// there.
bool FileUtils::createDirectory(const std::string& name) {
    // create_directory uses mode 0777 (less the umask) and reports an
    // existing directory as not created.
    std::error_code error;
    return std::filesystem::create_directory(getDocumentPath(name), error) && !error;
}

bool FileUtils::isFileExist(const std::string& path) { return engine::FileUtils::getInstance()->isFileExist(path); }

// Replaces an existing file. A length of 0 leaves an empty file, and bytes is then not read.
bool FileUtils::createFile(const void* bytes, std::size_t length, const std::string& path) {
    std::ofstream file(path, std::ios::binary | std::ios::out | std::ios::trunc);
    if (!file.is_open()) {
        engine::log("FileUtils::createFile - failed to create %s", path.c_str());
        return false;
    }
    if (length > 0) file.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(length));
    // Flushed before the test, because a write error may not show until the buffer reaches the
    // disk.
    file.flush();
    if (file.fail()) {
        engine::log("FileUtils::createFile - something wrong when write %s", path.c_str());
        return false;
    }
    return true;
}

// For text holding "ab", a zero byte and "cd", 2 bytes are written; binary data needs the other
// overload.
bool FileUtils::createFile(const std::string& text, const std::string& path) {
    // Text ends at its first zero byte, as a C string does.
    return createFile(text.data(), std::strlen(text.c_str()), path);
}

}  // namespace utils
}  // namespace quorl
