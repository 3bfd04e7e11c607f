/*
 * Draws antialiased shapes and images into a float pixel buffer and converts it to and from SDL
 * surfaces. Pixels are stored with colour already multiplied by alpha, while colours passed in and
 * returned are not, so set, blend and get convert between the two. Shape methods describe
 * themselves as a signed distance, negative inside, and hand it to fillShape, which applies the
 * current transform and blends each covered pixel. Direct pixel access and the blits work in
 * device pixels and ignore that transform. Noise helpers at the end give repeatable values for
 * textures.
 */
#include "tools/assetgen/Canvas.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {
float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Distance from a point to the nearest point of a segment, found by projecting onto the segment
// and limiting the projection to its ends. A segment of zero length is treated as a point, which
// avoids dividing by zero.
float segmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    float vx = bx - ax, vy = by - ay;
    float wx = px - ax, wy = py - ay;
    float len2 = vx * vx + vy * vy;
    float t = len2 > 0 ? clamp01((wx * vx + wy * vy) / len2) : 0;
    float dx = wx - t * vx, dy = wy - t * vy;
    return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

RGBA rgb(int r, int g, int b, int a) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

// Interpolates unmultiplied colours and alpha alike. t is not limited here, so callers must keep
// it from 0 to 1, as the gradients below do.
RGBA mix(RGBA x, RGBA y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Factors up to 1 darken towards black and larger ones lighten towards white, reaching it at 2. A
// channel of 0.4 becomes 0.2 with f 0.5 and 0.7 with f 1.5. Alpha is kept.
RGBA shade(RGBA c, float f) {
    if (f <= 1) return {c.r * f, c.g * f, c.b * f, c.a};
    float t = clamp01(f - 1);
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

RGBA withAlpha(RGBA c, float a) { return {c.r, c.g, c.b, a}; }

// Beyond y0 and y1 the end colours continue, and equal ends give the top colour throughout. When
// used by the shape methods, the coordinates are those of the shape before the transform.
Paint verticalGradient(float y0, RGBA top, float y1, RGBA bottom) {
    return Paint(std::function<RGBA(float, float)>([=](float, float y) {
        float t = y1 != y0 ? clamp01((y - y0) / (y1 - y0)) : 0;
        return mix(top, bottom, t);
    }));
}

// The radius must not be zero, as it divides the distance. Past it the outer colour continues.
Paint radialGradient(float cx, float cy, float r, RGBA inner, RGBA outer) {
    return Paint(std::function<RGBA(float, float)>([=](float x, float y) {
        float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        return mix(inner, outer, clamp01(d / r));
    }));
}

// All zeros means fully transparent. The size is widened to size_t before multiplying so that
// large canvases don't overflow an int.
Canvas::Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h * 4, 0.0f) {}

void Canvas::clear(RGBA c) {
    for (size_t i = 0; i < px_.size(); i += 4) {
        px_[i] = c.r * c.a;
        px_[i + 1] = c.g * c.a;
        px_[i + 2] = c.b * c.a;
        px_[i + 3] = c.a;
    }
}

// Row y itself is erased too. Rows lie one after another in the buffer, so a single fill to the
// end covers the rest, and a negative y erases everything.
void Canvas::eraseBelow(int y) {
    if (y < 0) y = 0;
    if (y >= h_) return;
    std::fill(px_.begin() + static_cast<std::ptrdiff_t>(y) * w_ * 4, px_.end(), 0.0f);
}

// Divides the stored colour by alpha to give back the plain colour. A transparent pixel has no
// colour to recover, so it and positions outside the canvas return all zeros.
RGBA Canvas::get(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return {0, 0, 0, 0};
    const float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    if (p[3] <= 0) return {0, 0, 0, 0};
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

// Replaces the pixel, alpha included, instead of painting over it. Positions outside are ignored.
void Canvas::set(int x, int y, RGBA c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    p[0] = c.r * c.a;
    p[1] = c.g * c.a;
    p[2] = c.b * c.a;
    p[3] = c.a;
}

// The usual "over" operation: the new colour counts by its alpha times coverage and the old pixel
// by what remains. White at alpha 0.5 over opaque black gives 0.5 in each colour channel and alpha
// 1.
void Canvas::blend(int x, int y, RGBA c, float coverage) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    float a = clamp01(c.a * coverage);
    if (a <= 0) return;
    float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    float k = 1 - a;
    p[0] = c.r * a + p[0] * k;
    p[1] = c.g * a + p[1] * k;
    p[2] = c.b * a + p[2] * k;
    p[3] = a + p[3] * k;
}

// Saves the transform alone, not the pixels. Pair each save with a restore; a restore with nothing
// saved leaves the transform as it is.
void Canvas::save() { stack_.push_back(xf_); }
void Canvas::restore() {
    if (!stack_.empty()) {
        xf_ = stack_.back();
        stack_.pop_back();
    }
}
// The offset is in local units, so it is itself turned and scaled by what was set before. After
// scale(2), translate(10, 0) moves the origin 20 pixels.
void Canvas::translate(float x, float y) {
    xf_.tx += xf_.a * x + xf_.c * y;
    xf_.ty += xf_.b * x + xf_.d * y;
}
// Turns about the current local origin, in radians. With y running downwards, a positive angle
// looks clockwise. The new values go into a copy because each of them needs the old ones.
void Canvas::rotate(float r) {
    float cs = std::cos(r), sn = std::sin(r);
    Xf n = xf_;
    n.a = xf_.a * cs + xf_.c * sn;
    n.b = xf_.b * cs + xf_.d * sn;
    n.c = -xf_.a * sn + xf_.c * cs;
    n.d = -xf_.b * sn + xf_.d * cs;
    xf_ = n;
}
// The origin stays put since tx and ty are untouched. The factor is also gathered in s, which
// fillShape needs to turn local distances into pixels; this works because scaling is equal in both
// directions.
void Canvas::scale(float s) {
    xf_.a *= s;
    xf_.b *= s;
    xf_.c *= s;
    xf_.d *= s;
    xf_.s *= s;
}

P Canvas::toDevice(P p) const { return {xf_.a * p.x + xf_.c * p.y + xf_.tx, xf_.b * p.x + xf_.d * p.y + xf_.ty}; }

// Inverts toDevice through the determinant, so the transform must be invertible: a scale of 0
// would make det zero.
P Canvas::toLocal(float x, float y) const {
    float det = xf_.a * xf_.d - xf_.b * xf_.c;
    float dx = x - xf_.tx, dy = y - xf_.ty;
    return {(xf_.d * dx - xf_.c * dy) / det, (-xf_.b * dx + xf_.a * dy) / det};
}

// The common path of the shape methods. The box is in local units and must enclose the shape,
// because pixels well outside it are not visited. sdf returns a signed distance in the same units,
// which decides how much of a pixel is covered.
void Canvas::fillShape(float x0, float y0, float x1, float y1, const std::function<float(float, float)>& sdf,
                       const Paint& p) {
    // All four corners are needed: once rotated, any of them can be the leftmost or lowest.
    P c[4] = {toDevice({x0, y0}), toDevice({x1, y0}), toDevice({x0, y1}), toDevice({x1, y1})};
    float minx = c[0].x, maxx = c[0].x, miny = c[0].y, maxy = c[0].y;
    for (auto& q : c) {
        minx = std::min(minx, q.x);
        maxx = std::max(maxx, q.x);
        miny = std::min(miny, q.y);
        maxy = std::max(maxy, q.y);
    }
    // One extra pixel on each side leaves room for the soft edge, and the limits keep the loops
    // inside the canvas.
    int ix0 = std::max(0, static_cast<int>(std::floor(minx)) - 1);
    int iy0 = std::max(0, static_cast<int>(std::floor(miny)) - 1);
    int ix1 = std::min(w_ - 1, static_cast<int>(std::ceil(maxx)) + 1);
    int iy1 = std::min(h_ - 1, static_cast<int>(std::ceil(maxy)) + 1);
    for (int y = iy0; y <= iy1; ++y) {
        for (int x = ix0; x <= ix1; ++x) {
            // The half moves from the pixel's corner to its centre, where coverage is measured.
            P l = toLocal(x + 0.5f, y + 0.5f);
            float d = sdf(l.x, l.y) * xf_.s;
            // The edge is spread over one pixel: a centre 0.5 inside is fully covered, one on the
            // edge half, and one 0.5 outside not at all. The paint is sampled in local
            // coordinates, so a gradient moves with its shape.
            float cov = clamp01(0.5f - d);
            if (cov > 0) blend(x, y, p.at(l.x, l.y), cov);
        }
    }
}

void Canvas::fillRect(float x, float y, float w, float h, const Paint& p) {
    float cx = x + w / 2, cy = y + h / 2;
    fillShape(x, y, x + w, y + h,
              [=](float px, float py) {
                  // dx and dy are negative inside. Outside, the root measures to the nearest side
                  // or corner; inside, the larger of the two gives the distance to the nearest
                  // side.
                  float dx = std::fabs(px - cx) - w / 2, dy = std::fabs(py - cy) - h / 2;
                  float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
                  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0f);
              },
              p);
}

