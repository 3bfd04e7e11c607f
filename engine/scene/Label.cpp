/*
 * Lays out and draws a text label from either a TrueType font or a bitmap font. Work runs in two
 * stages: relayout breaks the text into measured lines and sets the content size, and rebuildQuads
 * turns those lines into textured quads once getQuads is asked for them. The dirty flag links the
 * stages, so several changes between two draws cost one rebuild. New text or a new TrueType font
 * puts even the measuring off, which is why getQuads settles the size before it looks at the flag.
 */
#include "engine/scene/Label.h"

#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/platform/SdlLibrary.h"
#include "engine/platform/TtfLibrary.h"
#include "engine/scene/LabelFonts.h"
#include "engine/scene/Texture2D.h"
#include "engine/scene/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace engine {


namespace {

// The share of a line's spare width that goes to its left: a 60 wide line in a 100 wide area
// starts at 0, 20 or 40.
constexpr float horizontalFactor(TextHAlignment a) {
    return a == TextHAlignment::LEFT ? 0.0f : a == TextHAlignment::CENTER ? 0.5f : 1.0f;
}

// Breaks one paragraph (no line breaks in it) into lines no wider than
// `width` (0: no limit), at spaces where it can, inside a word where a word
// alone is too wide.
void wrapParagraph(const std::string& paragraph, float width, const std::function<float(const std::string&)>& measure,
                   std::vector<std::string>& out) {
    // An empty paragraph goes out here as an empty line, so a blank line in the text keeps its
    // row.
    if (width <= 0 || measure(paragraph) <= width) {
        out.push_back(paragraph);
        return;
    }
    // Greedy filling: each piece carries its leading spaces, so spacing inside a line survives.
    // With characters 10 wide and a limit of 50, "ab cd ef" first grows to "ab cd" (50), then "
    // ef" would make 80, so "ab cd" goes out and "ef" starts the next line.
    std::string line;
    std::size_t i = 0;
    while (i < paragraph.size()) {
        // The next word with the spaces before it.
        std::size_t wordStart = i;
        while (i < paragraph.size() && paragraph[i] == ' ') ++i;
        while (i < paragraph.size() && paragraph[i] != ' ') ++i;
        std::string piece = paragraph.substr(wordStart, i - wordStart);
        std::string candidate = line + piece;
        if (line.empty() || measure(candidate) <= width) {
            line = candidate;
        } else {
            out.push_back(line);
            // The spaces at a break belong to neither line; without this the new line would start
            // indented.
            auto firstNonSpace = piece.find_first_not_of(' ');
            line = firstNonSpace == std::string::npos ? std::string() : piece.substr(firstNonSpace);
        }
        // A line that is one over-long word: cut it between characters.
        while (!line.empty() && measure(line) > width) {
            // cut moves by whole code points, so a multi-byte character is not split. The test on
            // cut > 0 accepts the first one even if it is too wide, so each round makes progress.
            // Seven characters of 10 against a limit of 30 give 3, 3 and a rest of 1, which stays
            // in line for the next word to join.
            std::size_t cut = 0, k = 0;
            while (k < line.size()) {
                std::size_t next = k;
                labelfonts::nextCodePoint(line, next);
                if (cut > 0 && measure(line.substr(0, next)) > width) break;
                cut = next;
                k = next;
            }
            // Nothing is left to split, as with a single character wider than the limit; it stays
            // in line and is pushed later like other text.
            if (cut >= line.size()) break;
            out.push_back(line.substr(0, cut));
            line = line.substr(cut);
        }
    }
    out.push_back(line);
}

// Copies the alpha of a rendered line into a white canvas, keeping the
// stronger alpha where lines overlap.
void mergeAlpha(SDL_Surface* canvas, SDL_Surface* line, int x, int y) {
    // The loop reads alpha as the fourth byte of each pixel, which holds for RGBA32 only. A
    // converted copy is freed at the end; the surface passed in stays the caller's to free.
    SDL_Surface* rgba = line;
    if (line->format->format != SDL_PIXELFORMAT_RGBA32) {
        rgba = sdl().ConvertSurfaceFormat(line, SDL_PIXELFORMAT_RGBA32, 0);
        if (!rgba) return;
    }
    sdl().LockSurface(rgba);
    for (int row = 0; row < rgba->h; ++row) {
        // Rows and columns outside the canvas are skipped, as x can be negative: a line wider than
        // its area may start left of the edge, and the stroke is shifted further left.
        int cy = y + row;
        if (cy < 0 || cy >= canvas->h) continue;
        auto* src = static_cast<const Uint8*>(rgba->pixels) + static_cast<std::ptrdiff_t>(row) * rgba->pitch;
        auto* dst = static_cast<Uint8*>(canvas->pixels) + static_cast<std::ptrdiff_t>(cy) * canvas->pitch;
        for (int col = 0; col < rgba->w; ++col) {
            int cx = x + col;
            if (cx < 0 || cx >= canvas->w) continue;
            Uint8 a = src[col * 4 + 3];
            Uint8& d = dst[cx * 4 + 3];
            // A plain copy would let the transparent border of one line erase the one above: 0
            // arriving over 200 must leave 200.
            if (a > d) d = a;
        }
    }
    sdl().UnlockSurface(rgba);
    if (rgba != line) sdl().FreeSurface(rgba);
}

// White at zero alpha: mergeAlpha then has to write alpha alone, and the quad colour supplies the
// final tint. Null when the surface cannot be made.
SDL_Surface* whiteCanvas(int w, int h) {
    SDL_Surface* canvas = sdl().CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!canvas) return nullptr;
    auto* p = static_cast<Uint8*>(canvas->pixels);
    for (int row = 0; row < h; ++row) {
        Uint8* r = p + static_cast<std::ptrdiff_t>(row) * canvas->pitch;
        for (int col = 0; col < w; ++col) {
            r[col * 4 + 0] = r[col * 4 + 1] = r[col * 4 + 2] = 255;
            r[col * 4 + 3] = 0;
        }
    }
    return canvas;
}

}  // namespace

