#pragma once
// An image in memory: its pixel size and the decoded surface, which the
// drawing backends turn into their own textures (kept as backend data).
#include "engine/base/Ref.h"
#include "engine/base/Types.h"

#include <memory>
#include <string>

struct SDL_Surface;

namespace engine {

class Texture2D : public Ref {
public:
    // What a drawing backend keeps with the texture (say, a GPU copy);
    // destroyed with it.
    struct BackendData {
        virtual ~BackendData() = default;
    };

    Texture2D();
    ~Texture2D() override;

    // Takes ownership of a surface (converted to 32-bit RGBA).
    bool initWithSurface(SDL_Surface* surface, const std::string& path = "");
    // Copies width*height RGBA8888 pixels, rows from the top.
    bool initWithRGBA(const unsigned char* pixels, int width, int height, const std::string& path = "");

    int getPixelsWide() const { return _width; }
    int getPixelsHigh() const { return _height; }
    // Size in design units (one unit per pixel).
    Size getContentSize() const { return Size(static_cast<float>(_width), static_cast<float>(_height)); }
    const std::string& getPath() const { return _path; }
    // The RGBA surface, or null. Backends read it; game code never does.
    SDL_Surface* getSurface() const { return _surface; }

    void setBackendData(std::unique_ptr<BackendData> data) { _backendData = std::move(data); }
    BackendData* getBackendData() const { return _backendData.get(); }

private:
    SDL_Surface* _surface = nullptr;
    int _width = 0, _height = 0;
    std::string _path;
    std::unique_ptr<BackendData> _backendData;
};

}  // namespace engine
