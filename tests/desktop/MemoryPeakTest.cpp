// Peak resident memory of the program in the modes that need no display:
// headless (a bot plays, nothing is drawn, so no image is decoded) and one
// offscreen screenshot at 1280 by 720 (eight seconds in) of the battlefield and
// of the title, the default start, with its several full-screen layers; and
// the window from launch to the idle title under a virtual X display. Figures
// are the kernel's ru_maxrss of the child. Sanitizer builds use far more and skip.
#include "ChildProcess.h"
#include "VirtualDisplay.h"
#include "engine/testing/Sanitizers.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using engine::testing::kSanitized;

TEST(MemoryPeak, HeadlessStaysUnder40MB) {
    if (kSanitized) GTEST_SKIP() << "sanitizer builds use far more memory";
    const std::string dir = zktest::freshFolder("zk-mem-headless");
    auto run = zktest::runZarketa({"--headless", "--seconds", "120", "--seed", "7", "--quiet", "--data-dir", dir});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_LE(run.peakKilobytes, 40 * 1024) << "peak " << run.peakKilobytes / 1024 << " MB";
    std::filesystem::remove_all(dir);
}

TEST(MemoryPeak, OffscreenScreenshotStaysUnder100MB) {
    if (kSanitized) GTEST_SKIP() << "sanitizer builds use far more memory";
    const std::string dir = zktest::freshFolder("zk-mem-shot");
    auto run = zktest::runZarketa(
        {"--screenshot", dir + "/shot.png", "--screen", "game", "--after", "8", "--seed", "7", "--quiet", "--data-dir", dir});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_LE(run.peakKilobytes, 100 * 1024) << "peak " << run.peakKilobytes / 1024 << " MB";
    std::filesystem::remove_all(dir);
}

TEST(MemoryPeak, OffscreenTitleScreenshotStaysUnder100MB) {
    if (kSanitized) GTEST_SKIP() << "sanitizer builds use far more memory";
    const std::string dir = zktest::freshFolder("zk-mem-title");
    auto run = zktest::runZarketa({"--screenshot", dir + "/shot.png", "--after", "8", "--seed", "7", "--quiet", "--data-dir", dir});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_LE(run.peakKilobytes, 100 * 1024) << "peak " << run.peakKilobytes / 1024 << " MB";
    std::filesystem::remove_all(dir);
}

// The window drawn by the CPU (no GPU here): from launch through the splash
// and the poster to the title, shown for a few seconds.
TEST(MemoryPeak, WindowToTheTitleStaysUnder150MiB) {
    if (kSanitized) GTEST_SKIP() << "sanitizer builds use far more memory";
    zktest::VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    const std::string dir = zktest::freshFolder("zk-mem-window");
    auto run = zktest::runZarketaFor({"--mute", "--seed", "7", "--quiet", "--data-dir", dir}, 10,
                                     {"DISPLAY=" + display.name()});
    ASSERT_NE(run.output.find("window ("), std::string::npos) << run.output;
    EXPECT_NE(zktest::readFile(dir + "/zarketa.log").find("Starting title screen"), std::string::npos) << "the title showed";
    EXPECT_LE(run.peakKilobytes, 150 * 1024) << "peak " << run.peakKilobytes / 1024 << " MiB";
    std::filesystem::remove_all(dir);
}

}  // namespace