Label::Label() { _anchorPoint = Vec2::ANCHOR_MIDDLE; }

// Members are destroyed after this body has run, so clearing here puts the textures first whatever
// order the members are declared in.
Label::~Label() {
    // The rendered text and the pages go before the fonts, as they always did.
    _pages.clear();
    _fill.reset();
    _outline.reset();
}

Label* Label::create() { return engine::create(new Label(), &Label::init); }

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    // initWithTTF takes neither of these two values, so they are stored before it runs. The line
    // width limit stays 0, leaving the wrapping to the dimensions.
    return engine::create(new Label(), [&](Label* label) {
        label->_dimensions = dimensions;
        label->_vAlignment = vAlignment;
        return label->initWithTTF(TTFConfig(fontFile, fontSize), text, hAlignment, 0);
    });
}

Label* Label::createWithTTF(const TTFConfig& config, const std::string& text, TextHAlignment hAlignment,
                            float maxLineWidth) {
    return engine::create(new Label(), &Label::initWithTTF, config, text, hAlignment, maxLineWidth);
}

Label* Label::createWithBMFont(const std::string& fntFile, const std::string& text, TextHAlignment hAlignment,
                               float maxLineWidth, const Vec2& imageOffset) {
    return engine::create(new Label(), &Label::initWithBMFont, fntFile, text, hAlignment, maxLineWidth, imageOffset);
}

bool Label::init() {
    relayout();
    return true;
}

bool Label::initWithTTF(const TTFConfig& config, const std::string& text, TextHAlignment hAlignment,
                        float maxLineWidth) {
    _hAlignment = hAlignment;
    _maxLineWidth = maxLineWidth;
    _text = text;
    if (config.outlineSize > 0) _outlineSize = config.outlineSize;
    return setTTFConfig(config);
}

