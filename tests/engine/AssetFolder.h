#pragma once
// A temporary folder holding copies of the test fixtures and a generated
// 64 x 64 "sheet.png", removed afterwards.
#include "engine/testing/TempDir.h"
#include "engine/testing/TestDriver.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <string>

namespace enginetest {

class AssetFolder {
public:
    AssetFolder() {
        std::filesystem::path fixtures = std::filesystem::path(ZK_SOURCE_DIR) / "tests/engine/fixtures";
        for (const auto& entry : std::filesystem::directory_iterator(fixtures))
            std::filesystem::copy_file(entry.path(), _path + entry.path().filename().string());
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 40, 40, 255));
        IMG_SavePNG(surface, (_path + "sheet.png").c_str());
        SDL_FreeSurface(surface);
    }
    AssetFolder(const AssetFolder&) = delete;
    AssetFolder& operator=(const AssetFolder&) = delete;
    // Ends in "/".
    const std::string& path() const { return _path; }

    // A driver that finds files in this folder only.
    engine::TestDriver::Options driverOptions() const {
        engine::TestDriver::Options options;
        options.useGeneratedAssets = false;
        options.searchPaths = {_path};
        return options;
    }

private:
    engine::TempDir _dir{"zk-assets"};
    std::string _path = _dir.path() + "/";
};

}  // namespace enginetest
