/*
 * Wraps a Cairo image surface and its drawing context as a value type for painting assets. Shapes
 * go through the context and obey its transform, whereas pixel methods read and write the surface
 * memory directly. Both share one buffer, so direct access has to call flush() before touching it
 * and markDirty() after writing. Pixels are stored premultiplied, while RGBA values passed in and
 * out are not, and the conversion happens at the edges. An empty canvas has no surface, and the
 * drawing methods then do nothing.
 */
#include "tools/assetgen/Canvas.h"

#include <SDL2/SDL.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace assetgen {

namespace {
float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Clamps before rounding, so values outside 0 to 1 cannot wrap around in the byte; 0.5 becomes
// 128.
uint8_t byteOf(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255)); }

// Cairo's ARGB32 is one native 32-bit word per pixel, premultiplied.
uint32_t pack(float r, float g, float b, float a) {
    // The caller must have multiplied the colours by alpha already. Half-transparent red is
    // pack(0.5, 0, 0, 0.5), which gives 0x80800000.
    return (static_cast<uint32_t>(byteOf(a)) << 24) | (static_cast<uint32_t>(byteOf(r)) << 16) |
           (static_cast<uint32_t>(byteOf(g)) << 8) | byteOf(b);
}

void addStop(cairo_pattern_t* pat, double at, RGBA c) { cairo_pattern_add_color_stop_rgba(pat, at, c.r, c.g, c.b, c.a); }
}  // namespace

RGBA rgb(int r, int g, int b, int a) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

// Alpha is blended like the colours. t is not clamped, so a value outside 0 to 1 goes beyond the
// two ends.
RGBA mix(RGBA x, RGBA y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Up to 1 the factor darkens towards black; above 1 the excess moves the colour towards white. A
// channel of 0.6 with f 1.25 becomes 0.6 + 0.4 * 0.25 = 0.7, and f 2 or more gives white. Alpha is
// kept.
RGBA shade(RGBA c, float f) {
    if (f <= 1) return {c.r * f, c.g * f, c.b * f, c.a};
    float t = clamp01(f - 1);
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

RGBA withAlpha(RGBA c, float a) { return {c.r, c.g, c.b, a}; }

Paint verticalGradient(float y0, RGBA top, float y1, RGBA bottom) {
    Paint p(top);
    p.kind = Paint::Kind::Vertical;
    p.colour2 = bottom;
    p.y0 = y0;
    p.y1 = y1;
    return p;
}

Paint radialGradient(float cx, float cy, float r, RGBA inner, RGBA outer) {
    Paint p(inner);
    p.kind = Paint::Kind::Radial;
    p.colour2 = outer;
    p.x0 = cx;
    p.y0 = cy;
    p.r = r;
    return p;
}

// The size is recorded only after the surface and context exist, so a non-zero size means there
// are pixels. A size of zero or less, or a failed allocation, leaves the canvas empty.
Canvas::Canvas(int w, int h) {
    if (w <= 0 || h <= 0) return;
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        // On failure Cairo returns an error surface rather than null, so it is released and
        // replaced by null for the checks elsewhere.
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        return;
    }
    cr_ = cairo_create(surface_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
    w_ = w;
    h_ = h;
}

// Copies the pixels only. The new context starts with a fresh transform and an empty save stack.
Canvas::Canvas(const Canvas& o) : Canvas(o.w_, o.h_) {
    if (!surface_) return;
    o.flush();
    for (int y = 0; y < h_; ++y) std::memcpy(row(y), o.row(y), static_cast<size_t>(w_) * 4);
    markDirty();
}

Canvas& Canvas::operator=(const Canvas& o) {
    if (this != &o) {
        // The copy is complete before this canvas changes, and the old pixels are released with
        // the temporary.
        Canvas copy(o);
        *this = std::move(copy);
    }
    return *this;
}

// The source is reset to empty, otherwise both destructors would release the same surface.
Canvas::Canvas(Canvas&& o) noexcept : w_(o.w_), h_(o.h_), surface_(o.surface_), cr_(o.cr_) {
    o.w_ = o.h_ = 0;
    o.surface_ = nullptr;
    o.cr_ = nullptr;
}

// Swapping hands the old surface to the source object, which releases it when it is destroyed.
Canvas& Canvas::operator=(Canvas&& o) noexcept {
    if (this != &o) {
        std::swap(w_, o.w_);
        std::swap(h_, o.h_);
        std::swap(surface_, o.surface_);
        std::swap(cr_, o.cr_);
    }
    return *this;
}

// The context holds its own reference to the surface, so both references must be dropped to free
// the pixels.
Canvas::~Canvas() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
}

// The stride is in bytes and can differ from the width, so the offset is added before the cast.
// The row must lie inside a canvas that is not empty.
uint32_t* Canvas::row(int y) const {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_) +
                                       static_cast<size_t>(y) * cairo_image_surface_get_stride(surface_));
}
void Canvas::flush() const {
    if (surface_) cairo_surface_flush(surface_);
}
void Canvas::markDirty() {
    if (surface_) cairo_surface_mark_dirty(surface_);
}

