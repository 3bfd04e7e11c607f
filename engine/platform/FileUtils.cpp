/*
 * Finds, reads and writes whole files, and keeps the folder for player data closed to other users.
 * A read resolves its name against the search paths and then fills one buffer; a write resolves
 * its target, fills a temporary file beside it and renames that into place. The search paths, the
 * writable path and the folder last tightened share one non-recursive mutex, so code holding it
 * must not call a method that locks it again. The search path version is a process-wide counter
 * outside the instance, so it keeps counting when the instance is replaced.
 */
#include "engine/platform/FileUtils.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

FileUtils* g_instance = nullptr;
std::mutex g_instanceMutex;
std::atomic<std::uint64_t> g_searchPathsVersion{0};

// An empty path stays empty: joined with a name it gives the bare name, relative to the current
// folder, where "/" would point at the root.
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "a/b/c.txt" gives "a/b", "/c.txt" gives "/" and "c.txt" gives ".", so the result can always be
// opened as a folder.
std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Reads the whole file straight into out (a string or a byte vector): sized
// from fstat, so a font of ~700 KB is one buffer filled once, not copied.
template <class Buffer>
bool readAll(const std::string& path, Buffer& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    struct stat st;
    std::size_t expected = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) expected = static_cast<std::size_t>(st.st_size);
    std::size_t filled = 0;
    for (;;) {
        // Room for what fstat said, then more for a file that grew (or one
        // without a size, as a pipe).
        if (filled == out.size()) out.resize(std::max(expected + 1, filled + 64 * 1024));
        // The spare byte lets end of file show without growing the buffer: for 700000 bytes it
        // holds 700001, the first full read leaves one byte free and the next read returns 0.
        ssize_t n = ::read(fd, reinterpret_cast<char*>(out.data()) + filled, out.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The callers print errno after this returns, and close may overwrite it.
            int saved = errno;
            ::close(fd);
            out.clear();
            errno = saved;
            return false;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(filled);
    return true;
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance) g_instance = new FileUtils();
    return g_instance;
}

// Pointers handed out earlier by getInstance go stale here; the next getInstance makes a new
// instance with no search paths and no writable path set.
void FileUtils::destroyInstance() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    delete g_instance;
    g_instance = nullptr;
    ++g_searchPathsVersion;
}

std::uint64_t FileUtils::searchPathsVersion() { return g_searchPathsVersion.load(); }

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::lock_guard<std::mutex> lock(_mutex);
    std::string p = withSlash(path);
    // Compared after the slash is added, so "res" and "res/" are one entry. A path already listed
    // keeps its place, even when front is true, and the version does not move.
    for (const std::string& existing : _searchPaths)
        if (existing == p) return;
    // Raised before the list changes but under the lock: a caller that sees the new version and
    // then looks a name up waits for the finished list.
    ++g_searchPathsVersion;
    if (front)
        _searchPaths.insert(_searchPaths.begin(), p);
    else
        _searchPaths.push_back(p);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(_mutex);
    ++g_searchPathsVersion;
    _searchPaths.clear();
    for (const std::string& path : paths) {
        std::string p = withSlash(path);
        bool seen = false;
        for (const std::string& existing : _searchPaths) seen = seen || existing == p;
        // The first of several equal paths is kept, so the order of priority is that of the first
        // mentions.
        if (!seen) _searchPaths.push_back(p);
    }
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _searchPaths;
}

bool FileUtils::isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return "";
    if (isAbsolutePath(name)) return isRegularFile(name) ? name : "";
    std::lock_guard<std::mutex> lock(_mutex);
    // With no search paths at all, a relative name is tried against the current folder.
    if (_searchPaths.empty()) return isRegularFile(name) ? name : "";
    for (const std::string& dir : _searchPaths) {
        std::string candidate = dir + name;
        if (isRegularFile(candidate)) return candidate;
    }
    return "";
}

bool FileUtils::isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }

bool FileUtils::isDirectoryExist(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileUtils::createDirectory(const std::string& path) {
    if (path.empty()) return false;
    if (isDirectoryExist(path)) return true;
    std::string partial;
    size_t pos = 0;
    while (pos <= path.size()) {
        // For "/a/b" the prefixes are "", "/a" and "/a/b"; the empty one before the leading slash
        // is skipped.
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        partial = path.substr(0, next);
        if (!partial.empty() && !isDirectoryExist(partial)) {
            // EEXIST is let through because another thread or process may have made the folder
            // since the check. If a plain file holds the name instead, the final check returns
            // false.
            if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
                logError("FileUtils: cannot create folder \"%s\": %s", partial.c_str(), std::strerror(errno));
                return false;
            }
        }
        pos = next + 1;
    }
    return isDirectoryExist(path);
}

bool FileUtils::removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::string FileUtils::getWritablePath() const {
    std::string dir = writableFolderName();
    makeFolderOwnerOnly(dir);
    return dir;
}

std::string FileUtils::writableFolderName() const {
    std::string dir;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        dir = _writablePath;
    }
    if (dir.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && *xdg)
            dir = withSlash(xdg) + "zarketa/";
        else if (home && *home)
            dir = withSlash(home) + ".local/share/zarketa/";
        else
            dir = "./zarketa/";
    }
    return dir;
}

