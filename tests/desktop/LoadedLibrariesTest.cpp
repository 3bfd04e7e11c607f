// The modes load what they need. The program links no SDL library: SDL2 and
// SDL_ttf, like SDL_mixer and SDL_image, are opened at run time. A game that
// draws nothing (headless, the lab's workers) opens no SDL library at all:
// text is measured with FreeType and HarfBuzz. An offscreen screenshot opens
// SDL_image to write its PNG, and still no mixer; without SDL2 the modes that
// draw say so and fail. A game that speaks to its in-process service (and the
// lab's workers, offline) loads neither libcurl nor the HTTP server library
// nor their TLS; a run with --service-url opens libcurl.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

const char* const kNetworkStack[] = {"libcurl", "libssl", "libcrypto", "libcpp-httplib", "libgnutls"};
const char* const kSdlStack[] = {"libSDL2", "libfluidsynth", "libpulse", "libasound", "libX11", "libwayland"};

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

TEST(LoadedLibraries, HeadlessRunsOpenNoSdlLibrary) {
    for (const char* args : {"--headless --seconds 20", "--headless --app --seconds 40"}) {
        const std::string files = filesOpened(args);
        ASSERT_TRUE(zktest::opened(files, "libc.so.6")) << "no loader output:\n" << files.substr(0, 2000);
        for (const char* library : kSdlStack) EXPECT_FALSE(zktest::opened(files, library)) << args << ": " << library;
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

TEST(LoadedLibraries, AGameWithItsInProcessServiceLoadsNoNetworkLibrary) {
    for (const char* mode : {"--headless --seconds 20", "--headless --app --seconds 20"}) {
        const std::string files = filesOpened(mode);
        ASSERT_TRUE(zktest::opened(files, "libsqlite3")) << "no loader output:\n" << files.substr(0, 2000);
        for (const char* library : kNetworkStack) EXPECT_FALSE(zktest::opened(files, library)) << mode << ": " << library;
    }
}

TEST(LoadedLibraries, TheLabAndItsWorkersLoadNoNetworkLibrary) {
    const std::string out = zktest::freshFolder("loaded-libraries-lab");
    int status = -1;
    const std::string files = zktest::librariesOpened(ZK_LAB " --skill regular --games 4 --rank 0 --effect-games 0"
                                                             " --careers 0 --processes 2 --no-report --out " + out,
                                                      status);
    EXPECT_EQ(status, 0) << files.substr(0, 2000);
    ASSERT_TRUE(zktest::opened(files, "libsqlite3")) << "no loader output:\n" << files.substr(0, 2000);
    for (const char* library : kNetworkStack) EXPECT_FALSE(zktest::opened(files, library)) << library;
    EXPECT_FALSE(zktest::readFile(out + "/games.csv").empty());
}

// libcurl comes in only with the first exchange over the network (here to a
// port where nothing listens: the game plays on offline).
TEST(LoadedLibraries, AServiceUrlRunOpensLibcurlWhenItFirstSends) {
    const std::string files = filesOpened("--headless --seconds 5 --service-url http://127.0.0.1:1/");
    EXPECT_TRUE(zktest::opened(files, "libcurl")) << files.substr(0, 2000);
    EXPECT_FALSE(zktest::opened(files, "libcpp-httplib"));
}

// Where libcurl cannot be opened (here an empty file put in its place, in a
// mount namespace of the test's own), one error line says so and the game
// plays on offline, its requests failing as to a server that cannot be reached.
TEST(LoadedLibraries, WithoutLibcurlAServiceUrlRunSaysSoOnceAndPlaysOn) {
    const std::string data = zktest::freshFolder("loaded-libraries-no-curl");
    int status = -1;
    const std::string out = zktest::runCommand(
        "unshare -rm sh -c 'lib=$(ldconfig -p | sed -n \"s/^[[:space:]]*libcurl.so.4 .*=> //p\" | head -1); "
        "mount --bind /dev/null \"$lib\" && exec " ZK_ZARKETA
        " --headless --seconds 8 --seed 3 --service-url http://127.0.0.1:1/ --data-dir " + data + "' 2>&1",
        status);
    EXPECT_EQ(status, 0) << out;
    const std::string line = "HttpClient: libcurl cannot be opened (";
    const std::size_t first = out.find(line);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find(line, first + 1), std::string::npos) << "said more than once:\n" << out;
    EXPECT_NE(out.find("fails as if it could not be reached"), std::string::npos) << out;
    EXPECT_NE(out.find("zarketa: done:"), std::string::npos) << out;
}

}  // namespace
