// The modes load what they need. The program links no SDL library: SDL2 and
// SDL_ttf, like SDL_mixer and SDL_image, are opened at run time. A headless
// game never opens the mixer or the image library (nor what they pull in),
// and SDL2 only comes in as the dependency of SDL_ttf when a font is opened to
// measure text; an offscreen screenshot opens SDL_image to write its PNG, and
// still no mixer. Without SDL2 the modes that draw say so and fail.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The loader's own account of the files a run opened (LD_DEBUG=files).
std::string filesOpened(const std::string& args, int expectedStatus = 0) {
    const std::string data = zktest::freshFolder("loaded-libraries");
    int status = -1;
    const std::string out = zktest::runCommand(
        "LD_DEBUG=files " ZK_ZARKETA " " + args + " --quiet --seed 4 --data-dir " + data + " 2>&1 >/dev/null", status);
    EXPECT_EQ(status, expectedStatus) << out.substr(0, 2000);
    return out;
}

// The loads in that account that break the rule for a run that draws nothing
// and plays no sound: any SDL_mixer or SDL_image, and SDL2 loaded other than
// as what SDL_ttf needs. One line each.
std::vector<std::string> outOfPlaceLoads(const std::string& files) {
    std::vector<std::string> wrong;
    std::istringstream lines(files);
    std::string line;
    while (std::getline(lines, line)) {
        const auto at = line.find("file=");
        if (at == std::string::npos) continue;
        const bool needed = line.find("needed by") != std::string::npos;
        if (!needed && line.find("dynamically loaded by") == std::string::npos) continue;
        const std::string name = line.substr(at + 5, line.find(' ', at) - at - 5);
        if (name.rfind("libSDL2_mixer", 0) == 0 || name.rfind("libSDL2_image", 0) == 0) wrong.push_back(line);
        else if (name.rfind("libSDL2-2.0", 0) == 0 && !(needed && line.find("libSDL2_ttf") != std::string::npos))
            wrong.push_back(line);
    }
    return wrong;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

TEST(LoadedLibraries, TheProgramAndThePhoneLibraryNeedNoSdlLibraryToLoad) {
    std::vector<std::string> files{ZK_ZARKETA};
#ifdef ZK_PHONE_LIBRARY
    files.push_back(ZK_PHONE_LIBRARY);
#endif
    for (const std::string& file : files) {
        int status = -1;
        const std::string dynamic = zktest::runCommand("readelf -d " + file, status);
        ASSERT_EQ(status, 0) << file;
        ASSERT_NE(dynamic.find("(NEEDED)"), std::string::npos) << file << ":\n" << dynamic;
        EXPECT_EQ(dynamic.find("libSDL"), std::string::npos) << file << ":\n" << dynamic;
    }
    // Nor anything it needs: --help opens no SDL library at all.
    const std::string help = filesOpened("--help");
    ASSERT_NE(help.find("file=libc.so.6"), std::string::npos) << "no loader output:\n" << help.substr(0, 2000);
    EXPECT_EQ(help.find("libSDL"), std::string::npos) << help;
}

TEST(LoadedLibraries, HeadlessRunsOpenNoSoundNorImageLibraryAndSdlOnlyForSdlTtf) {
    for (const char* args : {"--headless --seconds 20", "--headless --app --seconds 40"}) {
        const std::string files = filesOpened(args);
        ASSERT_NE(files.find("file=libc.so.6"), std::string::npos) << "no loader output:\n" << files.substr(0, 2000);
        EXPECT_EQ(joined(outOfPlaceLoads(files)), "") << args;
        EXPECT_EQ(files.find("libfluidsynth"), std::string::npos) << args;
    }
}

TEST(LoadedLibraries, AScreenshotOpensTheImageLibraryWhenItWritesThePng) {
    const std::string shot = zktest::freshFolder("loaded-libraries-shot") + "/shot.png";
    const std::string files = filesOpened("--screenshot " + shot + " --after 1");
    EXPECT_NE(files.find("libSDL2_image"), std::string::npos);
    EXPECT_EQ(files.find("libSDL2_mixer"), std::string::npos);
    EXPECT_FALSE(zktest::readFile(shot).empty());
}

// An SDL2 the loader cannot use (an empty file found first on the library
// path): the window and the screenshot say so, fail, and write nothing.
TEST(LoadedLibraries, WithoutSdl2TheWindowAndTheScreenshotSaySoAndFail) {
    const std::string broken = zktest::freshFolder("loaded-libraries-no-sdl");
    std::ofstream(broken + "/libSDL2-2.0.so.0").put('\n');
    const std::string data = broken + "/data";
    const std::string shot = broken + "/shot.png";
    for (const std::string& args : {std::string("--window 640x360"), "--screenshot " + shot + " --after 1"}) {
        int status = -1;
        const std::string out = zktest::runCommand("LD_LIBRARY_PATH=" + broken + " " ZK_ZARKETA " " + args +
                                                        " --seed 4 --data-dir " + data + " 2>&1",
                                                    status);
        EXPECT_EQ(status, 1) << args << "\n" << out;
        EXPECT_NE(out.find("zarketa: cannot open SDL2 (cannot open libSDL2-2.0.so.0: "), std::string::npos)
            << args << "\n" << out;
    }
    EXPECT_FALSE(std::filesystem::exists(shot));
}

}  // namespace