namespace {
// The distance to a smaller, sharp-cornered rectangle, less r, rounds the corners. r is limited to
// half the shorter side, so an oversized radius gives a pill shape instead of breaking the
// formula.
float roundRectSdf(float px, float py, float cx, float cy, float hw, float hh, float r) {
    r = std::min(r, std::min(hw, hh));
    float dx = std::fabs(px - cx) - (hw - r), dy = std::fabs(py - cy) - (hh - r);
    float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0f) - r;
}
}  // namespace

void Canvas::fillRoundRect(float x, float y, float w, float h, float r, const Paint& p) {
    float cx = x + w / 2, cy = y + h / 2;
    fillShape(x, y, x + w, y + h, [=](float px, float py) { return roundRectSdf(px, py, cx, cy, w / 2, h / 2, r); },
              p);
}

// The stroke lies within the given rectangle. Its centre line is inset by half the width: for a
// width of 4 on a box 100 wide, the line runs 48 from the centre and the stroke covers 46 to 50.
void Canvas::strokeRoundRect(float x, float y, float w, float h, float r, float width, const Paint& p) {
    float cx = x + w / 2, cy = y + h / 2;
    fillShape(x - width, y - width, x + w + width, y + h + width,
              [=](float px, float py) {
                  float d = roundRectSdf(px, py, cx, cy, w / 2 - width / 2, h / 2 - width / 2,
                                         std::max(0.0f, r - width / 2));
                  return std::fabs(d) - width / 2;
              },
              p);
}

