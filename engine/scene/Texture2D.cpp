#include "engine/scene/Texture2D.h"

#include "engine/base/Log.h"

#include <SDL.h>

#include <cstring>

namespace engine {

Texture2D::Texture2D() = default;

Texture2D::~Texture2D() {
    _backendData.reset();
    if (_surface) SDL_FreeSurface(_surface);
}

bool Texture2D::initWithSurface(SDL_Surface* surface, const std::string& path) {
    if (!surface) return false;
    SDL_Surface* rgba = surface;
    if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
        rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(surface);
        if (!rgba) {
            logError("Texture2D: cannot convert \"%s\": %s", path.c_str(), SDL_GetError());
            return false;
        }
    }
    if (_surface) SDL_FreeSurface(_surface);
    _surface = rgba;
    _width = rgba->w;
    _height = rgba->h;
    _path = path;
    return true;
}

bool Texture2D::initWithRGBA(const unsigned char* pixels, int width, int height, const std::string& path) {
    if (!pixels || width <= 0 || height <= 0) return false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        logError("Texture2D: cannot make a %dx%d surface: %s", width, height, SDL_GetError());
        return false;
    }
    auto* dst = static_cast<unsigned char*>(surface->pixels);
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + static_cast<std::size_t>(y) * surface->pitch, pixels + static_cast<std::size_t>(y) * width * 4,
                    static_cast<std::size_t>(width) * 4);
    return initWithSurface(surface, path);
}

}  // namespace engine
