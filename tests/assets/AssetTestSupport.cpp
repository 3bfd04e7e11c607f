/*
 * Helpers with which asset tests find files, read plists and look at single pixels.
 */
#include "AssetTestSupport.h"

#include <SDL2/SDL_image.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace assettest {

std::string assetDir() { return ZK_ASSET_DIR; }
std::string assetPath(const std::string& name) { return assetDir() + "/" + name; }

// An empty file or a directory counts as missing.
bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Dict dictOf(pugi::xml_node dict) {
    Dict d;
    // In a plist dict each key element is followed by its value element; a repeated key keeps the
    // last value.
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) d[k.text().get()] = k.next_sibling();
    return d;
}

// The returned node points into doc, so doc must outlive it.
pugi::xml_node loadPlist(pugi::xml_document& doc, const std::string& path) {
    if (!doc.load_file(path.c_str())) return {};
    return doc.child("plist").child("dict");
}

std::vector<int> numbers(const std::string& text) {
    std::vector<int> out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '-' || (text[i] >= '0' && text[i] <= '9')) {
            size_t used = 0;
            // "{{1,-2},{30,4}}" gives 1, -2, 30, 4; used skips the whole number.
            out.push_back(std::stoi(text.substr(i), &used));
            i += used;
        } else {
            ++i;
        }
    }
    return out;
}

Surface loadRgba(const std::string& path) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return nullptr;
    // RGBA32 means bytes in R, G, B, A order on any platform, which pixelAt relies on.
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    return Surface(conv);
}

Pixel pixelAt(const SDL_Surface* s, int x, int y) {
    // Rows are stepped by pitch, since they may be padded.
    const auto* p = static_cast<const Uint8*>(s->pixels) + static_cast<size_t>(y) * s->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace assettest