void Canvas::fillCircle(float cx, float cy, float r, const Paint& p) {
    fillShape(cx - r, cy - r, cx + r, cy + r,
              [=](float px, float py) { return std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy)) - r; }, p);
}

// Unlike the rounded rectangle's stroke, this one straddles its radius: r 20 and width 4 cover 18
// to 22.
void Canvas::ring(float cx, float cy, float r, float width, const Paint& p) {
    float R = r + width / 2;
    fillShape(cx - R, cy - R, cx + R, cy + R,
              [=](float px, float py) {
                  return std::fabs(std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy)) - r) - width / 2;
              },
              p);
}

void Canvas::fillEllipse(float cx, float cy, float rx, float ry, const Paint& p) {
    fillShape(cx - rx, cy - ry, cx + rx, cy + ry,
              [=](float px, float py) {
                  // Distance approximation: scaled circle distance times the smaller radius.
                  float nx = (px - cx) / rx, ny = (py - cy) / ry;
                  float k = std::sqrt(nx * nx + ny * ny);
                  float gx = nx / rx, gy = ny / ry;
                  float g = std::sqrt(gx * gx + gy * gy);
                  // Along either axis this is exact: with rx 40, a point 30 from the centre gives
                  // k 0.75 and a distance of -10. At the centre itself g is zero, so a plainly
                  // inside value is returned instead. Both radii must be above zero.
                  return g > 0 ? (k - 1) * k / g : -std::min(rx, ry);
              },
              p);
}

