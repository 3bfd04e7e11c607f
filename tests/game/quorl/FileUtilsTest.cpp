/*
 * Exercises the quorl file helpers against a real temporary directory. The fixture makes that
 * directory the engine's writable path, so names given to the helpers resolve inside it, while the
 * tests look at the results through the standard library. Failures are checked twice, by the
 * returned flag and by the exact lines caught in a log capture.
 */
#include "Classes/quorl/utils/FileUtils.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/platform/FileUtils.h"
#include "engine/testing/LogCapture.h"
#include "engine/testing/TempDir.h"

using quorl::utils::FileUtils;
using engine::LogCapture;
using engine::TempDir;

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened also reads as an
// empty string, so an empty result alone does not prove that the file exists.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

class QuorlFileUtils : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine object is shared by the whole process, so each test starts with a new one and
        // sees no search paths set by another.
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setWritablePath(_dir.path());
    }
    void TearDown() override { engine::FileUtils::destroyInstance(); }

    std::string dir() const { return _dir.path(); }

private:
    TempDir _dir{"quorl-utils"};
};

}  // namespace

TEST_F(QuorlFileUtils, DocumentPathAddsSeparatorEvenAfterTrailingSlash) {
    const std::string writable = engine::FileUtils::getInstance()->getWritablePath();
    // The expected path below has a double slash only because the writable path already ends in
    // one.
    ASSERT_EQ(writable.back(), '/');
    const std::string path = FileUtils::getDocumentPath("x.plist");
    EXPECT_EQ(path, writable + "/x.plist");
    EXPECT_NE(path.find("//x.plist"), std::string::npos);
}

TEST_F(QuorlFileUtils, CreateDirectoryOnlyReportsNewDirectories) {
    EXPECT_TRUE(FileUtils::createDirectory("photos"));
    EXPECT_TRUE(std::filesystem::is_directory(dir() + "/photos"));
    EXPECT_FALSE(FileUtils::createDirectory("photos"));         // exists already
    EXPECT_FALSE(FileUtils::createDirectory("missing/nested"));  // no parent
}

TEST_F(QuorlFileUtils, CreateFileWritesBytesAndReplacesOldContent) {
    const std::string path = dir() + "/blob.bin";
    const unsigned char bytes[] = {0x00, 0xff, 'a', 0x00, '\n'};
    EXPECT_TRUE(FileUtils::createFile(bytes, sizeof bytes, path));
    EXPECT_EQ(readFile(path), std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));

    EXPECT_TRUE(FileUtils::createFile(std::string("short"), path));
    EXPECT_EQ(readFile(path), "short");  // truncated, not overlaid

    // Text is written up to its first zero byte; bytes are written whole.
    EXPECT_TRUE(FileUtils::createFile(std::string("before\0after", 12), path));
    EXPECT_EQ(readFile(path), "before");
    EXPECT_TRUE(FileUtils::createFile(std::string("\0hidden", 7), path));
    EXPECT_EQ(readFile(path), "");

    // Null data is accepted when the length is zero and still creates the file, which the
    // existence check below confirms.
    EXPECT_TRUE(FileUtils::createFile(nullptr, 0, path));
    EXPECT_EQ(readFile(path), "");
    EXPECT_TRUE(FileUtils::isFileExist(path));
}

TEST_F(QuorlFileUtils, CreateFileReportsAFileThatCannotBeOpened) {
    LogCapture log;
    const std::string path = dir() + "/no-such-folder/file.txt";
    EXPECT_FALSE(FileUtils::createFile(std::string("x"), path));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"FileUtils::createFile - failed to create " + path});
    EXPECT_FALSE(FileUtils::isFileExist(path));
}

TEST_F(QuorlFileUtils, CreateFileReportsAFailedWrite) {
    // /dev/full opens fine and refuses every write.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    LogCapture log;
    // A block of 65536 bytes is meant to reach the device during the write instead of waiting in a
    // stream buffer.
    const std::string data(1 << 16, 'z');
    EXPECT_FALSE(FileUtils::createFile(data, "/dev/full"));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"FileUtils::createFile - something wrong when write /dev/full"});
}

TEST_F(QuorlFileUtils, ResourcePathUsesTheEngineSearchPaths) {
    std::filesystem::create_directories(dir() + "/res");
    std::ofstream(dir() + "/res/icon.png") << "png";
    engine::FileUtils::getInstance()->setSearchPaths({dir() + "/res"});
    const std::string found = FileUtils::getResourcePath("icon.png");
    // Compares the files themselves, so another spelling of the same path also passes.
    EXPECT_TRUE(std::filesystem::equivalent(found, dir() + "/res/icon.png")) << found;
    EXPECT_EQ(FileUtils::getResourcePath("missing.png"), "");
    EXPECT_TRUE(FileUtils::isFileExist("icon.png"));
    EXPECT_FALSE(FileUtils::isFileExist("missing.png"));
}
