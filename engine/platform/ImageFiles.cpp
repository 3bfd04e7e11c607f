/*
 * Loads SDL_image on first use and passes image reads and writes through two function pointers
 * held in one static table. Both entry points check their pointer first and hand back the table's
 * error when it is null.
 */
#include "engine/platform/ImageFiles.h"

#include "engine/platform/SdlLibrary.h"
#include "engine/platform/SharedLibrary.h"

#include <SDL_image.h>

namespace engine {

namespace {

struct ImageFunctions {
    decltype(&::IMG_Load) load = nullptr;
    decltype(&::IMG_SavePNG) savePng = nullptr;
    std::string error;  // why SDL_image is not there
};

// Runs its setup once, and a failure is kept too: later calls return the same error without trying
// again.
const ImageFunctions& image() {
    static const ImageFunctions functions = [] {
        ImageFunctions f;
        static SharedLibrary library("libSDL2_image-2.0.so.0");
        if (!library.bind(f.load, "IMG_Load") || !library.bind(f.savePng, "IMG_SavePNG")) {
            // The first bind may have succeeded, so both slots are cleared and the table is either
            // complete or empty.
            f.load = nullptr;
            f.savePng = nullptr;
            f.error = "SDL_image cannot be loaded: " + library.error();
        } else if (!sdl().loaded) {
            // Its surfaces and errors are SDL2's.
            f.load = nullptr;
            f.savePng = nullptr;
            f.error = "SDL_image cannot be used: " + sdl().error;
        }
        return f;
    }();
    return functions;
}

}  // namespace

SDL_Surface* loadImageFile(const std::string& path, std::string& error) {
    if (!image().load) {
        error = image().error;
        return nullptr;
    }
    SDL_Surface* surface = image().load(path.c_str());
    if (!surface) error = sdl().GetError();  // SDL_image reports through SDL's error
    return surface;
}

bool savePngFile(SDL_Surface* surface, const std::string& path, std::string& error) {
    if (!image().savePng) {
        error = image().error;
        return false;
    }
    // IMG_SavePNG returns 0 on success. The surface is not freed here, whatever the result.
    if (image().savePng(surface, path.c_str()) != 0) {
        error = sdl().GetError();
        return false;
    }
    return true;
}

}  // namespace engine
