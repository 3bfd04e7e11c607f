// Full-screen pictures: the battlefield, the title panorama's layers, the poster.
// The panorama layers are periodic across their width, so copies placed side by
// side join without a seam.
#include <cmath>

#include "tools/assetgen/Painters.h"
#include "tools/assetgen/Text.h"

namespace assetgen {

namespace {
constexpr float kTau = static_cast<float>(2 * M_PI);

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// A ridge line, periodic with the given width: sum of whole-period sines.
float ridge(float x, float w, float base, std::initializer_list<std::pair<int, float>> waves, float phase = 0) {
    // Each wave makes k whole turns over w, so x and x + w get the same height and copies meet.
    // The result stays within the sum of the amplitudes from base: {{2, 40}, {5, 28}, {11, 12}}
    // strays at most 80 pixels.
    float y = base;
    int i = 0;
    for (auto [k, amp] : waves) {
        // The phase grows with the wave's place in the list, so the waves don't all start together
        // at x = 0.
        y += amp * std::sin(kTau * k * x / w + phase * (i + 1));
        ++i;
    }
    return y;
}

// Adds four layers of noise, each with half the cell size and half the weight of the one before: a
// cell of 260 goes on to 130, 65 and 32.5. Dividing by the total weight, 0.9375, makes this an
// average, so it keeps to the range of periodicNoise. The seed step gives each layer its own
// pattern.
float fbm(float x, float y, float cell, int period, int seed) {
    float v = 0, amp = 0.5f, tot = 0;
    for (int o = 0; o < 4; ++o) {
        v += amp * periodicNoise(x, y, cell, period, seed + o * 17);
        tot += amp;
        amp *= 0.5f;
        cell *= 0.5f;
    }
    return v / tot;
}

// Draws fn at x, and at x minus and plus the width, so shapes crossing an edge wrap round.
template <class F>
void wrapped(float w, F fn) {
    // fn must add the offset to x and nothing else. Sizes and random values have to come out the
    // same in all three calls, or the two halves of a shape cut by the edge won't match.
    fn(-w);
    fn(0.0f);
    fn(w);
}

// The sky down to the horizon (the whole height unless a horizon is given).
void sky(Canvas& c, int w, int h, bool dusk, float horizon = 0) {
    if (horizon <= 0) horizon = static_cast<float>(h);
    RGBA top = dusk ? rgb(40, 60, 110) : rgb(60, 110, 180);
    RGBA mid = dusk ? rgb(160, 110, 120) : rgb(150, 185, 220);
    RGBA low = dusk ? rgb(245, 150, 80) : rgb(245, 200, 140);
    float sunX = w * 0.78f, sunY = horizon * 0.3f;
    c.fillPixels(0, 0, w, h, [&](int x, int y) {
        float t = std::min(1.0f, static_cast<float>(y) / horizon);
        RGBA col = t < 0.5f ? mix(top, mid, t / 0.5f) : mix(mid, low, clamp01((t - 0.5f) / 0.35f));
        float d = std::sqrt((x - sunX) * (x - sunX) + (y - sunY) * (y - sunY));
        float glow = std::exp(-d / (horizon * 0.18f)) * 0.55f;
        col = mix(col, rgb(255, 240, 200), glow);
        float n = fbm(static_cast<float>(x), y * 2.2f, 260, w, dusk ? 11 : 5);
        float cloud = clamp01((n - 0.55f) * 4.0f) * clamp01(1.3f - t * 1.6f);
        col = mix(col, dusk ? rgb(255, 200, 180) : rgb(255, 255, 255), cloud * 0.8f);
        return col;
    });
    c.fillCircle(sunX, sunY, horizon * 0.065f, rgb(255, 250, 220, 235));
}

void farHills(Canvas& c, int w, int h, RGBA col, int seed, float ridgeAt = 0.42f) {
    c.fillPixels(0, 0, w, h, [&](int x, int y) {
        float fx = static_cast<float>(x);
        // y points down, so subtracting lifts the peaks above the rolling ridge. The sixth power
        // keeps them narrow: where the sine is 0.7 the lift is only about 14 of the 120 pixels.
        // Three whole turns, folded by fabs, give six peaks across the width and keep the join.
        float r = ridge(fx, w, h * ridgeAt, {{2, 40}, {5, 28}, {11, 12}}, 0.7f + seed) -
                  120 * std::pow(std::fabs(std::sin(kTau * 3 * fx / w + seed)), 6.0f);
        // With y held at 0 the noise depends on x alone and roughens the outline; taking off 0.5
        // lets it go both up and down.
        r += (fbm(fx, 0, 40, w, seed) - 0.5f) * 30;
        // Everything above the ridge is left clear, so the layers behind show through.
        if (y < r) return RGBA{0, 0, 0, 0};
        float t = clamp01((y - r) / (h - r + 1));
        return mix(shade(col, 0.9f), shade(col, 1.25f), t * 0.8f);  // haze towards the bottom
    });
}

// Draws a nearer range with ruins along it. Buildings, hill line and grain all take their numbers
// from the seed, so the same seed gives the same picture.
void hills(Canvas& c, int w, int h, int seed, float ridgeAt = 0.5f) {
    RGBA top = rgb(150, 118, 80), bottom = rgb(110, 85, 58);
    auto line = [&](float x) { return ridge(x, w, h * ridgeAt, {{1, 30}, {3, 22}, {7, 9}}, 1.3f + seed); };
    // Ruined buildings standing on the hills, drawn before the hill so their feet hide.
    for (int i = 0; i < 7; ++i) {
        // One building to each seventh of the width, pushed right by up to 0.3 of a place so the
        // spacing looks uneven. The second argument of hash01 picks a separate value for each
        // property.
        float bx = (i + 0.3f * hash01(i, 1, seed)) * w / 7.0f;
        float bw = 80 + 90 * hash01(i, 2, seed), bh = 90 + 120 * hash01(i, 3, seed);
        RGBA wall = shade(rgb(135, 110, 85), 0.85f + 0.2f * hash01(i, 4, seed));
        wrapped(static_cast<float>(w), [&](float off) {
            // The feet are set 25 pixels below the hill line under the building's middle, deep
            // enough for the hill to cover them on a slope.
            float x0 = bx + off, gy = line(bx + bw / 2) + 25;
            std::vector<P> poly = {{x0, gy}, {x0, gy - bh}};
            // Points along the broken top: odd ones are lowered by up to 40 pixels and even ones
            // stay at full height, which gives the jagged edge.
            int steps = 5;
            for (int s = 1; s <= steps; ++s)
                poly.push_back({x0 + bw * s / steps, gy - bh + 40 * hash01(i, 10 + s, seed) * (s % 2)});
            poly.push_back({x0 + bw, gy});
            c.fillPolygon(poly, wall);
            // Window rows start 30 below the top and stop 20 above the feet. A building 100 by 100
            // gets rows at 30 and 68 and columns at 14, 44 and 74.
            for (float wy = gy - bh + 30; wy < gy - 20; wy += 38)
                for (float wx = x0 + 14; wx < x0 + bw - 24; wx += 30) c.fillRect(wx, wy, 14, 18, rgb(45, 35, 30));
        });
    }
    c.fillPixels(0, 0, w, h, [&](int x, int y) {
        float r = line(static_cast<float>(x));
        if (y < r) return RGBA{0, 0, 0, 0};
        float t = clamp01((y - r) / (h - r + 1));
        RGBA col = mix(top, bottom, t);
        float n = fbm(static_cast<float>(x), static_cast<float>(y), 24, w, seed + 3);
        return shade(col, 0.88f + 0.24f * n);
    });
}

// Draws bags from left to right, x being the centre of the first. They are set 0.92 of a bag apart
// but drawn wider than that, so they overlap. The larger dark ellipse beneath each one shows round
// it as an outline.
void sandbagRow(Canvas& c, float x, float y, int count, float bagW) {
    for (int i = 0; i < count; ++i) {
        float cx = x + i * bagW * 0.92f;
        c.fillEllipse(cx, y, bagW * 0.55f, bagW * 0.3f, rgb(70, 58, 35));
        c.fillEllipse(cx, y - 2, bagW * 0.5f, bagW * 0.26f,
                      verticalGradient(y - bagW * 0.3f, rgb(200, 180, 125), y + bagW * 0.3f, rgb(130, 110, 70)));
    }
}

// Ground of the mid-ground: its surface lies around 610 pixels from the top.
float midSurface(float x, float w) { return ridge(x, w, 610, {{2, 18}, {5, 10}}); }

void midGround(Canvas& c, int w, int h, int seed) {
    c.fillPixels(0, 0, w, h, [&](int x, int y) {
        float r = midSurface(static_cast<float>(x), static_cast<float>(w));
        if (y < r) return RGBA{0, 0, 0, 0};
        float t = clamp01((y - r) / (h - r));
        RGBA col = mix(rgb(190, 155, 105), rgb(140, 110, 70), t);
        float n = fbm(static_cast<float>(x), static_cast<float>(y) * 1.6f, 30, w, seed);
        // Darkens a few scattered pixels, those whose hash passes 0.985, to look like grit.
        float speck = hash01(x % w, y, seed) > 0.985f ? 0.7f : 1.0f;
        return shade(col, (0.85f + 0.3f * n) * speck);
    });
    float fw = static_cast<float>(w);
    // Sandbag walls, fence posts with wire, rocks; each wraps round the edges.
    for (int i = 0; i < 5; ++i) {
        // One wall near the middle of each fifth of the width, moved up to 60 pixels either way.
        // At a width of 1920 only the third comes within 260 of the centre and is shifted aside.
        float bx = (i + 0.5f) * fw / 5 + 120 * (hash01(i, 7, seed) - 0.5f);
        if (std::fabs(bx - fw / 2) < 260) bx += 420;  // leave room for the tank in the middle
        wrapped(fw, [&](float off) {
            // Takes the height at bx without the offset; the surface repeats with the width, so
            // each copy fits the ground where it lands.
            float gy = midSurface(bx, fw) + 8;
            sandbagRow(c, bx + off, gy, 4, 46);
            // One bag fewer, half a bag along and 22 pixels higher, so the upper row rests on the
            // gaps of the lower.
            sandbagRow(c, bx + off + 20, gy - 22, 3, 46);
        });
    }
    for (int i = 0; i < 9; ++i) {
        float px = i * fw / 9 + 60;
        wrapped(fw, [&](float off) {
            float gy = midSurface(px, fw);
            c.fillRect(px + off - 4, gy - 70, 8, 78, rgb(90, 65, 40));
        });
    }
    for (int i = 0; i < 9; ++i) {
        // The same positions as the posts. The last span ends at fw + 60, past the right edge, and
        // its copy shifted by -fw runs up to the first post, closing the fence across the join.
        float x0 = i * fw / 9 + 60, x1 = (i + 1) * fw / 9 + 60;
        wrapped(fw, [&](float off) {
            float y0 = midSurface(x0, fw), y1 = midSurface(x1, fw);
            for (float k : {50.0f, 30.0f}) {
                std::vector<P> wire;
                for (int s = 0; s <= 12; ++s) {
                    float t = s / 12.0f;
                    // Hangs lowest, 8 pixels, at the middle of the span and not at all at the
                    // posts. The 3 pixels up and down at alternate points below make the wire look
                    // barbed.
                    float sag = 8 * std::sin(t * static_cast<float>(M_PI));
                    wire.push_back({x0 + off + (x1 - x0) * t, y0 + (y1 - y0) * t - k + sag + ((s % 2) ? -3.0f : 3.0f)});
                }
                c.polyline(wire, 2, rgb(60, 60, 60, 220));
            }
        });
    }
    for (int i = 0; i < 14; ++i) {
        // Starts at 680, well under the lowest surface at 638, so even the largest rock lies on
        // the ground and doesn't stick up over its edge.
        float rx = hash01(i, 20, seed) * fw, ry = 680 + 350 * hash01(i, 21, seed);
        float rr = 10 + 22 * hash01(i, 22, seed);
        wrapped(fw, [&](float off) {
            c.fillEllipse(rx + off, ry, rr * 1.4f, rr, rgb(120, 100, 75));
            c.fillEllipse(rx + off - rr * 0.3f, ry - rr * 0.3f, rr * 0.7f, rr * 0.4f, rgb(165, 140, 110));
        });
    }
}

void foreGround(Canvas& c, int w, int h, int seed) {
    float fw = static_cast<float>(w);
    // Bags and grass use the same line as the ground's fill, so they stand on the outline that is
    // actually drawn.
    auto line = [&](float x) {
        return ridge(x, fw, h * 0.45f, {{3, 22}, {8, 12}, {17, 6}}, 0.4f + seed) +
               (fbm(x, 0, 16, w, seed) - 0.5f) * 26;
    };
    c.fillPixels(0, 0, w, h, [&](int x, int y) {
        float r = line(static_cast<float>(x));
        if (y < r) return RGBA{0, 0, 0, 0};
        float t = clamp01((y - r) / (h - r + 1));
        RGBA col = mix(rgb(88, 68, 48), rgb(40, 30, 22), t);
        float n = fbm(static_cast<float>(x), static_cast<float>(y), 12, w, seed + 9);
        return shade(col, 0.8f + 0.4f * n);
    });
    for (int i = 0; i < 6; ++i) {
        float bx = (i + hash01(i, 30, seed)) * fw / 6;
        wrapped(fw, [&](float off) {
            float gy = line(bx) + 20;
            sandbagRow(c, bx + off, gy, 3, 60);
        });
    }
    for (int i = 0; i < 40; ++i) {
        float gx = hash01(i, 40, seed) * fw;
        wrapped(fw, [&](float off) {
            float gy = line(gx) + 4;
            // Five blades fan out from one root. The outer ones are longest: 22 pixels up at b = 2
            // and -2, against 14 in the middle.
            for (int b = -2; b <= 2; ++b)
                c.line(gx + off, gy, gx + off + b * 5, gy - 14 - 4 * std::abs(b), 2, rgb(90, 110, 50));
        });
    }
}

// Where the game stands its fighters: three rows of 200 by 300 frames centred
// 240, 540 and 840 pixels up from the bottom of the 1920 by 1080 screen, six to
// a row from x 460 to 1460. Each frame's cover reaches down to 2 pixels above
// the frame's bottom, so the rows' cover stands at these heights from the top.
constexpr float kCoverFoot[] = {388, 688, 988};
constexpr float kCoverLeft = 360, kCoverRight = 1560, kColumnWidth = 200;
// The horizon lies well above the top row's cover, so every row stands on ground.
constexpr float kHorizon = 300;

// Open ground from the horizon down: hazy and fine far off, coarser and darker
// near; stones grow with nearness; each row of cover casts a shadow where it stands.
void battleGround(Canvas& c, int w, int h, int seed) {
    const float fw = static_cast<float>(w), depth = h - kHorizon;
    auto surface = [&](float x) { return ridge(x, fw, kHorizon, {{3, 5}, {7, 3}}, 0.9f); };
    c.fillPixels(0, 0, w, h, [&](int x, int y) {
        float top = surface(static_cast<float>(x));
        if (y < top) return RGBA{0, 0, 0, 0};
        float t = clamp01((y - top) / depth);  // 0 at the horizon, 1 at the bottom
        RGBA col = mix(rgb(176, 146, 108), rgb(118, 88, 58), std::sqrt(t));
        float n = fbm(static_cast<float>(x), static_cast<float>(y) * (2.2f - 1.2f * t), 10 + 40 * t, w, seed);
        float speck = hash01(x, y, seed) > 0.992f ? 0.75f : 1.0f;
        // The far edge fades into the haze of the sky.
        col = mix(col, rgb(200, 150, 120), 0.45f * (1 - clamp01((y - top) / 60)));
        return shade(col, (0.86f + 0.26f * n) * speck);
    });
    // Stones, larger the nearer they lie.
    for (int i = 0; i < 40; ++i) {
        float t = hash01(i, 21, seed);
        float ry = kHorizon + 20 + t * t * (depth - 20);
        float rx = hash01(i, 20, seed) * fw;
        float k = (ry - kHorizon) / depth;
        float rr = (4 + 10 * hash01(i, 22, seed)) * (0.4f + 1.8f * k);
        wrapped(fw, [&](float off) {
            c.fillEllipse(rx + off, ry + rr * 0.4f, rr * 1.5f, rr * 0.5f, rgb(60, 45, 30, 90));
            c.fillEllipse(rx + off, ry, rr * 1.4f, rr, rgb(125, 104, 80));
            c.fillEllipse(rx + off - rr * 0.3f, ry - rr * 0.3f, rr * 0.7f, rr * 0.4f, rgb(168, 144, 114));
        });
    }
    // Ruins far off on the horizon.
    for (int i = 0; i < 6; ++i) {
        float bx = (i + 0.2f + 0.6f * hash01(i, 50, seed)) * fw / 6, bw = 40 + 50 * hash01(i, 51, seed);
        float bh = 30 + 45 * hash01(i, 52, seed), gy = surface(bx) + 6;
        std::vector<P> poly = {{bx, gy}, {bx, gy - bh}};
        for (int k = 1; k <= 4; ++k) poly.push_back({bx + bw * k / 4, gy - bh + 16 * hash01(i, 60 + k, seed) * (k % 2)});
        poly.push_back({bx + bw, gy});
        c.fillPolygon(poly, rgb(128, 100, 96));
        for (float wy = gy - bh + 10; wy < gy - 10; wy += 14)
            for (float wx = bx + 6; wx < bx + bw - 10; wx += 12) c.fillRect(wx, wy, 5, 7, rgb(70, 52, 50));
    }
    // A far-off fence along the horizon.
    for (int i = 0; i < 24; ++i) {
        float px = (i + 0.5f) * fw / 24;
        float gy = surface(px) + 18;
        c.fillRect(px - 1.5f, gy - 24, 3, 26, rgb(95, 72, 52, 220));
        float nx = px + fw / 24, ny = surface(nx) + 18;
        for (float k : {18.0f, 10.0f}) c.line(px, gy - k, nx, ny - k, 1.2f, rgb(70, 60, 55, 170));
    }
    // Shell craters and tufts of grass between the rows.
    for (int i = 0; i < 10; ++i) {
        float t = 0.15f + 0.85f * hash01(i, 31, seed);
        float cy = kHorizon + t * depth, cx = hash01(i, 30, seed) * fw;
        float k = (cy - kHorizon) / depth, cr = 18 + 40 * k;
        wrapped(fw, [&](float off) {
            c.fillEllipse(cx + off, cy, cr * 1.25f, cr * 0.42f, rgb(150, 120, 88));
            c.fillEllipse(cx + off, cy + cr * 0.06f, cr, cr * 0.3f, rgb(78, 58, 40));
            c.fillEllipse(cx + off + cr * 0.1f, cy + cr * 0.1f, cr * 0.7f, cr * 0.18f, rgb(58, 42, 28));
        });
    }
    for (int i = 0; i < 36; ++i) {
        float t = hash01(i, 41, seed);
        float gy = kHorizon + 30 + t * (depth - 30), gx = hash01(i, 40, seed) * fw;
        float k = 0.4f + 1.2f * (gy - kHorizon) / depth;
        for (int b = -2; b <= 2; ++b)
            c.line(gx, gy, gx + b * 4 * k, gy - (10 + 3 * std::abs(b)) * k, 1.6f * k, rgb(96, 112, 54));
    }
    // The shadow each row of cover casts where it stands (mostly under the bags).
    for (float foot : kCoverFoot)
        for (float x = kCoverLeft + kColumnWidth / 2; x < kCoverRight; x += kColumnWidth)
            c.fillEllipse(x + 6, foot - 4, kColumnWidth * 0.5f, 9, rgb(40, 28, 18, 90));
}

void battlefield(Canvas& c, int w, int h) {
    sky(c, w, h, true, kHorizon);
    // Mountains behind the horizon, their feet hidden by the ground.
    Canvas far(w, 420);
    farHills(far, w, 420, rgb(95, 100, 135), 3, 0.55f);
    c.blit(far, 0, kHorizon - 0.55f * 420 - 6);
    Canvas ground(w, h), front(w, 280);
    battleGround(ground, w, h, 6);
    foreGround(front, w, 280, 8);
    c.blit(ground, 0, 0);
    c.blit(front, 0, h - 250.0f);
    // A touch darker, so the fighters stand out.
    c.fillRect(0, 0, static_cast<float>(w), static_cast<float>(h), rgb(20, 10, 30, 50));
}

void poster(Canvas& c, int w, int h) {
    c.fillPixels(0, 0, w, h, [&](int, int y) {
        float t = static_cast<float>(y) / h;
        return mix(rgb(60, 10, 15), rgb(240, 110, 30), clamp01(t * 1.3f));
    });
    float sx = w * 0.5f, sy = h * 0.62f;
    c.fillCircle(sx, sy, h * 0.26f, radialGradient(sx, sy, h * 0.26f, rgb(255, 230, 150), rgb(250, 150, 50)));
    Canvas hillsLayer(w, 520);
    farHills(hillsLayer, w, 520, rgb(60, 20, 20), 2);
    c.blit(hillsLayer, 0, h - 520 - 60.0f);
    // A row of fighters in silhouette behind their cover.
    for (int i = 0; i < 5; ++i) {
        // Places the figures' middles at 0.12, 0.31, 0.5, 0.69 and 0.88 of the width; the 150
        // taken off is half a figure at this scale. The third is therefore centred under the
        // crosshair.
        float x = w * (0.12f + 0.19f * i) - 150;
        float rise = (i % 2) ? 1.0f : 0.75f;
        drawFighterFigure(c, x, h - 560.0f, 1.5f, rise, true, rgb(20, 8, 10));
    }
    // Drawn after the figures to hide their lower parts, and before the caption, which is written
    // on it.
    c.fillRect(0, h - 120.0f, static_cast<float>(w), 120, rgb(20, 8, 10));
    // Crosshair on the middle fighter.
    float cx = w * 0.5f, cy = h - 560.0f + 1.5f * 90;
    RGBA red = rgb(255, 40, 30, 230);
    // The centre used here repeats the figures' top, h - 560, and their scale, 1.5, so moving or
    // resizing the figures means changing it too.
    c.ring(cx, cy, 120, 8, red);
    c.ring(cx, cy, 40, 4, red);
    c.line(cx, cy - 190, cx, cy - 60, 7, red);
    c.line(cx, cy + 60, cx, cy + 190, 7, red);
    c.line(cx - 190, cy, cx - 60, cy, 7, red);
    c.line(cx + 60, cy, cx + 190, cy, 7, red);
    TextStyle st;
    st.size = 64;
    st.fill = rgb(255, 235, 180);
    st.outline = 4;
    st.outlineColour = rgb(40, 5, 5);
    st.shadow = 4;
    drawTextCentred(c, "TAP THEM BEFORE THEY SHOOT", st, w * 0.5f, h - 62.0f);
}

}  // namespace

// Paints the picture at the entry's own size. An art value not handled here gives back the canvas
// just as it was made.
Canvas paintScenery(const Asset& a) {
    Canvas c(a.width, a.height);
    int w = a.width, h = a.height;
    switch (a.art) {
    case Art::Battlefield: battlefield(c, w, h); break;
    case Art::Sky: sky(c, w, h, false); break;
    // The ridges are set higher than by default since these fill the entry's whole height. On a
    // canvas 1080 high, 0.27 gives 292, close to the 269 that 0.42 gives on the battlefield's
    // 640-pixel layer.
    case Art::FarHills: farHills(c, w, h, rgb(110, 120, 150), 1, 0.27f); break;
    case Art::Hills: hills(c, w, h, 2, 0.24f); break;
    case Art::MidGround: midGround(c, w, h, 3); break;
    case Art::ForeGround: foreGround(c, w, h, 4); break;
    case Art::Poster: poster(c, w, h); break;
    case Art::White: c.clear(rgb(255, 255, 255)); break;
    default: break;
    }
    return c;
}

}  // namespace assetgen
