#pragma once
// The size of a line of text in a TrueType or OpenType font at a pixel size,
// measured with FreeType and HarfBuzz exactly as SDL_ttf (2.20, built with
// HarfBuzz) boxes it when it renders: normal hinting, kerning on, no style, no
// outline. Labels lay text out with it in every mode, so a mode that never
// draws needs neither SDL nor SDL_ttf to place its text.
//
//   auto metrics = TextMetrics::open(bytes, 40, &error);
//   int width = metrics->measure("ARGH!").width;
#include <memory>
#include <string>
#include <vector>

namespace engine {

class TextMetrics {
public:
    struct Extent {
        int width = 0;
        int height = 0;
        bool operator==(const Extent& o) const { return width == o.width && height == o.height; }
    };

    // The font in bytes (a font file's contents, read from for as long as the
    // metrics live) at a size in pixels (points at 72 dpi). Null, with the
    // reason in *error, when FreeType cannot read it or it has no outlines
    // (a font of fixed bitmap sizes only).
    static std::unique_ptr<TextMetrics> open(std::shared_ptr<const std::vector<unsigned char>> bytes, int size,
                                             std::string* error);
    ~TextMetrics();
    TextMetrics(const TextMetrics&) = delete;
    TextMetrics& operator=(const TextMetrics&) = delete;

    // The font's vertical metrics in whole pixels, as SDL_ttf reports them
    // (TTF_FontAscent, TTF_FontDescent, TTF_FontHeight, TTF_FontLineSkip).
    int ascent() const;
    int descent() const;
    int height() const;
    int lineSkip() const;

    // The box one line of UTF-8 text is rendered into (TTF_SizeUTF8): the
    // text ends at its first NUL byte, malformed bytes show as U+FFFD.
    Extent measure(const std::string& text);
    Extent measure(const char* text, std::size_t length);

private:
    struct Impl;
    explicit TextMetrics(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
