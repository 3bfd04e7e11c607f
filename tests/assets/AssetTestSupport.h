// Helpers of the asset tests: reading files, property lists and images.
#pragma once

#include <SDL2/SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace assettest {

std::string assetDir();
std::string assetPath(const std::string& name);
bool fileExists(const std::string& path);
std::string readText(const std::string& path);

// A property-list dictionary: key -> value node (string, integer, real, true, false, dict...).
using Dict = std::map<std::string, pugi::xml_node>;
Dict dictOf(pugi::xml_node dict);
// Loads a property list; the root dict, or an empty node when it does not parse.
pugi::xml_node loadPlist(pugi::xml_document& doc, const std::string& path);
// The whole numbers in a text such as "{{1,2},{3,4}}".
std::vector<int> numbers(const std::string& text);

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
// Loads an image as RGBA32 (null when it does not decode).
Surface loadRgba(const std::string& path);
// Alpha and colour of one pixel of an RGBA32 surface.
struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel&) const = default;
};
Pixel pixelAt(const SDL_Surface* s, int x, int y);

}  // namespace assettest
