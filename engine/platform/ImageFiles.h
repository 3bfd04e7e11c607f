#pragma once
// Decoding and writing image files through SDL_image, opened the first time
// one is needed: the headless mode reads only image sizes (from the file
// headers) and never loads it, nor the codecs it pulls in.
#include <string>

struct SDL_Surface;

namespace engine {

// The file decoded into a new surface (the caller frees it), or null with
// the reason in error.
SDL_Surface* loadImageFile(const std::string& path, std::string& error);
// Writes the surface as a PNG file; false with the reason in error.
bool savePngFile(SDL_Surface* surface, const std::string& path, std::string& error);

}  // namespace engine