// The outline closes itself, so the first point need not be repeated. Points may run in either
// direction, fewer than three draw nothing, and areas crossed twice by a self-overlapping outline
// count as outside.
void Canvas::fillPolygon(const std::vector<P>& pts, const Paint& p) {
    if (pts.size() < 3) return;
    float x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (auto& q : pts) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    std::vector<P> poly = pts;
    fillShape(x0, y0, x1, y1,
              [poly](float px, float py) {
                  float d = 1e9f;
                  bool inside = false;
                  size_t n = poly.size();
                  // j trails i by one and starts at the last point, which brings in the closing
                  // edge.
                  for (size_t i = 0, j = n - 1; i < n; j = i++) {
                      const P& a = poly[i];
                      const P& b = poly[j];
                      d = std::min(d, segmentDistance(px, py, a.x, a.y, b.x, b.y));
                      // Each edge crossed by a ray to the right flips inside. Comparing both ends
                      // with the same strict test counts a shared corner consistently, skips level
                      // edges, and so keeps b.y - a.y from being zero in the division.
                      if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
                          inside = !inside;
                  }
                  return inside ? -d : d;
              },
              p);
}

// Measuring from the segment gives round ends that reach half a width beyond each point. If both
// points coincide, the result is a dot.
void Canvas::line(float x0, float y0, float x1, float y1, float width, const Paint& p) {
    float r = width / 2;
    fillShape(std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r,
              [=](float px, float py) { return segmentDistance(px, py, x0, y0, x1, y1) - r; }, p);
}

// The nearest segment decides the distance, so the whole path is blended once. Drawing the
// segments separately would darken translucent paint at the joints. The path stays open, and fewer
// than two points draw nothing.
void Canvas::polyline(const std::vector<P>& pts, float width, const Paint& p) {
    if (pts.size() < 2) return;
    float r = width / 2;
    float x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (auto& q : pts) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    std::vector<P> poly = pts;
    fillShape(x0 - r, y0 - r, x1 + r, y1 + r,
              [poly, r](float px, float py) {
                  float d = 1e9f;
                  for (size_t i = 1; i < poly.size(); ++i)
                      d = std::min(d, segmentDistance(px, py, poly[i - 1].x, poly[i - 1].y, poly[i].x, poly[i].y));
                  return d - r;
              },
              p);
}

// Gives 2n points alternating between tip and notch, starting with a tip straight up when turn is
// 0. A five-pointed star has ten points, 36 degrees apart.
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
    fillPolygon(starPoints(cx, cy, outer, inner, n, turn), p);
}

// x1 and y1 are exclusive, and fn receives canvas pixel positions. The range is cut to the canvas
// first, so fn isn't called for pixels that can't be shown.
void Canvas::fillPixels(int x0, int y0, int x1, int y1, const std::function<RGBA(int, int)>& fn) {
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(w_, x1);
    y1 = std::min(h_, y1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) blend(x, y, fn(x, y));
}

// The position is rounded to whole pixels, so the source is copied without resampling. Parts that
// fall outside are dropped. Since the source is already multiplied by its alpha, colour and alpha
// are both scaled by the extra alpha before blending.
void Canvas::blit(const Canvas& src, float x, float y, float alpha) {
    int ox = static_cast<int>(std::lround(x)), oy = static_cast<int>(std::lround(y));
    for (int sy = 0; sy < src.h_; ++sy) {
        int dy = oy + sy;
        if (dy < 0 || dy >= h_) continue;
        for (int sx = 0; sx < src.w_; ++sx) {
            int dx = ox + sx;
            if (dx < 0 || dx >= w_) continue;
            const float* s = &src.px_[(static_cast<size_t>(sy) * src.w_ + sx) * 4];
            float a = s[3] * alpha;
            if (a <= 0) continue;
            float* d = &px_[(static_cast<size_t>(dy) * w_ + dx) * 4];
            float k = 1 - a;
            d[0] = s[0] * alpha + d[0] * k;
            d[1] = s[1] * alpha + d[1] * k;
            d[2] = s[2] * alpha + d[2] * k;
            d[3] = a + d[3] * k;
        }
    }
}

