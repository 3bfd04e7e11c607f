#pragma once
// Fonts shared by labels: opened TrueType fonts (by file and size) and
// parsed bitmap-font descriptions (the text ".fnt" format), each loaded once.
// TrueType text is measured by the engine (TextMetrics) and drawn by SDL_ttf,
// which opens a font on the first label drawn in it: a mode that never draws
// never starts SDL_ttf.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace engine {
class TextMetrics;
}

namespace engine::labelfonts {

// A bitmap font as its .fnt file describes it.
struct BMFont {
    struct Glyph {
        int x = 0, y = 0, width = 0, height = 0;  // region of the page, top-left origin
        int xOffset = 0, yOffset = 0;              // from the pen position, y down from the line top
        int xAdvance = 0;
        int page = 0;
    };
    std::string path;                // full path of the .fnt file
    int lineHeight = 0;
    int base = 0;
    std::vector<std::string> pages;  // full paths of the page images, by page id
    std::unordered_map<std::uint32_t, Glyph> glyphs;
    std::unordered_map<std::uint64_t, int> kernings;  // (first << 32 | second) -> amount

    const Glyph* glyph(std::uint32_t codePoint) const {
        auto it = glyphs.find(codePoint);
        return it == glyphs.end() ? nullptr : &it->second;
    }
    int kerning(std::uint32_t first, std::uint32_t second) const {
        if (kernings.empty()) return 0;
        auto it = kernings.find((static_cast<std::uint64_t>(first) << 32) | second);
        return it == kernings.end() ? 0 : it->second;
    }
};

// Parses .fnt text; `dir` (ending in "/") is where page images are looked up
// first. On failure null, with the reason in *error.
std::shared_ptr<BMFont> parseBMFont(const std::string& text, const std::string& dir, std::string* error);
// The font of a .fnt file found along the search paths; null, logged, on failure.
std::shared_ptr<BMFont> bmFont(const std::string& file);
// A TrueType font file opened at a pixel size.
struct TrueTypeFont {
    struct Widths;
    TrueTypeFont(std::string path, int size, std::shared_ptr<const std::vector<unsigned char>> bytes,
                 std::unique_ptr<TextMetrics> metrics);
    ~TrueTypeFont();
    TrueTypeFont(const TrueTypeFont&) = delete;
    TrueTypeFont& operator=(const TrueTypeFont&) = delete;

    std::string path;  // full path of the font file
    int size = 0;
    std::shared_ptr<const std::vector<unsigned char>> bytes;  // the file, read once for every size
    std::unique_ptr<TextMetrics> metrics;
    std::unique_ptr<Widths> widths;  // measured texts
    TTF_Font* rendering = nullptr;   // SDL_ttf's font, opened on the first render
    bool renderingTried = false;
};

// An opened TrueType font at a pixel size; null, logged, on failure.
std::shared_ptr<TrueTypeFont> ttfFont(const std::string& file, int size);
void purge();
// The width of UTF-8 text in a TrueType font as SDL_ttf renders it (0 when
// there is no font), remembered per font and text: labels made again and
// again with the same words ("ARGH!", a score) are measured once.
float ttfTextWidth(TrueTypeFont* font, const std::string& text);
// The distance from one line's top to the next line's (0 when there is no font).
int ttfLineSkip(const TrueTypeFont* font);
// SDL_ttf's font to render text with, opened on the first call; null, logged
// once, when SDL_ttf cannot start or open it.
TTF_Font* ttfRenderFont(TrueTypeFont* font);

// Decodes the next UTF-8 code point at text[i] and advances i; malformed
// bytes come out as U+FFFD, one byte at a time.
std::uint32_t nextCodePoint(const std::string& text, std::size_t& i);

}  // namespace engine::labelfonts
