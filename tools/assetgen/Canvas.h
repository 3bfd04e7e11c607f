// A small software canvas for the placeholder art: straight-alpha colours in,
// premultiplied float pixels inside, anti-aliased shapes from signed distances.
#pragma once

#include <functional>
#include <vector>

struct SDL_Surface;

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

// A fill: one colour, or a colour computed from the local coordinates.
struct Paint {
    RGBA colour;
    std::function<RGBA(float x, float y)> fn;
    Paint(RGBA c) : colour(c) {}  // NOLINT: a colour is a paint
    Paint(std::function<RGBA(float, float)> f) : fn(std::move(f)) {}  // NOLINT
    RGBA at(float x, float y) const { return fn ? fn(x, y) : colour; }
};

Paint verticalGradient(float y0, RGBA top, float y1, RGBA bottom);
Paint radialGradient(float cx, float cy, float r, RGBA inner, RGBA outer);

class Canvas {
public:
    Canvas() = default;
    Canvas(int w, int h);

    int width() const { return w_; }
    int height() const { return h_; }
    bool empty() const { return w_ == 0 || h_ == 0; }

    void clear(RGBA c = {0, 0, 0, 0});
    // Makes every row from y down fully transparent.
    void eraseBelow(int y);
    // Straight-alpha colour of one pixel.
    RGBA get(int x, int y) const;
    void set(int x, int y, RGBA c);
    // Source-over blend of a straight colour with the given coverage.
    void blend(int x, int y, RGBA c, float coverage = 1.0f);

    // Transform applied to every shape (not to blits): translate, rotate
    // (radians, clockwise on screen since y grows downwards) and uniform scale.
    void save();
    void restore();
    void translate(float x, float y);
    void rotate(float radians);
    void scale(float s);

    // Shapes, in local coordinates.
    void fillRect(float x, float y, float w, float h, const Paint& p);
    void fillRoundRect(float x, float y, float w, float h, float r, const Paint& p);
    void strokeRoundRect(float x, float y, float w, float h, float r, float width, const Paint& p);
    void fillCircle(float cx, float cy, float r, const Paint& p);
    void ring(float cx, float cy, float r, float width, const Paint& p);
    void fillEllipse(float cx, float cy, float rx, float ry, const Paint& p);
    void fillPolygon(const std::vector<P>& pts, const Paint& p);
    void line(float x0, float y0, float x1, float y1, float width, const Paint& p);
    void polyline(const std::vector<P>& pts, float width, const Paint& p);
    // A star with n points, outer and inner radius, first point straight up.
    void fillStar(float cx, float cy, float outer, float inner, int n, const Paint& p, float turn = 0);
    static std::vector<P> starPoints(float cx, float cy, float outer, float inner, int n, float turn = 0);

    // Generic shape: sdf gives the signed distance (negative inside) in local units;
    // the box bounds the shape in local units.
    void fillShape(float x0, float y0, float x1, float y1, const std::function<float(float, float)>& sdf,
                   const Paint& p);

    // Per-pixel painting in canvas coordinates over a region (no transform).
    void fillPixels(int x0, int y0, int x1, int y1, const std::function<RGBA(int, int)>& fn);

    // Composites another canvas with its top-left corner at (x, y), optionally
    // scaled (bilinear) to dw by dh and faded by alpha.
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

private:
    struct Xf {
        float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // x' = a x + c y + tx; y' = b x + d y + ty
        float s = 1;
    };
    P toDevice(P p) const;
    P toLocal(float x, float y) const;

    int w_ = 0, h_ = 0;
    std::vector<float> px_;  // premultiplied RGBA
    Xf xf_;
    std::vector<Xf> stack_;
};

// Deterministic noise helpers (same output on every run).
float hash01(int x, int y, int seed = 0);
// Smooth value noise, periodic in x with the given period (in pixels).
float periodicNoise(float x, float y, float cell, int periodPx, int seed = 0);

}  // namespace assetgen
