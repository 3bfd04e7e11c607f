// The picture in a frame of another shape (offscreen, as the window draws
// it): at 16:9 it fills the frame exactly as the phone's stretch would; in a
// taller or wider frame it keeps its proportions, the same pixels as a 16:9
// frame of its size, with black bars around it; --stretch fills the frame.
#include "ChildProcess.h"
#include "VirtualDisplay.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>

namespace {

using Image = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

Image load(const std::string& path) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    SDL_Surface* rgba = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (raw) SDL_FreeSurface(raw);
    return Image(rgba, &SDL_FreeSurface);
}

Uint32 pixel(const SDL_Surface* s, int x, int y) {
    return *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4);
}

// The title after eight seconds, offscreen at w x h.
std::string shoot(const std::string& dir, int w, int h, bool stretch) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const std::string file = dir + "/title-" + size + (stretch ? "-stretch" : "") + ".png";
    const std::string data = file + ".data";
    std::filesystem::create_directories(data);
    std::vector<std::string> args{"--screenshot", file, "--window", size, "--after", "8", "--seed", "7", "--quiet",
                                  "--data-dir", data};
    if (stretch) args.push_back("--stretch");
    auto run = zktest::runZarketa(args);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return file;
}

TEST(FrameShape, SixteenByNineIsTheSameWithAndWithoutStretch) {
    const std::string dir = zktest::freshFolder("zk-shape-169");
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        EXPECT_EQ(zktest::readFile(shoot(dir, w, h, false)), zktest::readFile(shoot(dir, w, h, true))) << w << "x" << h;
    }
    std::filesystem::remove_all(dir);
}

TEST(FrameShape, AnotherShapeShowsTheWholePictureUndistortedBetweenBars) {
    const std::string dir = zktest::freshFolder("zk-shape-bars");
    Image picture = load(shoot(dir, 1200, 675, false));
    ASSERT_TRUE(picture);
    struct Case {
        int w, h;     // the frame
        int x0, y0;   // where the 1200 x 675 picture lands in it
    } cases[] = {{1200, 1355, 0, 340}, {1600, 675, 200, 0}};
    const Uint32 black = SDL_MapRGBA(picture->format, 0, 0, 0, 255);
    for (const Case& c : cases) {
        Image framed = load(shoot(dir, c.w, c.h, false));
        ASSERT_TRUE(framed);
        ASSERT_EQ(framed->w, c.w);
        ASSERT_EQ(framed->h, c.h);
        long differing = 0, barsNotBlack = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const bool inPicture = x >= c.x0 && x < c.x0 + 1200 && y >= c.y0 && y < c.y0 + 675;
                const Uint32 p = pixel(framed.get(), x, y);
                if (!inPicture) barsNotBlack += p != black;
                else differing += p != pixel(picture.get(), x - c.x0, y - c.y0);
            }
        EXPECT_EQ(barsNotBlack, 0) << c.w << "x" << c.h;
        EXPECT_EQ(differing, 0) << c.w << "x" << c.h << ": the picture is not the 16:9 one, unscaled";
        // Stretched, the picture covers the bars.
        Image stretched = load(shoot(dir, c.w, c.h, true));
        ASSERT_TRUE(stretched);
        EXPECT_NE(pixel(stretched.get(), c.w / 2, 0), black) << c.w << "x" << c.h;
        EXPECT_NE(pixel(stretched.get(), 0, c.h / 2), black) << c.w << "x" << c.h;
    }
    std::filesystem::remove_all(dir);
}

// The stored "sound" setting ("" when none is stored).
std::string storedSound(const std::string& dir) {
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2((dir + "/settings.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        sqlite3_exec(
            db, "SELECT value FROM settings WHERE key = 'sound'",
            [](void* out, int, char** v, char**) {
                *static_cast<std::string*>(out) = v[0] ? v[0] : "NULL";
                return 0;
            },
            &value, nullptr);
    sqlite3_close(db);
    return value;
}

// In a 600 x 900 window the 16:9 title shows between bars above and below;
// a click where the picture shows the sound button (design 1824, 972) is a
// press on it, a click on the bar above it is none.
TEST(FrameShape, AClickInTheWindowLandsWhereThePictureShowsTheButton) {
    zktest::VirtualDisplay display("1280x1024x24");
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    struct Case {
        const char* what;
        int x, y;
        bool pressed;
    } cases[] = {
        {"the sound button", 570, 315, true},  // 1824 * 600 / 1920; 281.25 + (1080 - 972) * 600 / 1920
        {"the bar above it", 570, 100, false},
    };
    const std::string root = zktest::freshFolder("zk-shape-click");
    for (const Case& c : cases) {
        const std::string dir = root + "/" + std::to_string(c.y);
        std::filesystem::create_directories(dir);
        const std::string script =
            std::string(ZK_ZARKETA) + " --window 600x900 --screen title --mute --quiet --seed 3 --data-dir " + dir +
            " & pid=$!; w=$(timeout 20 xdotool search --sync --name '^Zarketa$' | head -1); sleep 2; "
            "xdotool mousemove --window \"$w\" " + std::to_string(c.x) + " " + std::to_string(c.y) +
            " click 1; sleep 1; kill -TERM $pid; wait $pid; echo \"window $w\"";
        int status = -1;
        const std::string out = zktest::runCommand("DISPLAY=" + display.name() + " sh -c '" + [&] {
            std::string quoted;
            for (char ch : script) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
            return quoted;
        }() + "' 2>&1", status);
        ASSERT_EQ(out.find("window \n"), std::string::npos) << "no window appeared: " << out;
        EXPECT_EQ(!storedSound(dir).empty(), c.pressed) << c.what << ": " << out;
    }
    std::filesystem::remove_all(root);
}

// How the picture fills the frame decides where a recorded click lands, so a
// recording keeps --stretch and its replay draws the same picture.
TEST(FrameShape, ARecordingKeepsStretch) {
    const std::string dir = zktest::freshFolder("zk-shape-replay");
    const std::string recording = dir + "/stretched.zkr";
    auto run = zktest::runZarketa({"--screenshot", dir + "/recorded.png", "--window", "600x900", "--stretch", "--after",
                                   "3", "--seed", "7", "--quiet", "--record", recording, "--data-dir", dir + "/a"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(zktest::readFile(recording).find("\noption --stretch\n"), std::string::npos);
    run = zktest::runZarketa(
        {"--replay", recording, "--screenshot", dir + "/replayed.png", "--quiet", "--data-dir", dir + "/b"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(zktest::readFile(dir + "/replayed.png"), zktest::readFile(dir + "/recorded.png"));
    std::filesystem::remove_all(dir);
}

}  // namespace
