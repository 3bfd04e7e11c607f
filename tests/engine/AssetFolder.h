#pragma once
// A temporary folder holding copies of the test fixtures and a generated
// 64 x 64 "sheet.png", removed afterwards.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace enginetest {

class AssetFolder {
public:
    AssetFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zk-assets-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) _path = std::string(made) + "/";
        std::filesystem::path fixtures = std::filesystem::path(ZK_SOURCE_DIR) / "tests/engine/fixtures";
        for (const auto& entry : std::filesystem::directory_iterator(fixtures))
            std::filesystem::copy_file(entry.path(), _path + entry.path().filename().string());
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 40, 40, 255));
        IMG_SavePNG(surface, (_path + "sheet.png").c_str());
        SDL_FreeSurface(surface);
    }
    ~AssetFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    AssetFolder(const AssetFolder&) = delete;
    AssetFolder& operator=(const AssetFolder&) = delete;
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

}  // namespace enginetest