// Stretches the source to dw by dh with bilinear filtering. Mixing multiplied colours keeps
// transparent pixels from tinting the edges.
void Canvas::blitScaled(const Canvas& src, float x, float y, float dw, float dh, float alpha) {
    if (src.empty() || dw <= 0 || dh <= 0) return;
    int ix0 = std::max(0, static_cast<int>(std::floor(x)));
    int iy0 = std::max(0, static_cast<int>(std::floor(y)));
    int ix1 = std::min(w_, static_cast<int>(std::ceil(x + dw)));
    int iy1 = std::min(h_, static_cast<int>(std::ceil(y + dh)));
    for (int dy = iy0; dy < iy1; ++dy) {
        // Pixel centres are matched between the two sizes. Drawing 2 source rows as 4 at y 0, the
        // first row maps to -0.25, which the limits below turn into source row 0.
        float v = (dy + 0.5f - y) / dh * src.h_ - 0.5f;
        for (int dx = ix0; dx < ix1; ++dx) {
            float u = (dx + 0.5f - x) / dw * src.w_ - 0.5f;
            int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
            float fu = u - u0, fv = v - v0;
            float acc[4] = {0, 0, 0, 0};
            // The low bit of k picks the left or right neighbour and the high bit the upper or
            // lower; the four weights add up to 1.
            for (int k = 0; k < 4; ++k) {
                int su = std::clamp(u0 + (k & 1), 0, src.w_ - 1);
                int sv = std::clamp(v0 + (k >> 1), 0, src.h_ - 1);
                float wgt = ((k & 1) ? fu : 1 - fu) * ((k >> 1) ? fv : 1 - fv);
                const float* s = &src.px_[(static_cast<size_t>(sv) * src.w_ + su) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += s[c] * wgt;
            }
            float a = acc[3] * alpha;
            if (a <= 0) continue;
            float* d = &px_[(static_cast<size_t>(dy) * w_ + dx) * 4];
            float k = 1 - a;
            for (int c = 0; c < 3; ++c) d[c] = acc[c] * alpha + d[c] * k;
            d[3] = a + d[3] * k;
        }
    }
}

// Finds the smallest box holding the pixels whose alpha reaches the threshold. If there are none
// it returns false and leaves the four outputs untouched, so callers must test the result before
// using them.
bool Canvas::opaqueBounds(int& bx, int& by, int& bw, int& bh, float threshold) const {
    int x0 = w_, y0 = h_, x1 = -1, y1 = -1;
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x)
            if (px_[(static_cast<size_t>(y) * w_ + x) * 4 + 3] >= threshold) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return false;
    bx = x0;
    by = y0;
    // x1 and y1 are the last pixels included, hence the added one.
    bw = x1 - x0 + 1;
    bh = y1 - y0 + 1;
    return true;
}

// The area may reach past the canvas; the part outside stays transparent, so the result has the
// requested size regardless.
Canvas Canvas::crop(int x, int y, int w, int h) const {
    Canvas out(w, h);
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) {
            int sx = x + xx, sy = y + yy;
            if (sx < 0 || sy < 0 || sx >= w_ || sy >= h_) continue;
            const float* s = &px_[(static_cast<size_t>(sy) * w_ + sx) * 4];
            std::copy(s, s + 4, &out.px_[(static_cast<size_t>(yy) * w + xx) * 4]);
        }
    return out;
}

// Clockwise: the left column becomes the top row (read bottom to top).
Canvas Canvas::rotatedClockwise() const {
    Canvas out(h_, w_);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            // On a canvas 3 wide and 2 tall, the bottom left pixel (0, 1) moves to (0, 0) and the
            // result is 2 wide and 3 tall.
            int dx = h_ - 1 - y, dy = x;
            const float* s = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
            std::copy(s, s + 4, &out.px_[(static_cast<size_t>(dy) * out.w_ + dx) * 4]);
        }
    return out;
}

