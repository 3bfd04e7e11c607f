/*
 * Builds a bitmap font by rendering each character with its outline and shadow, trimming it to its
 * visible pixels and packing the pieces into one page image. The glyph records link the stages:
 * rendering fills in the image and offsets, packing adds the page position, and the last loop
 * writes both as text. The text and the page therefore belong together and must come from the same
 * call.
 */
#include "tools/assetgen/BitmapFont.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace assetgen {

namespace {
// Splits the code point into groups of six bits. For example 233 (0xE9) becomes the bytes 0xC3
// 0xA9. The character ranges used below end at 255, so they need two bytes at most.
std::string utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

struct Glyph {
    uint32_t id;
    Canvas image;
    int x = 0, y = 0, xoffset = 0, yoffset = 0, xadvance = 0;
};
}  // namespace

// If the font cannot be measured, the result has empty text and an empty page, which is how a
// caller can tell failure.
BitmapFontResult makeBitmapFont(const std::string& faceName, const std::string& pageFile, const TextStyle& style) {
    BitmapFontResult out;
    FontMetrics metrics = fontMetrics(style.face, style.size);
    if (!metrics.ok) return out;
    // The shadow counts towards the margin around the rendering but not towards the line metrics,
    // which grow by the outline alone.
    const int o = style.outline, pad = style.outline + style.shadow;
    std::vector<uint32_t> ids;
    for (uint32_t c = 32; c <= 126; ++c) ids.push_back(c);
    // Skips 127 to 159, which are control codes without a picture.
    for (uint32_t c = 160; c <= 255; ++c) ids.push_back(c);

    std::vector<Glyph> glyphs;
    for (uint32_t id : ids) {
        int advance = 0;
        // A character missing from the face gets no record, so it is also absent from the count
        // written below.
        if (!glyphAdvance(style.face, style.size, id, advance)) continue;
        Glyph g;
        g.id = id;
        g.xadvance = advance + o;
        // The space and the no-break space keep an advance but no image; they get a record of zero
        // size.
        if (id != 32 && id != 160) {
            int penX = pad;
            Canvas full = renderText(utf8(id), style, &penX);
            int bx, by, bw, bh;
            if (!full.empty() && full.opaqueBounds(bx, by, bw, bh)) {
                g.image = full.crop(bx, by, bw, bh);
                // The rendering puts the line's top at pad, so the top of the
                // outlined line lies at pad - o.
                g.xoffset = bx - penX;
                // With outline 2 and shadow 3, pad is 5 and the outlined line starts at 3, so a
                // box found at row 7 gets the offset 4.
                g.yoffset = by - (pad - o);
            }
        }
        glyphs.push_back(std::move(g));
    }

    // Shelf-pack the glyph images into a 512-wide page.
    const int width = 512, gap = 2;
    // Sorting indices leaves the glyphs themselves in code point order for the text.
    std::vector<size_t> order(glyphs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Tallest first, so glyphs on one shelf have similar heights and little space is lost.
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return glyphs[a].image.height() > glyphs[b].image.height(); });
    int x = gap, y = gap, shelf = 0;
    for (size_t i : order) {
        Glyph& g = glyphs[i];
        if (g.image.empty()) continue;
        // At x 480 a glyph 31 wide needs 480 + 31 + 2 = 513 and starts a new shelf, while one 30
        // wide still fits.
        if (x + g.image.width() + gap > width) {
            x = gap;
            y += shelf + gap;
            shelf = 0;
        }
        g.x = x;
        g.y = y;
        x += g.image.width() + gap;
        shelf = std::max(shelf, g.image.height());
    }
    // Finds the next power of two: y 70 with a shelf of 40 needs 112 rows and gets 128.
    int height = 1;
    while (height < y + shelf + gap) height *= 2;
    out.page = Canvas(width, height);
    for (const auto& g : glyphs)
        if (!g.image.empty()) out.page.blit(g.image, static_cast<float>(g.x), static_cast<float>(g.y));

    // The outline adds o pixels above and below each line, and the baseline moves down by the one
    // above.
    const int lineHeight = metrics.lineSkip + 2 * o;
    const int base = metrics.ascent + o;
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "info face=\"%s\" size=%d bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
                  "padding=0,0,0,0 spacing=%d,%d outline=%d\n",
                  faceName.c_str(), style.size, gap, gap, o);
    out.fnt += buf;
    std::snprintf(buf, sizeof buf,
                  "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0 alphaChnl=0 redChnl=0 "
                  "greenChnl=0 blueChnl=0\n",
                  lineHeight, base, width, height);
    out.fnt += buf;
    out.fnt += "page id=0 file=\"" + pageFile + "\"\n";
    std::snprintf(buf, sizeof buf, "chars count=%zu\n", glyphs.size());
    out.fnt += buf;
    for (const auto& g : glyphs) {
        std::snprintf(buf, sizeof buf,
                      "char id=%-5u x=%-5d y=%-5d width=%-5d height=%-5d xoffset=%-5d yoffset=%-5d xadvance=%-5d "
                      "page=0  chnl=15\n",
                      g.id, g.image.empty() ? 0 : g.x, g.image.empty() ? 0 : g.y, g.image.width(), g.image.height(),
                      g.xoffset, g.yoffset, g.xadvance);
        out.fnt += buf;
    }
    return out;
}

}  // namespace assetgen