// Takes the lock twice for short spells, leaving it free during mkdir and chmod. The early return
// makes repeated calls cheap, yet a folder deleted meanwhile is made again.
void FileUtils::makeFolderOwnerOnly(const std::string& dir) const {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_privateFolder == dir && isDirectoryExist(dir)) return;
    }
    // Without the trailing slash, rfind finds the parent: "/x/data/" becomes "/x/data", whose
    // parent is "/x".
    std::string bare = dir;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    if (!isDirectoryExist(bare)) {
        // Made owner-only from the start; its parents as usual.
        size_t slash = bare.rfind('/');
        if (slash != std::string::npos && slash > 0) createDirectory(bare.substr(0, slash));
        if (::mkdir(bare.c_str(), 0700) != 0 && errno != EEXIST) {
            log("FileUtils: cannot create folder \"%s\": %s", bare.c_str(), std::strerror(errno));
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Remembered before the mode is checked, so a folder that cannot be tightened is not
        // warned about again on every later call.
        _privateFolder = dir;
    }
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & 077) == 0) return;
    // Only the group and other bits go: a folder the owner made read-only stays so.
    if (::chmod(dir.c_str(), st.st_mode & 0700) == 0)
        logWarning("FileUtils: the data folder \"%s\" was open to others (mode %03o); made it owner-only", dir.c_str(),
            static_cast<unsigned>(st.st_mode & 0777));
    else
        logWarning("FileUtils: the data folder \"%s\" is open to others (mode %03o) and cannot be made owner-only: %s",
            dir.c_str(), static_cast<unsigned>(st.st_mode & 0777), std::strerror(errno));
}

int FileUtils::makeFilesOwnerOnly(const std::string& dir, const std::vector<std::string>& prefixes) {
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return 0;
    int changed = 0;
    while (dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        bool ours = false;
        // Tests whether the name starts with the prefix. An empty prefix matches every name, an
        // empty list none.
        for (const std::string& prefix : prefixes) ours = ours || name.rfind(prefix, 0) == 0;
        if (!ours) continue;
        const std::string path = withSlash(dir) + name;
        struct stat st {};
        // lstat reports a symbolic link as itself, so links are skipped, as are folders, "." and
        // "..".
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) == 0) continue;
        // Keeps the owner's bits and drops the rest: 0644 becomes 0600.
        if (::chmod(path.c_str(), st.st_mode & 0700) == 0)
            ++changed;
        else
            logWarning("FileUtils: cannot make \"%s\" owner-only: %s", path.c_str(), std::strerror(errno));
    }
    ::closedir(folder);
    return changed;
}

void FileUtils::setWritablePath(const std::string& dir) {
    std::string p = withSlash(dir);
    {
        // The lock ends with this block because makeFolderOwnerOnly takes the same mutex. An empty
        // dir brings back the default folder, which is then made on first use.
        std::lock_guard<std::mutex> lock(_mutex);
        _writablePath = p;
    }
    if (!p.empty()) makeFolderOwnerOnly(p);
}

std::string FileUtils::getStringFromFile(const std::string& name) const {
    std::string path = fullPathForFilename(name);
    if (path.empty()) {
        logWarning("FileUtils: file \"%s\" not found", name.c_str());
        return "";
    }
    // An empty file and a failed read both give an empty result; only the log tells them apart.
    std::string out;
    if (!readAll(path, out)) {
        logError("FileUtils: cannot read \"%s\": %s", path.c_str(), std::strerror(errno));
        return "";
    }
    return out;
}

std::vector<unsigned char> FileUtils::getDataFromFile(const std::string& name) const {
    std::string path = fullPathForFilename(name);
    if (path.empty()) {
        logWarning("FileUtils: file \"%s\" not found", name.c_str());
        return {};
    }
    std::vector<unsigned char> out;
    if (!readAll(path, out)) {
        logError("FileUtils: cannot read \"%s\": %s", path.c_str(), std::strerror(errno));
        return {};
    }
    return out;
}

std::string FileUtils::resolveWritePath(const std::string& path) const {
    if (isAbsolutePath(path)) return path;
    return getWritablePath() + path;
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& path) const {
    return writeDataToFile(text.data(), text.size(), path);
}

bool FileUtils::writeDataToFile(const void* data, size_t size, const std::string& path) const {
    if (path.empty() || path.back() == '/') {
        logError("FileUtils: cannot write \"%s\": not a file name", path.c_str());
        return false;
    }
    // Must come before createDirectory: for a relative path it makes the writable folder with mode
    // 0700, while createDirectory would make it with 0755.
    const std::string target = resolveWritePath(path);
    const std::string dir = parentOf(target);
    if (!createDirectory(dir)) return false;

    static std::atomic<unsigned> counter{0};
    // The process id keeps processes apart and the counter keeps threads apart. The file lies in
    // the target's folder because rename cannot cross file systems.
    const std::string temp = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // Player data is the owner's alone.
    const std::string writable = writableFolderName();
    // The writable folder's name ends in "/", so a sibling that merely begins with the same
    // letters does not match. The new file's mode replaces that of the file it renames over.
    const mode_t mode = target.rfind(writable, 0) == 0 ? 0600 : 0644;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        logError("FileUtils: cannot write \"%s\": %s", target.c_str(), std::strerror(errno));
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    bool ok = true;
    // write may take only part of the bytes, so the loop goes on from done. With size 0 it is
    // skipped and the target becomes an empty file.
    while (done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The content must reach the disk before the rename, or a crash could leave the new name on
    // incomplete data.
    if (ok && ::fsync(fd) != 0) ok = false;
    // Kept now because close may change errno; a later step replaces it only when it is the first
    // to fail.
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        logError("FileUtils: cannot write \"%s\": %s", target.c_str(), std::strerror(savedErrno));
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace engine
