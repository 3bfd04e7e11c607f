// Every row of the host's screen table (desktop/Screens.cpp), rows added
// later included: the zarketa program opens the screen in a fresh data folder
// and renders it offscreen after the row's settle time; the test fails when
// the program cannot, or when the picture is blank (nearly all one colour).
#include "desktop/Screens.h"
#include "engine/testing/TempDir.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// A picture whose most common colour covers more than this share is blank.
constexpr double kBlankShare = 0.99;

std::vector<std::string> screenNames() {
    std::vector<std::string> names;
    for (const desktop::ScreenEntry& entry : desktop::screenEntries()) names.emplace_back(entry.name);
    return names;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The share of the picture's pixels that have its most common colour.
double dominantShare(SDL_Surface* picture) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return 1.0;
    std::unordered_map<Uint32, long> counts;
    long most = 0;
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch);
        for (int x = 0; x < rgba->w; ++x) most = std::max(most, ++counts[row[x]]);
    }
    const double share = static_cast<double>(most) / (static_cast<double>(rgba->w) * rgba->h);
    SDL_FreeSurface(rgba);
    return share;
}

class GalleryTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GalleryTest, ScreenOpensAndShowsSomething) {
    const desktop::ScreenEntry* entry = desktop::findScreen(GetParam());
    ASSERT_NE(entry, nullptr);
    engine::TempDir folder("zk-gallery");
    const std::string shot = folder.file(GetParam() + ".png");
    const std::string errors = folder.file("stderr.txt");
    char after[32];
    std::snprintf(after, sizeof after, "%.2f", static_cast<double>(entry->settle));
    const std::string command = std::string("'") + ZK_ZARKETA + "' --screen '" + GetParam() + "' --screenshot '" +
                                shot + "' --after " + after + " --quiet --seed 7 --data-dir '" +
                                folder.file("data") + "' >/dev/null 2>'" + errors + "'";
    const int status = std::system(command.c_str());
    ASSERT_EQ(status, 0) << "zarketa could not open \"" << GetParam() << "\":\n" << readFile(errors);

    SDL_Surface* picture = IMG_Load(shot.c_str());
    ASSERT_NE(picture, nullptr) << shot << ": " << IMG_GetError();
    EXPECT_EQ(picture->w, 1280);
    EXPECT_EQ(picture->h, 720);
    const double share = dominantShare(picture);
    SDL_FreeSurface(picture);
    EXPECT_LT(share, kBlankShare) << "\"" << GetParam() << "\" renders blank: " << share * 100
                                  << "% of its pixels are one colour";
}

INSTANTIATE_TEST_SUITE_P(Screens, GalleryTest, ::testing::ValuesIn(screenNames()), [](const auto& row) {
    std::string name = row.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST(GalleryBlankCheck, OneColourIsBlankAndASmallPictureOnItIsNot) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 255, 255, 255, 255));
    EXPECT_GE(dominantShare(surface), kBlankShare);
    SDL_Rect logo{90, 40, 20, 20};  // 2% of the pixels
    SDL_FillRect(surface, &logo, SDL_MapRGBA(surface->format, 200, 40, 40, 255));
    EXPECT_LT(dominantShare(surface), kBlankShare);
    SDL_FreeSurface(surface);
}

TEST(GalleryTable, NamesAreUniqueAndEachHasAWordForHelp) {
    std::vector<std::string> names = screenNames();
    ASSERT_FALSE(names.empty());
    for (const desktop::ScreenEntry& entry : desktop::screenEntries()) {
        EXPECT_NE(std::string(entry.what), "") << entry.name;
        EXPECT_GT(entry.settle, 0) << entry.name;
        EXPECT_EQ(desktop::findScreen(entry.name), &entry) << entry.name << " is listed twice";
    }
}

}  // namespace
