/*
 * Measures the pixel box a run of text takes, shaping it with HarfBuzz and rendering glyphs
 * through FreeType. open() prepares the face, font and buffer for one size and stores the rounded
 * font metrics; measure() then walks the shaped glyphs and widens a box around them, taking bitmap
 * bounds from a cache filled on demand. Calls on one object reuse its buffer, glyph slot and
 * cache, so two threads must not measure with it at once.
 */
#include "engine/scene/TextMetrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace engine {

namespace {

// 26.6 fixed point to whole pixels.
constexpr long floorPixels(long v) { return (v & -64) / 64; }
// Rounds towards positive infinity, also below zero: 65 gives 2, -271 gives -4.
constexpr long ceilPixels(long v) { return ((v + 63) & -64) / 64; }

// FT_Error_String returns null when FreeType is built without its message table, hence the number
// instead.
std::string freeTypeError(const std::string& what, FT_Error code) {
    const char* text = FT_Error_String(code);
    return what + ": " + (text ? std::string(text) : "FreeType error " + std::to_string(code));
}

}  // namespace

struct TextMetrics::Impl {
    // Where a glyph's rendered bitmap lies, from the pen position: x to the
    // right, rows below its top, the top above the baseline.
    struct Glyph {
        int left = 0, width = 0, top = 0, rows = 0;
        bool known = false;
    };

    // FreeType reads the face from this memory without copying it, so it must outlive the face.
    std::shared_ptr<const std::vector<unsigned char>> bytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
    hb_buffer_t* buffer = nullptr;
    int ascent = 0, descent = 0, height = 0, lineSkip = 0;
    std::vector<Glyph> glyphs;  // by glyph index, filled as glyphs are met

    // Users go before what they use: font before face, face before library. The null checks let a
    // half-built Impl from a failed open() be destroyed too.
    ~Impl() {
        if (buffer) hb_buffer_destroy(buffer);
        if (font) hb_font_destroy(font);
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    // The reference lasts only until the next call, since growing the vector moves its elements.
    const Glyph& glyph(unsigned index) {
        // Grown as far as the glyphs met so far: Latin text keeps to the first few hundred.
        if (index >= glyphs.size()) glyphs.resize(std::max<std::size_t>(index + 1, 2 * glyphs.size()));
        Glyph& g = glyphs[index];
        if (g.known) return g;
        // Set before loading, so a glyph that fails keeps an empty box and is not tried again.
        g.known = true;
        // Hinted as rendered: the bitmap's bounds, not the outline's.
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
            (face->glyph->format == FT_GLYPH_FORMAT_BITMAP ||
             FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0)) {
            g.left = face->glyph->bitmap_left;
            g.width = static_cast<int>(face->glyph->bitmap.width);
            g.top = face->glyph->bitmap_top;
            g.rows = static_cast<int>(face->glyph->bitmap.rows);
        }
        return g;
    }
};

std::unique_ptr<TextMetrics> TextMetrics::open(std::shared_ptr<const std::vector<unsigned char>> bytes, int size,
                                               std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::unique_ptr<TextMetrics>();
    };
    if (!bytes || bytes->empty()) return fail("no font data");
    if (size <= 0) return fail("the size " + std::to_string(size) + " is not positive");
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    if (FT_Error e = FT_Init_FreeType(&impl->library)) return fail(freeTypeError("cannot start FreeType", e));
    if (FT_Error e = FT_New_Memory_Face(impl->library, impl->bytes->data(), static_cast<FT_Long>(impl->bytes->size()),
                                        0, &impl->face))
        return fail(freeTypeError("not a font FreeType reads", e));
    FT_Face face = impl->face;
    if (!FT_IS_SCALABLE(face)) return fail("a font of fixed bitmap sizes, not outlines");
    // At 72 dpi a point is a pixel, so size 20 is passed as 1280 and means 20 pixels per em.
    if (FT_Error e = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size) * 64, 72, 72))
        return fail(freeTypeError("cannot set the size " + std::to_string(size), e));
    const FT_Fixed scale = face->size->metrics.y_scale;
    impl->ascent = static_cast<int>(ceilPixels(FT_MulFix(face->ascender, scale)));
    // Usually negative, as FreeType measures it upwards from the baseline.
    impl->descent = static_cast<int>(ceilPixels(FT_MulFix(face->descender, scale)));
    // Rounded from the unrounded sum, so it can be one more than ascent minus descent.
    impl->height = static_cast<int>(ceilPixels(FT_MulFix(face->ascender - face->descender, scale)));
    impl->lineSkip = static_cast<int>(ceilPixels(FT_MulFix(face->height, scale)));
    // Advances and kerning as the glyphs are rendered: hinted.
    impl->font = hb_ft_font_create_referenced(face);
    // Must match the flags glyph() loads with, or advances and bitmaps would be hinted
    // differently.
    hb_ft_font_set_load_flags(impl->font, FT_LOAD_DEFAULT);
    impl->buffer = hb_buffer_create();
    // HarfBuzz returns an inert buffer rather than null when allocation fails.
    if (!hb_buffer_allocation_successful(impl->buffer)) return fail("cannot make a text buffer");
    return std::unique_ptr<TextMetrics>(new TextMetrics(std::move(impl)));
}

TextMetrics::TextMetrics(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
TextMetrics::~TextMetrics() = default;

int TextMetrics::ascent() const { return _impl->ascent; }
int TextMetrics::descent() const { return _impl->descent; }
int TextMetrics::height() const { return _impl->height; }
int TextMetrics::lineSkip() const { return _impl->lineSkip; }

TextMetrics::Extent TextMetrics::measure(const std::string& text) { return measure(text.data(), text.size()); }

TextMetrics::Extent TextMetrics::measure(const char* text, std::size_t length) {
    // Text ends at its first NUL: five bytes "ab", NUL, "cd" measure as "ab".
    if (const void* nul = std::memchr(text, '\0', length))
        length = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
    length = std::min<std::size_t>(length, INT_MAX);  // HarfBuzz counts in int
    Impl& m = *_impl;
    hb_buffer_t* buffer = m.buffer;
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, text, static_cast<int>(length), 0, -1);
    // Clearing the buffer also reset direction and script, so both are set for every call.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_UNKNOWN);
    hb_shape(m.font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    // The pen moves in 26.6 units; each glyph stands at the whole pixel left
    // of it. The box holds every bitmap, the pen's travel and the font's
    // ascent-to-descent band.
    long x = 0, y = 0;
    // Starting from the font's band, empty text measures 0 wide and m.height tall.
    long left = 0, right = 0, top = 0, bottom = m.height;
    for (unsigned i = 0; i < count; ++i) {
        const hb_glyph_position_t& p = positions[i];
        // After shaping, codepoint holds a glyph index, not a character.
        const Impl::Glyph& g = m.glyph(infos[i].codepoint);
        const long gx = floorPixels(x + p.x_offset) + g.left;
        // HarfBuzz's y grows upwards, rows grow downwards: with ascent 19, a top of 21 gives -2,
        // which raises the box.
        const long gy = m.ascent - g.top + floorPixels(-(y + p.y_offset));
        left = std::min(left, gx);
        right = std::max(right, gx + g.width);
        top = std::min(top, gy);
        bottom = std::max(bottom, gy + g.rows);
        x += p.x_advance;
        y += p.y_advance;
        // Counts advances without ink, such as a trailing space.
        right = std::max(right, floorPixels(x));
    }
    return Extent{static_cast<int>(right - left), static_cast<int>(bottom - top)};
}

}  // namespace engine