void Canvas::clear(RGBA c) {
    if (!cr_) return;
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    // SOURCE replaces the pixels, alpha included. The default operator would blend, and a
    // transparent colour would then clear nothing.
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

// Row y itself is erased too, and a negative y erases the whole canvas.
void Canvas::eraseBelow(int y) {
    if (!surface_) return;
    y = std::max(y, 0);
    if (y >= h_) return;
    flush();
    for (int yy = y; yy < h_; ++yy) std::memset(row(yy), 0, static_cast<size_t>(w_) * 4);
    markDirty();
}

// Divides by alpha to undo the premultiplying, so 0x80800000 comes back as full red at about half
// alpha. Outside the canvas and on transparent pixels the result is all zero.
RGBA Canvas::get(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return {0, 0, 0, 0};
    flush();
    uint32_t v = row(y)[x];
    float a = (v >> 24) / 255.0f;
    if (a <= 0) return {0, 0, 0, 0};
    return {((v >> 16) & 255) / 255.0f / a, ((v >> 8) & 255) / 255.0f / a, (v & 255) / 255.0f / a, a};
}

// Replaces the pixel without blending, in canvas pixels that ignore the current transform.
void Canvas::set(int x, int y, RGBA c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    flush();
    row(y)[x] = pack(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
    markDirty();
}

// Each save() needs a matching restore(); together they bring back the transform and the other
// context settings.
void Canvas::save() {
    if (cr_) cairo_save(cr_);
}
void Canvas::restore() {
    if (cr_) cairo_restore(cr_);
}
void Canvas::translate(float x, float y) {
    if (cr_) cairo_translate(cr_, x, y);
}
// The angle is in radians, and a positive one turns clockwise because y grows downwards.
void Canvas::rotate(float r) {
    if (cr_) cairo_rotate(cr_, r);
}
void Canvas::scale(float s) {
    if (cr_) cairo_scale(cr_, s, s);
}

// Sets the paint in the transform in force at the time, so a gradient moves with its shape.
// Callers check the context first.
void Canvas::source(const Paint& p) {
    switch (p.kind) {
    case Paint::Kind::Solid:
        cairo_set_source_rgba(cr_, p.colour.r, p.colour.g, p.colour.b, p.colour.a);
        return;
    case Paint::Kind::Vertical: {
        // Equal ends would leave the gradient without a length, so the end is moved by one unit.
        cairo_pattern_t* pat = cairo_pattern_create_linear(0, p.y0, 0, p.y1 != p.y0 ? p.y1 : p.y0 + 1);
        addStop(pat, 0, p.colour);
        addStop(pat, 1, p.colour2);
        cairo_set_source(cr_, pat);
        // The context keeps its own reference to the pattern, so this one can be dropped at once.
        cairo_pattern_destroy(pat);
        return;
    }
    case Paint::Kind::Radial: {
        cairo_pattern_t* pat = cairo_pattern_create_radial(p.x0, p.y0, 0, p.x0, p.y0, std::max(p.r, 0.001f));
        addStop(pat, 0, p.colour);
        addStop(pat, 1, p.colour2);
        cairo_set_source(cr_, pat);
        cairo_pattern_destroy(pat);
        return;
    }
    }
}

void Canvas::roundRectPath(float x, float y, float w, float h, float r) {
    // The radius is limited to half the shorter side, so a 100 by 40 box asked for 30 gets 20 and
    // the corners cannot overlap.
    r = std::max(0.0f, std::min(r, std::min(w, h) / 2));
    const double q = M_PI / 2;
    // Without a new sub-path Cairo would draw a line from any earlier current point to the first
    // arc. The straight sides need no calls, because each arc is joined to the previous one by a
    // line.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x + w - r, y + r, r, -q, 0);
    cairo_arc(cr_, x + w - r, y + h - r, r, 0, q);
    cairo_arc(cr_, x + r, y + h - r, r, q, 2 * q);
    cairo_arc(cr_, x + r, y + r, r, 2 * q, 3 * q);
    cairo_close_path(cr_);
}

void Canvas::pathOf(const std::vector<P>& pts, bool close) {
    cairo_new_path(cr_);
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i == 0)
            cairo_move_to(cr_, pts[i].x, pts[i].y);
        else
            cairo_line_to(cr_, pts[i].x, pts[i].y);
    }
    if (close) cairo_close_path(cr_);
}

