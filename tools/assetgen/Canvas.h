// The drawing surface of the placeholder art: a cairo image surface (premultiplied
// 8-bit ARGB) with antialiased paths and gradients, plus the few per-pixel
// operations the painters need (noise fills, trimming, rotating frames).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct SDL_Surface;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace assetgen {

struct RGBA {
    float r = 0, g = 0, b = 0, a = 1;
};

// 0..255 components, alpha optional.
RGBA rgb(int r, int g, int b, int a = 255);
RGBA mix(RGBA x, RGBA y, float t);
RGBA shade(RGBA c, float factor);  // factor < 1 darkens, > 1 lightens
RGBA withAlpha(RGBA c, float a);

struct P {
    float x = 0, y = 0;
};

// A fill: one colour, or a two-colour gradient in the local coordinates of the
// shape it fills (vertical from y0 to y1, or radial around (x0, y0) out to r).
struct Paint {
    enum class Kind { Solid, Vertical, Radial };
    Kind kind = Kind::Solid;
    RGBA colour;  // the solid colour, or the gradient's first colour
    RGBA colour2;
    float x0 = 0, y0 = 0, y1 = 0, r = 0;
    Paint(RGBA c) : colour(c) {}  // NOLINT: a colour is a paint
};

Paint verticalGradient(float y0, RGBA top, float y1, RGBA bottom);
Paint radialGradient(float cx, float cy, float r, RGBA inner, RGBA outer);

class Canvas {
public:
    Canvas() = default;
    Canvas(int w, int h);
    Canvas(const Canvas& o);
    Canvas& operator=(const Canvas& o);
    Canvas(Canvas&& o) noexcept;
    Canvas& operator=(Canvas&& o) noexcept;
    ~Canvas();

    int width() const { return w_; }
    int height() const { return h_; }
    bool empty() const { return w_ == 0 || h_ == 0; }

    void clear(RGBA c = {0, 0, 0, 0});
    // Makes every row from y down fully transparent.
    void eraseBelow(int y);
    // Straight-alpha colour of one pixel.
    RGBA get(int x, int y) const;
    void set(int x, int y, RGBA c);

    // Transform applied to every shape (not to blits): translate, rotate
    // (radians, clockwise on screen since y grows downwards) and uniform scale.
    void save();
    void restore();
    void translate(float x, float y);
    void rotate(float radians);
    void scale(float s);

    // Shapes, in local coordinates. Strokes of rectangles lie inside the rectangle.
    void fillRect(float x, float y, float w, float h, const Paint& p);
    void fillRoundRect(float x, float y, float w, float h, float r, const Paint& p);
    void strokeRoundRect(float x, float y, float w, float h, float r, float width, const Paint& p);
    void fillCircle(float cx, float cy, float r, const Paint& p);
    void ring(float cx, float cy, float r, float width, const Paint& p);
    // A band of the circle of radius r from angle a0 to a1 (radians, clockwise), square ends.
    void arc(float cx, float cy, float r, float width, float a0, float a1, const Paint& p);
    void fillEllipse(float cx, float cy, float rx, float ry, const Paint& p);
    void fillPolygon(const std::vector<P>& pts, const Paint& p);
    // Lines and polylines have round ends and joins.
    void line(float x0, float y0, float x1, float y1, float width, const Paint& p);
    void polyline(const std::vector<P>& pts, float width, const Paint& p);
    // A star with n points, outer and inner radius, first point straight up.
    void fillStar(float cx, float cy, float outer, float inner, int n, const Paint& p, float turn = 0);
    static std::vector<P> starPoints(float cx, float cy, float outer, float inner, int n, float turn = 0);

    // Per-pixel painting in canvas coordinates over a region (no transform):
    // fn's straight colour is laid over what is there.
    void fillPixels(int x0, int y0, int x1, int y1, const std::function<RGBA(int, int)>& fn);

    // Composites another canvas with its top-left corner at (x, y) (rounded to
    // whole pixels), optionally scaled (bilinear) to dw by dh and faded by alpha.
    void blit(const Canvas& src, float x, float y, float alpha = 1.0f);
    void blitScaled(const Canvas& src, float x, float y, float dw, float dh, float alpha = 1.0f);

    // Smallest rectangle holding every pixel with alpha above the threshold.
    // Returns false when the canvas is fully transparent.
    bool opaqueBounds(int& x, int& y, int& w, int& h, float threshold = 1.0f / 255.0f) const;
    Canvas crop(int x, int y, int w, int h) const;
    Canvas rotatedClockwise() const;
    Canvas rotatedCounterClockwise() const;

    // Conversions to and from SDL surfaces (RGBA32, straight alpha).
    SDL_Surface* toSurface() const;
    static Canvas fromSurface(SDL_Surface* s);

    // The cairo context, for drawing text; null for an empty canvas.
    cairo_t* context() const { return cr_; }

private:
    void source(const Paint& p);
    void roundRectPath(float x, float y, float w, float h, float r);
    void pathOf(const std::vector<P>& pts, bool close);
    // Direct pixel access: flush before reading, markDirty after writing.
    uint32_t* row(int y) const;
    void flush() const;
    void markDirty();

    int w_ = 0, h_ = 0;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

// Deterministic noise helpers (same output on every run).
float hash01(int x, int y, int seed = 0);
// Smooth value noise, periodic in x with the given period (in pixels).
float periodicNoise(float x, float y, float cell, int periodPx, int seed = 0);

}  // namespace assetgen
