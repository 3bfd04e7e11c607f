// White text on the game's overlays (the credits page over the title, the
// tutorial's power-up pages over its first page) must read at a contrast of
// at least 4.5:1 against what shows through around it. The zarketa program
// renders each overlay offscreen; the test takes the white text's pixels and
// the pixels more than a few pixels away from any of them, and compares the
// text with the brightest of that background (its 99.5th percentile, so a
// stray spark does not decide).
#include "engine/testing/TempDir.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kMinContrast = 4.5;
constexpr int kClearance = 3;  // pixels round a glyph that belong to its antialiased edge

double linear(int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double luminance(int r, int g, int b) { return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b); }

struct Measure {
    long textPixels = 0;
    double text = 0, background = 0;
    double ratio() const { return (text + 0.05) / (background + 0.05); }
};

// Text: pixels white on every channel (235 and up). Background: every pixel
// farther than kClearance from all of them, inside the box x0..x1, y0..y1.
Measure measure(SDL_Surface* picture, int x0, int y0, int x1, int y1) {
    Measure m;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return m;
    const int w = rgba->w, h = rgba->h;
    auto at = [&](int x, int y) { return static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4; };
    std::vector<char> isText(static_cast<size_t>(w) * h, 0), near(static_cast<size_t>(w) * h, 0);
    std::vector<double> textLum;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Uint8* p = at(x, y);
            if (std::min({p[0], p[1], p[2]}) >= 235) {
                isText[static_cast<size_t>(y) * w + x] = 1;
                textLum.push_back(luminance(p[0], p[1], p[2]));
            }
        }
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (!isText[static_cast<size_t>(y) * w + x]) continue;
            for (int dy = -kClearance; dy <= kClearance; ++dy)
                for (int dx = -kClearance; dx <= kClearance; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < w && ny < h) near[static_cast<size_t>(ny) * w + nx] = 1;
                }
        }
    std::vector<double> background;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (!near[static_cast<size_t>(y) * w + x]) {
                const Uint8* p = at(x, y);
                background.push_back(luminance(p[0], p[1], p[2]));
            }
    SDL_FreeSurface(rgba);
    m.textPixels = static_cast<long>(textLum.size());
    if (!textLum.empty()) {
        std::nth_element(textLum.begin(), textLum.begin() + textLum.size() / 2, textLum.end());
        m.text = textLum[textLum.size() / 2];
    }
    if (!background.empty()) {
        const size_t k = static_cast<size_t>(background.size() * 0.995);
        std::nth_element(background.begin(), background.begin() + k, background.end());
        m.background = background[k];
    }
    return m;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs zarketa with the arguments (screenshot into shot); empty on success, else its errors.
std::string render(engine::TempDir& folder, const std::string& arguments, const std::string& shot) {
    const std::string errors = folder.file("stderr.txt");
    const std::string command = std::string("'") + ZK_ZARKETA + "' " + arguments + " --screenshot '" + shot +
                                "' --quiet --data-dir '" + folder.file("data") + "' >/dev/null 2>'" + errors + "'";
    if (std::system(command.c_str()) == 0) return "";
    return "zarketa " + arguments + " failed:\n" + readFile(errors);
}

// A session on the tutorial: its fighter is tapped once he is up, which opens
// the power-up pages, and they scroll on for eight seconds.
std::string tutorialOverlaySession() {
    char step[64], x[64], y[64];
    std::snprintf(step, sizeof step, "%a", 1.0 / 60);
    std::snprintf(x, sizeof x, "%a", 640.0);
    std::snprintf(y, sizeof y, "%a", 560.0);
    std::string s = "zarketa-replay 2\nseed 7\noption --screen tutorial\nframe 1280 720\n";
    long steps = 0, records = 0;
    auto run = [&](int n) {
        for (int i = 0; i < n; ++i, ++steps, ++records) s += std::string("step ") + step + "\n";
    };
    run(150);
    s += std::string("touch began 0 ") + x + " " + y + "\n";
    ++records;
    run(1);
    s += std::string("touch ended 0 ") + x + " " + y + "\n";
    ++records;
    run(480);
    s += "end " + std::to_string(steps) + " " + std::to_string(records) + "\n";
    return s;
}

TEST(OverlayContrast, CreditsTextReadsOverTheTitle) {
    engine::TempDir folder("zk-contrast");
    const std::string shot = folder.file("credits.png");
    const std::string failure = render(folder, "--screen credits --after 9 --seed 7", shot);
    ASSERT_EQ(failure, "");
    SDL_Surface* picture = IMG_Load(shot.c_str());
    ASSERT_NE(picture, nullptr) << IMG_GetError();
    // The credits column, clear of the corner buttons.
    const Measure m = measure(picture, 280, 0, 1000, 660);
    SDL_FreeSurface(picture);
    ASSERT_GT(m.textPixels, 5000) << "no credits text found";
    EXPECT_GE(m.ratio(), kMinContrast) << "text luminance " << m.text << " over background " << m.background;
}

TEST(OverlayContrast, TutorialPowerUpTextReadsOverTheFirstPage) {
    engine::TempDir folder("zk-contrast");
    const std::string session = folder.file("overlay.replay");
    {
        std::ofstream out(session);
        out << tutorialOverlaySession();
    }
    const std::string shot = folder.file("overlay.png");
    const std::string failure = render(folder, "--replay '" + session + "'", shot);
    ASSERT_EQ(failure, "");
    SDL_Surface* picture = IMG_Load(shot.c_str());
    ASSERT_NE(picture, nullptr) << IMG_GetError();
    // Below the overlay's back button, across the text's width.
    const Measure m = measure(picture, 80, 80, 1200, 620);
    SDL_FreeSurface(picture);
    ASSERT_GT(m.textPixels, 5000) << "no power-up text found";
    EXPECT_GE(m.ratio(), kMinContrast) << "text luminance " << m.text << " over background " << m.background;
}

// The measure itself: white text on a mid-grey reads at about 3.9:1, on a dark grey at well over 4.5:1.
TEST(OverlayContrast, MeasureTellsGreyFromDarkBackgrounds) {
    for (int grey : {128, 60}) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(s, nullptr);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, grey, grey, grey, 255));
        SDL_Rect bar{20, 40, 160, 20};
        SDL_FillRect(s, &bar, SDL_MapRGBA(s->format, 255, 255, 255, 255));
        const Measure m = measure(s, 0, 0, 200, 100);
        SDL_FreeSurface(s);
        EXPECT_EQ(m.textPixels, 160 * 20);
        const double expected = 1.05 / (luminance(grey, grey, grey) + 0.05);
        EXPECT_NEAR(m.ratio(), expected, 1e-9) << grey;
        EXPECT_EQ(m.ratio() >= kMinContrast, grey == 60) << grey;
    }
}

}  // namespace