void Canvas::fillRect(float x, float y, float w, float h, const Paint& p) {
    if (!cr_ || w <= 0 || h <= 0) return;
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    source(p);
    cairo_fill(cr_);
}

void Canvas::fillRoundRect(float x, float y, float w, float h, float r, const Paint& p) {
    if (!cr_ || w <= 0 || h <= 0) return;
    cairo_new_path(cr_);
    roundRectPath(x, y, w, h, r);
    source(p);
    cairo_fill(cr_);
}

void Canvas::strokeRoundRect(float x, float y, float w, float h, float r, float width, const Paint& p) {
    if (!cr_ || width <= 0) return;
    float hw = width / 2;
    cairo_new_path(cr_);
    // The path is moved in by half the line width so that the stroke stays inside the given box.
    // With x 10 and width 4 it is centred on 12 and covers 10 to 14.
    roundRectPath(x + hw, y + hw, w - width, h - width, std::max(0.0f, r - hw));
    cairo_set_line_width(cr_, width);
    source(p);
    cairo_stroke(cr_);
}

void Canvas::fillCircle(float cx, float cy, float r, const Paint& p) {
    if (!cr_ || r <= 0) return;
    cairo_new_path(cr_);
    cairo_arc(cr_, cx, cy, r, 0, 2 * M_PI);
    source(p);
    cairo_fill(cr_);
}

// Unlike strokeRoundRect, the line is centred on the radius: r 50 with width 6 covers 47 to 53.
void Canvas::ring(float cx, float cy, float r, float width, const Paint& p) {
    if (!cr_ || width <= 0 || r <= 0) return;
    cairo_new_path(cr_);
    cairo_arc(cr_, cx, cy, r, 0, 2 * M_PI);
    cairo_close_path(cr_);
    cairo_set_line_width(cr_, width);
    source(p);
    cairo_stroke(cr_);
}

// Angles are in radians, start at the positive x axis and grow clockwise. The flat caps end the
// stroke exactly at a0 and a1, and an empty or reversed range draws nothing.
void Canvas::arc(float cx, float cy, float r, float width, float a0, float a1, const Paint& p) {
    if (!cr_ || width <= 0 || a1 <= a0) return;
    cairo_new_path(cr_);
    cairo_arc(cr_, cx, cy, r, a0, a1);
    cairo_save(cr_);
    cairo_set_line_width(cr_, width);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    source(p);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

void Canvas::fillEllipse(float cx, float cy, float rx, float ry, const Paint& p) {
    // A zero radius would give the context a matrix that cannot be inverted, which puts Cairo into
    // a lasting error state.
    if (!cr_ || rx <= 0 || ry <= 0) return;
    cairo_new_path(cr_);
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    cairo_scale(cr_, rx, ry);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr_);  // the path stays; the paint is set in the unscaled coordinates
    source(p);
    cairo_fill(cr_);
}