// The text and alignment must be stored first, because setBMFontFilePath lays the label out at
// once.
bool Label::initWithBMFont(const std::string& fntFile, const std::string& text, TextHAlignment hAlignment,
                           float maxLineWidth, const Vec2& imageOffset) {
    _hAlignment = hAlignment;
    _maxLineWidth = maxLineWidth;
    _text = text;
    return setBMFontFilePath(fntFile, imageOffset);
}

// The font is fetched before any member changes, so a failure returns false with the label still
// on its old font. Sizes are rounded to whole numbers: 23.5 asks for 24.
bool Label::setTTFConfig(const TTFConfig& config) {
    int size = static_cast<int>(std::lround(config.fontSize));
    auto font = labelfonts::ttfFont(config.fontFilePath, size);
    if (!font) return false;
    _ttf = std::move(font);
    _bm.reset();
    _pages.clear();
    _type = Type::TTF;
    _ttfConfig = config;
    // A config without an outline keeps the current one; disableEffect is the way to drop it.
    if (config.outlineSize > 0) _outlineSize = config.outlineSize;
    _bmFontPath.clear();
    relayoutLater();
    return true;
}

bool Label::setBMFontFilePath(const std::string& fntFile, const Vec2& imageOffset) {
    auto font = labelfonts::bmFont(fntFile);
    if (!font) return false;
    // The pages are gathered in a local list, so one that fails to load leaves the label as it
    // was. Their order matters: rebuildQuads indexes them by the glyph's page number.
    std::vector<Texture2D*> pages;
    TextureCache* cache = Director::getInstance()->getTextureCache();
    for (const std::string& page : font->pages) {
        Texture2D* texture = cache->addImage(page);
        if (!texture) {
            logWarning("Label: page image \"%s\" of \"%s\" cannot be loaded", page.c_str(), fntFile.c_str());
            return false;
        }
        pages.push_back(texture);
    }
    _pages.assign(pages.begin(), pages.end());
    _bm = std::move(font);
    _ttf.reset();
    _fill.reset();
    _outline.reset();
    _type = Type::BMFONT;
    _bmFontPath = fntFile;
    _imageOffset = imageOffset;
    relayout();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == _text) return;
    _text = text;
    // Measuring waits until something reads the size or draws: a score that
    // changes on every kill is measured only on the frames that show it.
    relayoutLater();
}

// Distance between the tops of two lines, or 0 while there is no font.
float Label::getLineHeight() const {
    if (_type == Type::TTF && _ttf) return static_cast<float>(labelfonts::ttfLineSkip(_ttf.get()));
    if (_type == Type::BMFONT && _bm) return static_cast<float>(_bm->lineHeight);
    return 0;
}

void Label::setAlignment(TextHAlignment hAlignment) { setHorizontalAlignment(hAlignment); }

// Alignment affects neither line breaks nor size; the relayout is needed because it marks the
// quads for rebuilding at their new positions.
void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    relayout();
}

void Label::setHorizontalAlignment(TextHAlignment hAlignment) {
    _hAlignment = hAlignment;
    relayout();
}

void Label::setVerticalAlignment(TextVAlignment vAlignment) {
    _vAlignment = vAlignment;
    relayout();
}

// Zero, which negative values become, leaves that axis free: the size then follows the text.
void Label::setDimensions(float width, float height) {
    _dimensions = Size(std::max(0.0f, width), std::max(0.0f, height));
    relayout();
}

// Counts only while the dimensions have no width, since relayout prefers that one.
void Label::setMaxLineWidth(float width) {
    _maxLineWidth = std::max(0.0f, width);
    relayout();
}

// The fill texture is white, so a new colour needs no new rendering. Bitmap font quads keep their
// white and show the page's own colours. Quads still waiting for a rebuild pick up the stored
// colour then.
void Label::setTextColor(const Color4B& color) {
    if (color == _textColor) return;
    _textColor = color;
    for (Quad& q : _quads)
        if (q.tinted && _type == Type::TTF) q.color = color;
}

