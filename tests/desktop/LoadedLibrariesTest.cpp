// The modes load what they need: a headless game never opens SDL_mixer or
// SDL_image (nor what they pull in); an offscreen screenshot opens SDL_image
// to write its PNG, and still no mixer.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The loader's own account of the files a run opened (LD_DEBUG=files).
std::string filesOpened(const std::string& args) {
    const std::string data = zktest::freshFolder("loaded-libraries");
    int status = -1;
    const std::string out = zktest::runCommand(
        "LD_DEBUG=files " ZK_ZARKETA " " + args + " --quiet --seed 4 --data-dir " + data + " 2>&1 >/dev/null", status);
    EXPECT_EQ(status, 0) << out.substr(0, 2000);
    return out;
}

TEST(LoadedLibraries, AHeadlessGameOpensNeitherTheMixerNorTheImageLibrary) {
    const std::string files = filesOpened("--headless --seconds 20");
    ASSERT_NE(files.find("file=libSDL2_ttf"), std::string::npos) << "no loader output:\n" << files.substr(0, 2000);
    EXPECT_EQ(files.find("libSDL2_mixer"), std::string::npos);
    EXPECT_EQ(files.find("libSDL2_image"), std::string::npos);
    EXPECT_EQ(files.find("libfluidsynth"), std::string::npos);
}

TEST(LoadedLibraries, AScreenshotOpensTheImageLibraryWhenItWritesThePng) {
    const std::string shot = zktest::freshFolder("loaded-libraries-shot") + "/shot.png";
    const std::string files = filesOpened("--screenshot " + shot + " --after 1");
    EXPECT_NE(files.find("libSDL2_image"), std::string::npos);
    EXPECT_EQ(files.find("libSDL2_mixer"), std::string::npos);
    EXPECT_FALSE(zktest::readFile(shot).empty());
}

}  // namespace