void Canvas::fillPolygon(const std::vector<P>& pts, const Paint& p) {
    if (!cr_ || pts.size() < 3) return;
    pathOf(pts, true);
    // Even-odd filling leaves holes where an outline crosses itself. The default rule is put back
    // afterwards because the other fills do not set one.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    source(p);
    cairo_fill(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

void Canvas::line(float x0, float y0, float x1, float y1, float width, const Paint& p) {
    polyline({{x0, y0}, {x1, y1}}, width, p);
}

// The round caps reach half the line width beyond the first and last point.
void Canvas::polyline(const std::vector<P>& pts, float width, const Paint& p) {
    if (!cr_ || pts.size() < 2 || width <= 0) return;
    pathOf(pts, false);
    cairo_save(cr_);
    cairo_set_line_width(cr_, width);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    source(p);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

// Gives 2 * n points that alternate between the outer and inner radius. With turn 0 the first one
// points straight up, and for n 5 the next follows 36 degrees further on.
std::vector<P> Canvas::starPoints(float cx, float cy, float outer, float inner, int n, float turn) {
    std::vector<P> pts;
    for (int i = 0; i < 2 * n; ++i) {
        float a = turn + static_cast<float>(M_PI) * i / n - static_cast<float>(M_PI) / 2;
        float r = (i % 2 == 0) ? outer : inner;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

void Canvas::fillStar(float cx, float cy, float outer, float inner, int n, const Paint& p, float turn) {
    if (outer <= 0) return;
    fillPolygon(starPoints(cx, cy, outer, inner, n, turn), p);
}

// The range excludes x1 and y1 and is cut to the canvas. Coordinates are plain pixels, so neither
// the transform nor a clip applies.
void Canvas::fillPixels(int x0, int y0, int x1, int y1, const std::function<RGBA(int, int)>& fn) {
    if (!surface_) return;
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(w_, x1);
    y1 = std::min(h_, y1);
    flush();
    for (int y = y0; y < y1; ++y) {
        uint32_t* r = row(y);
        for (int x = x0; x < x1; ++x) {
            RGBA c = fn(x, y);
            float a = clamp01(c.a);
            if (a <= 0) continue;
            uint32_t d = r[x];
            float k = 1 - a;
            // Blends the new colour over the old. The stored pixel is premultiplied already, so it
            // is scaled by k alone, whereas the new colour is first multiplied by its own alpha.
            r[x] = pack(c.r * a + ((d >> 16) & 255) / 255.0f * k, c.g * a + ((d >> 8) & 255) / 255.0f * k,
                        c.b * a + (d & 255) / 255.0f * k, a + (d >> 24) / 255.0f * k);
        }
    }
    markDirty();
}

void Canvas::blit(const Canvas& src, float x, float y, float alpha) {
    if (!cr_ || src.empty() || alpha <= 0) return;
    src.flush();
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    // Rounding to whole pixels copies the source without resampling it, so x 10.6 becomes 11.
    cairo_set_source_surface(cr_, src.surface_, std::lround(x), std::lround(y));
    cairo_paint_with_alpha(cr_, alpha);
    cairo_restore(cr_);
}

void Canvas::blitScaled(const Canvas& src, float x, float y, float dw, float dh, float alpha) {
    if (!cr_ || src.empty() || dw <= 0 || dh <= 0 || alpha <= 0) return;
    src.flush();
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    // The clip is needed because the padded source below has no end and would cover the rest of
    // the canvas with its edge colours.
    cairo_rectangle(cr_, x, y, dw, dh);
    cairo_clip(cr_);
    cairo_translate(cr_, x, y);
    cairo_scale(cr_, dw / src.w_, dh / src.h_);
    cairo_set_source_surface(cr_, src.surface_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_BILINEAR);
    // Padding repeats the border pixels, so bilinear filtering does not fade the edges into
    // transparency. Filter and extend belong to the pattern made by the line that sets the source,
    // so they must come after it.
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr_, alpha);
    cairo_restore(cr_);
}

// Returns false when no pixel reaches the threshold and then leaves the four outputs untouched, so
// callers must test the result first.
bool Canvas::opaqueBounds(int& bx, int& by, int& bw, int& bh, float threshold) const {
    if (!surface_) return false;
    flush();
    // A threshold of 0.5 gives 127.5 and a limit of 128. The small subtraction stops a rounding
    // error just above a whole number from raising the limit by one.
    uint32_t limit = static_cast<uint32_t>(std::ceil(threshold * 255 - 1e-4f));
    // Even with threshold 0 a pixel needs some alpha to count.
    limit = std::max<uint32_t>(limit, 1);
    int x0 = w_, y0 = h_, x1 = -1, y1 = -1;
    for (int y = 0; y < h_; ++y) {
        const uint32_t* r = row(y);
        for (int x = 0; x < w_; ++x)
            if ((r[x] >> 24) >= limit) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    if (x1 < 0) return false;
    bx = x0;
    by = y0;
    // Both ends are inclusive, so columns 3 to 7 make a width of 5.
    bw = x1 - x0 + 1;
    bh = y1 - y0 + 1;
    return true;
}

// The rectangle may reach outside the canvas; those pixels stay transparent, because a new Cairo
// image surface starts cleared.
Canvas Canvas::crop(int x, int y, int w, int h) const {
    Canvas out(w, h);
    if (out.empty() || empty()) return out;
    flush();
    for (int yy = 0; yy < h; ++yy) {
        int sy = y + yy;
        if (sy < 0 || sy >= h_) continue;
        const uint32_t* s = row(sy);
        uint32_t* d = out.row(yy);
        for (int xx = 0; xx < w; ++xx) {
            int sx = x + xx;
            if (sx >= 0 && sx < w_) d[xx] = s[sx];
        }
    }
    out.markDirty();
    return out;
}

// Clockwise: the left column becomes the top row (read bottom to top).
Canvas Canvas::rotatedClockwise() const {
    Canvas out(h_, w_);
    if (out.empty()) return out;
    flush();
    for (int y = 0; y < h_; ++y) {
        const uint32_t* s = row(y);
        // In a canvas 3 wide and 2 high, the bottom left pixel (0, 1) lands at column 0 of row 0,
        // and (0, 0) lands at column 1.
        for (int x = 0; x < w_; ++x) out.row(x)[h_ - 1 - y] = s[x];
    }
    out.markDirty();
    return out;
}

Canvas Canvas::rotatedCounterClockwise() const {
    Canvas out(h_, w_);
    if (out.empty()) return out;
    flush();
    for (int y = 0; y < h_; ++y) {
        const uint32_t* s = row(y);
        // The exact inverse of rotatedClockwise: applying one after the other gives back the same
        // pixels.
        for (int x = 0; x < w_; ++x) out.row(w_ - 1 - x)[y] = s[x];
    }
    out.markDirty();
    return out;
}

// The caller owns the returned surface and has to free it; null means SDL could not create it.
SDL_Surface* Canvas::toSurface() const {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    flush();
    SDL_LockSurface(s);
    for (int y = 0; y < h_; ++y) {
        auto* out = static_cast<Uint8*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        const uint32_t* in = row(y);
        for (int x = 0; x < w_; ++x) {
            uint32_t v = in[x];
            uint32_t a = v >> 24;
            // Undoes the premultiplying with rounding: 64 at alpha 128 gives (16320 + 64) / 128 =
            // 128. Alpha 0 gives 0 instead of a division by zero.
            auto unmul = [a](uint32_t c) { return static_cast<Uint8>(a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0); };
            out[x * 4 + 0] = unmul((v >> 16) & 255);
            out[x * 4 + 1] = unmul((v >> 8) & 255);
            out[x * 4 + 2] = unmul(v & 255);
            out[x * 4 + 3] = static_cast<Uint8>(a);
        }
    }
    SDL_UnlockSurface(s);
    return s;
}

// The input stays with the caller. The work is done on a converted copy, so the input may have
// another pixel format. A null input or a failed conversion gives an empty canvas.
Canvas Canvas::fromSurface(SDL_Surface* in) {
    if (!in) return {};
    SDL_Surface* s = SDL_ConvertSurfaceFormat(in, SDL_PIXELFORMAT_RGBA32, 0);
    if (!s) return {};
    Canvas c(s->w, s->h);
    if (!c.empty()) {
        SDL_LockSurface(s);
        for (int y = 0; y < s->h; ++y) {
            auto* src = static_cast<const Uint8*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
            uint32_t* d = c.row(y);
            for (int x = 0; x < s->w; ++x) {
                float a = src[x * 4 + 3] / 255.0f;
                d[x] = pack(src[x * 4] / 255.0f * a, src[x * 4 + 1] / 255.0f * a, src[x * 4 + 2] / 255.0f * a, a);
            }
        }
        SDL_UnlockSurface(s);
        c.markDirty();
    }
    SDL_FreeSurface(s);
    return c;
}

// The same inputs give the same value, so generated pictures can be repeated. The arithmetic is
// unsigned, where overflow wraps by definition, so negative coordinates work as well.
float hash01(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
    return (h & 0xFFFFFF) / static_cast<float>(0x1000000);
}

float periodicNoise(float x, float y, float cell, int periodPx, int seed) {
    // Rounds to a whole number of cells so the pattern can repeat across the period: 1920 with
    // cell 100 gives 19 cells, each about 101 wide. Only x repeats; y keeps the cell size as
    // given.
    int cellsX = std::max(1, static_cast<int>(std::lround(periodPx / cell)));
    float cw = static_cast<float>(periodPx) / cellsX;
    float gx = x / cw, gy = y / cell;
    int x0 = static_cast<int>(std::floor(gx)), y0 = static_cast<int>(std::floor(gy));
    float fx = gx - x0, fy = gy - y0;
    // C++ remainders can be negative, hence the second addition: with 19 cells, -1 becomes 18.
    auto wrap = [cellsX](int v) { return ((v % cellsX) + cellsX) % cellsX; };
    // Flattens the slope at both ends of a cell so that the grid lines do not show; 0.25 becomes
    // about 0.156.
    auto sm = [](float t) { return t * t * (3 - 2 * t); };
    float a = hash01(wrap(x0), y0, seed), b = hash01(wrap(x0 + 1), y0, seed);
    float c = hash01(wrap(x0), y0 + 1, seed), d = hash01(wrap(x0 + 1), y0 + 1, seed);
    float u = sm(fx), v = sm(fy);
    // Blends along x on the upper and the lower edge of the cell, then between those two results
    // along y.
    return (a + (b - a) * u) + ((c + (d - c) * u) - (a + (b - a) * u)) * v;
}

}  // namespace assetgen
