#include "engine/platform/FileUtils.h"
#include "engine/testing/TempDir.h"
#include "engine/testing/Unprivileged.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using engine::FileUtils;
namespace fs = std::filesystem;

namespace {

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(mode));
    return text;
}

// Tightening a data folder and its files open to others takes away the group
// and other bits only: what the owner may do stays as the owner set it, so a
// store made read-only on purpose is still read-only afterwards. The child
// runs unprivileged so that the modes bind even for the superuser.
TEST(FileUtilsOwnerOnlyTest, TighteningOnlyRemovesGroupAndOtherBits) {
    struct Case {
        const char* name;
        mode_t folderMode, fileMode;
        mode_t folderAfter, fileAfter;
    };
    const Case cases[] = {
        {"open folder and file", 0755, 0644, 0700, 0600},
        {"read-only folder and file", 0555, 0444, 0500, 0400},
        {"writable folder, read-only file", 0775, 0444, 0700, 0400},
        {"read-only folder, writable file", 0555, 0666, 0500, 0600},
        {"already owner-only", 0700, 0600, 0700, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::TempDir root{"zk-owner-only"};
        const std::string folder = root.file("data");
        const std::string balances = folder + "/balances.db";
        fs::create_directories(folder);
        std::ofstream(balances) << "84";
        engine::testing::prepareForUnprivilegedChild(root.path());
        ASSERT_EQ(::chmod(balances.c_str(), c.fileMode), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);

        std::string problems = engine::testing::runUnprivileged([&] {
            FileUtils::destroyInstance();
            FileUtils::getInstance()->setWritablePath(folder);
            FileUtils::makeFilesOwnerOnly(folder, {"balances.db"});
            FileUtils::destroyInstance();
            std::string out;
            if (modeOf(folder) != c.folderAfter)
                out += "folder mode " + octal(modeOf(folder)) + ", expected " + octal(c.folderAfter) + "; ";
            if (modeOf(balances) != c.fileAfter)
                out += "file mode " + octal(modeOf(balances)) + ", expected " + octal(c.fileAfter) + "; ";
            return out;
        });
        EXPECT_EQ(problems, "");
        ::chmod(folder.c_str(), 0700);  // so the folder can be removed
    }
}

}  // namespace
