#pragma once
// File utilities: resource search paths, full-path lookup, the writable data
// folder and whole-file read/write helpers.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class FileUtils {
public:
    // Not an engine::Singleton: any thread may ask (every lookup locks), so
    // making the instance locks too, which engine::Singleton does not.
    static FileUtils* getInstance();
    // Drops the singleton (tests start each case from a fresh one).
    static void destroyInstance();

    // Search paths are tried in order: a name found in an earlier path wins.
    // Each stored path ends in "/" (an empty path means the current folder).
    void addSearchPath(const std::string& path, bool front = false);
    void setSearchPaths(const std::vector<std::string>& paths);
    std::vector<std::string> getSearchPaths() const;
    // Changes whenever the search paths may have changed (or the singleton was
    // dropped), so callers can keep what they looked up until then.
    static std::uint64_t searchPathsVersion();

    // The first existing file for name along the search paths; an absolute
    // name passes through when it exists. "" when nothing is found.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const;
    static bool isAbsolutePath(const std::string& path);
    static bool isDirectoryExist(const std::string& path);
    // Creates the folder and its missing parents; true when it exists after.
    static bool createDirectory(const std::string& path);
    static bool removeFile(const std::string& path);

    // The folder for player data, ending in "/": the one the host set, else
    // $XDG_DATA_HOME/zarketa/, else ~/.local/share/zarketa/. Created on demand,
    // owner-only (0700): it holds the player's credential and personal data.
    // A folder an earlier version left open to others is tightened (one log
    // line); where that fails the line says so and the game carries on.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& dir);
    // Makes the files in dir whose names start with one of prefixes owner-only
    // (0600) where they are open to others; returns how many were changed.
    static int makeFilesOwnerOnly(const std::string& dir, const std::vector<std::string>& prefixes);

    // Whole-file reads through fullPathForFilename; empty when the file is
    // missing or unreadable (logged).
    std::string getStringFromFile(const std::string& name) const;
    std::vector<unsigned char> getDataFromFile(const std::string& name) const;

    // Replaces the file at path (relative paths are taken inside the writable
    // folder) by writing a temp file beside it, syncing it and renaming it
    // over the old one, so a crash leaves either the old or the new content.
    // A file in the writable folder is made owner-only (0600).
    bool writeStringToFile(const std::string& text, const std::string& path) const;
    bool writeDataToFile(const void* data, size_t size, const std::string& path) const;

private:
    FileUtils() = default;
    std::string resolveWritePath(const std::string& path) const;
    void makeFolderOwnerOnly(const std::string& dir) const;
    std::string writableFolderName() const;  // without creating it

    mutable std::mutex _mutex;
    std::vector<std::string> _searchPaths;
    std::string _writablePath;  // "" until set by the host
    mutable std::string _privateFolder;  // the writable folder last made owner-only
};

}  // namespace engine