// A new thickness changes the wrap width and the block size, so it needs a layout; a new colour
// only recolours the stroke quad, the one that is not tinted.
void Label::enableOutline(const Color4B& color, int size) {
    _outlineColor = color;
    int newSize = std::max(0, size);
    if (newSize != _outlineSize) {
        _outlineSize = newSize;
        relayout();
    } else {
        for (Quad& q : _quads)
            if (!q.tinted) q.color = color;
    }
}

void Label::disableEffect() { enableOutline(_outlineColor, 0); }

void Label::purgeCachedFonts() { labelfonts::purge(); }

// Sets the lines and the content size immediately, but only flags the quads. Without a font there
// are no lines and the size is the dimensions as given.
void Label::relayout() {
    clearDeferredSize();
    _lines.clear();
    _quadsDirty = true;
    if (_type == Type::NONE) {
        setContentSize(_dimensions);
        return;
    }
    // The stroke only exists for TrueType text.
    float stroke = _type == Type::TTF ? static_cast<float>(_outlineSize) : 0.0f;
    if (_type == Type::TTF && _dimensions.width <= 0 && _maxLineWidth <= 0 && !_text.empty() &&
        _text.find('\n') == std::string::npos) {
        // One line, nothing to wrap (a score, "ARGH!"): the same as below
        // without the line breaking.
        std::size_t length = _text.size();
        if (_text.back() == '\r') --length;
        Line& line = _lines.emplace_back();
        line.text.assign(_text, 0, length);
        line.width = labelfonts::ttfTextWidth(_ttf.get(), line.text);
        // The stroke sticks out on both sides: a width of 57.3 with an outline of 2 gives 58 + 4 =
        // 62.
        float blockW = std::ceil(line.width) + 2 * stroke;
        float blockH = getLineHeight() + 2 * stroke;
        setContentSize(Size(blockW, _dimensions.height > 0 ? _dimensions.height : blockH));
        return;
    }
    std::function<float(const std::string&)> measure;
    if (_type == Type::TTF) {
        labelfonts::TrueTypeFont* font = _ttf.get();
        measure = [font](const std::string& s) { return labelfonts::ttfTextWidth(font, s); };
    } else {
        const labelfonts::BMFont* font = _bm.get();
        measure = [font](const std::string& s) {
            // pen follows the advances, right the furthest edge of a glyph's picture, and the
            // larger one counts. A glyph 12 wide at offset 1 with an advance of 10 measures 13,
            // not 10. Characters the font lacks are skipped without touching previous, so kerning
            // pairs the glyphs on either side. rebuildQuads must walk the text the same way, or
            // the alignment drifts.
            float pen = 0, right = 0;
            std::uint32_t previous = 0;
            for (std::size_t i = 0; i < s.size();) {
                std::uint32_t cp = labelfonts::nextCodePoint(s, i);
                const auto* g = font->glyph(cp);
                if (!g) continue;
                if (previous) pen += static_cast<float>(font->kerning(previous, cp));
                right = std::max(right, pen + static_cast<float>(g->xOffset + g->width));
                pen += static_cast<float>(g->xAdvance);
                previous = cp;
            }
            return std::max(pen, right);
        };
    }
    float wrapWidth = _dimensions.width > 0 ? _dimensions.width : _maxLineWidth;
    // Wrapping has to leave room for the stroke: 100 with an outline of 3 leaves 94. The floor of
    // 1 matters because wrapParagraph takes 0 or less as no limit.
    if (wrapWidth > 0) wrapWidth = std::max(1.0f, wrapWidth - 2 * stroke);

    if (!_text.empty()) {
        std::vector<std::string> pieces;
        std::size_t start = 0;
        // The text after the last break counts as a paragraph even when empty, so "a\n\nb" gives
        // three lines and "a\n" two. Dropping a trailing '\r' handles Windows line ends.
        while (true) {
            std::size_t end = _text.find('\n', start);
            std::string paragraph = _text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
            wrapParagraph(paragraph, wrapWidth, measure, pieces);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        for (std::string& piece : pieces) _lines.push_back(Line{piece, measure(piece)});
    }

    float widest = 0;
    for (std::size_t li = 0; li < _lines.size(); ++li) widest = std::max(widest, _lines[li].width);
    float blockW = _lines.empty() ? 0 : std::ceil(widest) + 2 * stroke;
    float blockH = _lines.empty() ? 0 : getLineHeight() * static_cast<float>(_lines.size()) + 2 * stroke;
    Size size(blockW, blockH);
    // Fixed dimensions win over the measured block, which may therefore be larger than the content
    // size.
    if (_dimensions.width > 0) size.width = _dimensions.width;
    if (_dimensions.height > 0) size.height = _dimensions.height;
    setContentSize(size);
}

// The size must settle first, as a pending layout replaces the lines that the quads are built
// from. The reference shows the new contents after a later rebuild.
const std::vector<Label::Quad>& Label::getQuads() {
    settleSize();
    if (_quadsDirty) rebuildQuads();
    return _quads;
}

void Label::rebuildQuads() {
    // Cleared up front, so a rebuild that fails is not tried again on each draw but waits for the
    // next layout.
    _quadsDirty = false;
    _quads.clear();
    _fill.reset();
    _outline.reset();
    if (_lines.empty() || _type == Type::NONE) return;

    float stroke = _type == Type::TTF ? static_cast<float>(_outlineSize) : 0.0f;
    float lineHeight = getLineHeight();
    float blockH = lineHeight * static_cast<float>(_lines.size()) + 2 * stroke;
    const Size& cs = _contentSize;
    // Top edge of the text block, with y pointing up. For a content height of 100 and a block of
    // 40 it is 100, 70 or 40, which puts the block's bottom at 60, 30 or 0.
    float blockTop = _vAlignment == TextVAlignment::TOP      ? cs.height
                     : _vAlignment == TextVAlignment::CENTER ? (cs.height + blockH) / 2
                                                             : blockH;
    float innerW = cs.width - 2 * stroke;
    float f = horizontalFactor(_hAlignment);
    // Rounded down so that glyphs start on a whole pixel. With a content width of 100, a stroke of
    // 2 and a centred line of 50.5, the start is 2 + 22.75, giving 24.
    auto lineX = [&](const Line& line) { return std::floor(stroke + (innerW - line.width) * f); };

    if (_type == Type::BMFONT) {
        const labelfonts::BMFont* font = _bm.get();
        for (std::size_t li = 0; li < _lines.size(); ++li) {
            const Line& line = _lines[li];
            float top = blockTop - lineHeight * static_cast<float>(li) + _imageOffset.y;
            float pen = lineX(line) + _imageOffset.x;
            std::uint32_t previous = 0;
            for (std::size_t i = 0; i < line.text.size();) {
                std::uint32_t cp = labelfonts::nextCodePoint(line.text, i);
                const auto* g = font->glyph(cp);
                if (!g) continue;
                if (previous) pen += static_cast<float>(font->kerning(previous, cp));
                previous = cp;
                // A glyph without a picture, such as a space, makes no quad but still moves the
                // pen.
                if (g->width > 0 && g->height > 0) {
                    Quad q;
                    q.texture = _pages[static_cast<std::size_t>(g->page)];
                    q.source = Rect(static_cast<float>(g->x), static_cast<float>(g->y), static_cast<float>(g->width),
                                    static_cast<float>(g->height));
                    float x = pen + static_cast<float>(g->xOffset);
                    // yOffset counts down from the line's top, while dest starts at its lower
                    // edge: top 40, offset 5 and height 20 give y = 15, covering 15 to 35.
                    float y = top - static_cast<float>(g->yOffset) - static_cast<float>(g->height);
                    q.dest = Rect(x, y, static_cast<float>(g->width), static_cast<float>(g->height));
                    q.color = Color4B(255, 255, 255, 255);
                    q.tinted = true;
                    _quads.push_back(q);
                }
                pen += static_cast<float>(g->xAdvance);
            }
        }
        return;
    }

    // TrueType: the lines go into one white canvas (and one for the stroke),
    // tinted by the quad colour when drawn.
    TTF_Font* font = labelfonts::ttfRenderFont(_ttf.get());
    if (!font) return;
    int o = _outlineSize;
    // The canvas has the content's width but the text block's height, so text too wide is cut off
    // at the sides while extra lines still show above or below.
    int canvasW = std::max(1, static_cast<int>(std::ceil(std::max(cs.width, 1.0f))));
    int canvasH = std::max(1, static_cast<int>(std::ceil(blockH)));
    int skip = ttf().FontLineSkip(font);
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* fillCanvas = whiteCanvas(canvasW, canvasH);
    SDL_Surface* strokeCanvas = o > 0 ? whiteCanvas(canvasW, canvasH) : nullptr;
    // With an outline both canvases are needed; when one fails, the other has to be freed here.
    if (!fillCanvas || (o > 0 && !strokeCanvas)) {
        logError("Label: cannot make a %dx%d text surface: %s", canvasW, canvasH, sdl().GetError());
        if (fillCanvas) sdl().FreeSurface(fillCanvas);
        if (strokeCanvas) sdl().FreeSurface(strokeCanvas);
        return;
    }
    for (std::size_t li = 0; li < _lines.size(); ++li) {
        const Line& line = _lines[li];
        if (line.text.empty()) continue;
        int x = static_cast<int>(lineX(line));
        // Canvas rows run downwards, so later lines get a larger y. It comes from the line's
        // index, so skipped empty lines keep their gap.
        int y = o + skip * static_cast<int>(li);
        if (SDL_Surface* s = ttf().RenderUTF8_Blended(font, line.text.c_str(), white)) {
            mergeAlpha(fillCanvas, s, x, y);
            sdl().FreeSurface(s);
        } else {
            logError("Label: cannot render \"%s\": %s", line.text.c_str(), sdl().GetError());
        }
        if (o > 0) {
            // An outlined rendering is larger by o on each side, hence the shift by o: a fill at
            // (10, 2) with an outline of 2 has its stroke at (8, 0). The outline goes back to 0
            // afterwards, or the next line's fill would be rendered thick too.
            ttf().SetFontOutline(font, o);
            if (SDL_Surface* s = ttf().RenderUTF8_Blended(font, line.text.c_str(), white)) {
                mergeAlpha(strokeCanvas, s, x - o, y - o);
                sdl().FreeSurface(s);
            }
            ttf().SetFontOutline(font, 0);
        }
    }
    // Same size as the source, so the text is drawn unscaled, with the canvas top on blockTop.
    Rect dest(0, blockTop - static_cast<float>(canvasH), static_cast<float>(canvasW), static_cast<float>(canvasH));
    Rect source(0, 0, static_cast<float>(canvasW), static_cast<float>(canvasH));
    // The stroke goes into the list before the fill, so that drawing in list order puts the
    // letters on top. Its false flag keeps setTextColor away from it and lets enableOutline find
    // it.
    if (strokeCanvas) {
        auto* texture = new Texture2D();
        if (texture->initWithSurface(strokeCanvas)) {
            _outline = texture;
            _quads.push_back(Quad{texture, source, dest, _outlineColor, false});
        }
        texture->release();  // the holder keeps it when it was made
    }
    auto* texture = new Texture2D();
    if (texture->initWithSurface(fillCanvas)) {
        _fill = texture;
        _quads.push_back(Quad{texture, source, dest, _textColor, true});
    }
    texture->release();
}

}  // namespace engine
