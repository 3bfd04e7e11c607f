/*
 * Checks how files are found along the search paths, where the writable folder lies, and how a
 * file is replaced, all on real files in a temporary folder. Each test starts with a new FileUtils
 * instance, because search paths and the writable path are state of that shared object. Tests lay
 * out files with put or through the writing calls, then look them up by relative or absolute name.
 * Those that change the environment or a folder's mode put it back before they end.
 */
#include "engine/platform/FileUtils.h"
#include "engine/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using engine::FileUtils;
namespace fs = std::filesystem;

namespace {

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Dropping any instance left by other tests first means no search path or writable path
        // carries over into this one.
        FileUtils::destroyInstance();
        fu = FileUtils::getInstance();
    }
    void TearDown() override { FileUtils::destroyInstance(); }
    void put(const std::string& rel, const std::string& text) {
        fs::path p = fs::path(root) / rel;
        // An output stream creates the file but not its folders, so they are made first.
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    engine::TempDir dir{"zk-fileutils"};
    // Initialised from dir, so it must stay declared after it: members are initialised in order of
    // declaration.
    const std::string root = dir.path();
    FileUtils* fu = nullptr;
};

TEST_F(FileUtilsTest, EarlierSearchPathWins) {
    put("real/click_button.aac", "real");
    put("generated/click_button.aac", "placeholder");
    put("generated/only_here.png", "gen");
    fu->addSearchPath(root + "/generated");
    // The second argument puts this path at the front, so real is searched before generated
    // although it was added later. Both paths are given without a final slash and come back with
    // one.
    fu->addSearchPath(root + "/real", true);

    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{root + "/real/", root + "/generated/"}));
    EXPECT_EQ(fu->fullPathForFilename("click_button.aac"), root + "/real/click_button.aac");
    EXPECT_EQ(fu->getStringFromFile("click_button.aac"), "real");
    EXPECT_EQ(fu->fullPathForFilename("only_here.png"), root + "/generated/only_here.png");
    EXPECT_EQ(fu->fullPathForFilename("missing.png"), "");
    EXPECT_FALSE(fu->isFileExist("missing.png"));
    EXPECT_TRUE(fu->isFileExist("only_here.png"));
}

TEST_F(FileUtilsTest, LookupCases) {
    put("res/a.txt", "a");
    put("res/sub/b.txt", "b");
    fs::create_directories(fs::path(root) / "res/folder");
    fu->setSearchPaths({root + "/res/", root + "/res/"});
    EXPECT_EQ(fu->getSearchPaths().size(), 1u);  // duplicates are kept once

    struct Case { std::string name; std::string expected; };
    const Case cases[] = {
        {"a.txt", root + "/res/a.txt"},
        {"sub/b.txt", root + "/res/sub/b.txt"},
        {root + "/res/a.txt", root + "/res/a.txt"},  // absolute and existing
        {root + "/res/none.txt", ""},               // absolute and missing
        {"folder", ""},                             // folders are not files
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fu->fullPathForFilename(c.name), c.expected) << c.name;
}

TEST_F(FileUtilsTest, BinaryDataRoundTrip) {
    // The length is given because the text starts with a zero byte: without it the string would be
    // empty. The 8 bytes also cover a value above 127, a newline and a final zero.
    std::string bytes("\0\x01\xff zk\n\0", 8);
    fu->setWritablePath(root + "/data");
    ASSERT_TRUE(fu->writeStringToFile(bytes, "blob.bin"));
    // The relative name was written under the writable path; adding that folder as a search path
    // lets the same name be found for reading.
    fu->addSearchPath(root + "/data");
    auto data = fu->getDataFromFile("blob.bin");
    EXPECT_EQ(std::string(data.begin(), data.end()), bytes);
    EXPECT_TRUE(fu->getDataFromFile("nothing.bin").empty());
}

TEST_F(FileUtilsTest, WritablePathIsSetByHostAndCreated) {
    fu->setWritablePath(root + "/deep/er/data");
    EXPECT_EQ(fu->getWritablePath(), root + "/deep/er/data/");
    EXPECT_TRUE(FileUtils::isDirectoryExist(root + "/deep/er/data"));
}

TEST_F(FileUtilsTest, DefaultWritablePathFollowsXdgThenHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied before the variables change, since setenv may invalidate what getenv returned. The
    // old pointers serve later just to tell an unset variable from an empty one.
    std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

    ::setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
    EXPECT_EQ(fu->getWritablePath(), root + "/xdg/zarketa/");
    EXPECT_TRUE(FileUtils::isDirectoryExist(root + "/xdg/zarketa"));

    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", (root + "/home").c_str(), 1);
    // The same instance now answers differently, so the default is worked out anew after the
    // environment changes.
    EXPECT_EQ(fu->getWritablePath(), root + "/home/.local/share/zarketa/");
    EXPECT_TRUE(FileUtils::isDirectoryExist(root + "/home/.local/share/zarketa"));

    // The checks above are EXPECT, not ASSERT, so a failed one still lets the environment be
    // restored here.
    if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
}

TEST_F(FileUtilsTest, ReplacingWriteLeavesNoTempFiles) {
    const std::string path = root + "/out/kovani.txt";
    ASSERT_TRUE(fu->writeStringToFile("first", path));
    ASSERT_TRUE(fu->writeStringToFile("second", path));
    EXPECT_EQ(fu->getStringFromFile(path), "second");
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(root + "/out")) {
        (void)e;
        ++entries;
    }
    // Two writes leave one entry, the target itself; a leftover temporary file would make it two.
    EXPECT_EQ(entries, 1u);
}

TEST_F(FileUtilsTest, FailedWriteKeepsOldContent) {
    const std::string dir = root + "/locked";
    const std::string path = dir + "/settings.txt";
    ASSERT_TRUE(fu->writeStringToFile("kept", path));
    ::chmod(dir.c_str(), 0500);
    bool canStillWrite = ::access(dir.c_str(), W_OK) == 0;  // root ignores modes
    if (!canStillWrite) {
        // Mode 0500 forbids new entries in the folder but would not stop a write into the existing
        // file. The refusal shows that replacing needs a second file beside the target.
        EXPECT_FALSE(fu->writeStringToFile("lost", path));
        EXPECT_EQ(fu->getStringFromFile(path), "kept");
    }
    ::chmod(dir.c_str(), 0700);
    // A target that is a folder cannot be replaced; the folder stays.
    fs::create_directories(root + "/isdir/x");
    EXPECT_FALSE(fu->writeStringToFile("text", root + "/isdir"));
    EXPECT_TRUE(FileUtils::isDirectoryExist(root + "/isdir/x"));
    EXPECT_FALSE(fu->writeStringToFile("text", root + "/trailing/"));
}

}  // namespace