// The exact inverse of rotatedClockwise(): pixels are copied without filtering, so applying one
// after the other restores the image.
Canvas Canvas::rotatedCounterClockwise() const {
    Canvas out(h_, w_);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            int dx = y, dy = w_ - 1 - x;
            const float* s = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
            std::copy(s, s + 4, &out.px_[(static_cast<size_t>(dy) * out.w_ + dx) * 4]);
        }
    return out;
}

// The caller owns the surface and must free it with SDL_FreeSurface; null means SDL could not
// create it. The bytes run red, green, blue, alpha on any machine, with colour no longer
// multiplied by alpha.
SDL_Surface* Canvas::toSurface() const {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    for (int y = 0; y < h_; ++y) {
        // Rows are found through pitch, since a surface may pad its rows beyond four bytes per
        // pixel.
        auto* row = static_cast<Uint8*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        for (int x = 0; x < w_; ++x) {
            const float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
            float a = clamp01(p[3]);
            float r = a > 0 ? clamp01(p[0] / a) : 0, g = a > 0 ? clamp01(p[1] / a) : 0,
                  b = a > 0 ? clamp01(p[2] / a) : 0;
            row[x * 4 + 0] = static_cast<Uint8>(std::lround(r * 255));
            row[x * 4 + 1] = static_cast<Uint8>(std::lround(g * 255));
            row[x * 4 + 2] = static_cast<Uint8>(std::lround(b * 255));
            row[x * 4 + 3] = static_cast<Uint8>(std::lround(a * 255));
        }
    }
    SDL_UnlockSurface(s);
    return s;
}

// The input may have any format SDL can convert, and it still belongs to the caller; just the
// converted copy is freed. Failure gives an empty canvas. set() multiplies by alpha as the pixels
// come in.
Canvas Canvas::fromSurface(SDL_Surface* in) {
    if (!in) return {};
    SDL_Surface* s = SDL_ConvertSurfaceFormat(in, SDL_PIXELFORMAT_RGBA32, 0);
    if (!s) return {};
    Canvas c(s->w, s->h);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        for (int x = 0; x < s->w; ++x)
            c.set(x, y, {row[x * 4] / 255.0f, row[x * 4 + 1] / 255.0f, row[x * 4 + 2] / 255.0f, row[x * 4 + 3] / 255.0f});
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return c;
}

// The same three numbers give the same result on each run. Unsigned arithmetic makes the overflow
// well defined, negative coordinates included.
float hash01(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeping 24 bits lets a float hold the number exactly, so the result stays below 1.
    return (h & 0xFFFFFF) / static_cast<float>(0x1000000);
}

// Smooth noise from 0 up to 1 that repeats after periodPx horizontally, so an image of that width
// tiles without a seam. It does not repeat vertically. cell must be above zero.
float periodicNoise(float x, float y, float cell, int periodPx, int seed) {
    // A whole number of cells has to fit the period, so the cell width is adjusted: a period of
    // 1920 with cell 50 gives 38 cells of about 50.5 pixels.
    int cellsX = std::max(1, static_cast<int>(std::lround(periodPx / cell)));
    float cw = static_cast<float>(periodPx) / cellsX;
    float gx = x / cw, gy = y / cell;
    int x0 = static_cast<int>(std::floor(gx)), y0 = static_cast<int>(std::floor(gy));
    float fx = gx - x0, fy = gy - y0;
    // The second remainder handles negative columns: with 38 cells, -1 becomes 37. Wrapping makes
    // the last column share its corner values with the first.
    auto wrap = [cellsX](int v) { return ((v % cellsX) + cellsX) % cellsX; };
    // This curve is flat at 0 and 1, which hides the cell borders that plain linear blending would
    // show.
    auto sm = [](float t) { return t * t * (3 - 2 * t); };
    float a = hash01(wrap(x0), y0, seed), b = hash01(wrap(x0 + 1), y0, seed);
    float c = hash01(wrap(x0), y0 + 1, seed), d = hash01(wrap(x0 + 1), y0 + 1, seed);
    float u = sm(fx), v = sm(fy);
    return (a + (b - a) * u) + ((c + (d - c) * u) - (a + (b - a) * u)) * v;
}

}  // namespace assetgen
