// The animated sprites: the enemy fighter behind his sandbags, the tank of the
// title panorama and the maker's logo.
#include <cmath>
#include <string>

#include "tools/assetgen/Painters.h"
#include "tools/assetgen/Text.h"

namespace assetgen {

namespace {
constexpr float kPi = static_cast<float>(M_PI);
constexpr float kCoverLine = 224;  // below this line of the frame the sandbags hide everything

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float smooth(float t) {
    t = clamp01(t);
    return t * t * (3 - 2 * t);
}
P lerp(P a, P b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

struct Pose {
    float rise = 0;     // 0 hidden behind the cover, 1 fully up
    float aim = 0;      // 0 rifle across the chest, 1 aimed at the player
    float sway = 0;     // sideways sway in pixels
    float flash = 0;    // muzzle flash strength
    float hit = -1;     // death progress 0..1, negative while alive
    bool silhouette = false;
    RGBA tint;
};

// Colour for a part, or the tint when drawing a silhouette.
RGBA col(const Pose& p, RGBA c) { return p.silhouette ? p.tint : c; }

void drawCover(Canvas& c, const Pose& p) {
    // Four rows of sandbags, the top row at about y 200 of the 200 by 300 frame.
    const float rows[] = {283, 259, 235, 212};
    for (int r = 0; r < 4; ++r) {
        int count = r == 3 ? 4 : 5;
        float bagW = 40, start = r % 2 ? 30 : 28;
        if (r == 3) start = 46;
        for (int i = 0; i < count; ++i) {
            float cx = start + i * 36, cy = rows[r];
            c.fillEllipse(cx, cy + 1, bagW * 0.56f, 15, col(p, rgb(60, 48, 28)));
            c.fillEllipse(cx, cy - 1, bagW * 0.5f, 13,
                          p.silhouette ? Paint(p.tint)
                                       : verticalGradient(cy - 13, rgb(205, 185, 130), cy + 13, rgb(135, 112, 70)));
            if (!p.silhouette) c.line(cx - 12, cy - 2, cx + 12, cy - 4, 1.5f, rgb(120, 100, 60, 180));
        }
    }
}

void drawBody(Canvas& c, const Pose& p) {
    bool dead = p.hit >= 0;
    RGBA mask = col(p, rgb(35, 35, 40)), skin = col(p, rgb(205, 155, 115)), olive = col(p, rgb(85, 95, 55)),
         oliveDark = col(p, rgb(60, 68, 38)), steel = col(p, rgb(45, 45, 50)), wood = col(p, rgb(125, 80, 40));
    // Torso, reaching down behind the cover.
    c.fillPolygon({{60, 100}, {76, 88}, {124, 88}, {140, 100}, {134, 240}, {66, 240}}, olive);
    if (!p.silhouette) {
        c.fillEllipse(80, 120, 10, 7, oliveDark);
        c.fillEllipse(118, 150, 12, 8, oliveDark);
        c.fillEllipse(90, 175, 9, 6, oliveDark);
        c.line(66, 100, 134, 170, 9, rgb(110, 70, 35));
        for (int i = 0; i < 6; ++i) {
            float t = (i + 0.5f) / 6;
            c.fillRoundRect(66 + 68 * t - 2, 100 + 70 * t - 6, 4, 9, 1.5f, rgb(230, 190, 60));
        }
    }
    if (dead && !p.silhouette) {
        c.fillStar(96, 128, 24, 10, 9, rgb(190, 15, 20));
        c.fillCircle(96, 128, 10, rgb(140, 5, 10));
    }
    c.fillRect(90, 80, 20, 14, mask);
    // Head in a balaclava, with a red headband whose tails fly left.
    c.fillCircle(100, 62, 24, mask);
    c.fillPolygon({{78, 46}, {58, 40 + 4 * std::sin(p.sway)}, {60, 52}}, col(p, rgb(185, 30, 30)));
    c.fillRect(77, 43, 46, 8, col(p, rgb(185, 30, 30)));
    if (!p.silhouette) {
        c.fillRoundRect(80, 55, 40, 13, 6, skin);
        if (dead) {
            for (float ex : {91.0f, 109.0f}) {
                c.line(ex - 4, 58, ex + 4, 66, 2.5f, rgb(20, 20, 20));
                c.line(ex + 4, 58, ex - 4, 66, 2.5f, rgb(20, 20, 20));
            }
        } else {
            for (float ex : {91.0f, 109.0f}) {
                c.fillCircle(ex, 61.5f, 4.5f, rgb(250, 250, 250));
                c.fillCircle(ex + (p.aim > 0.5f ? 0 : 1), 62, 2.4f, rgb(20, 20, 20));
            }
            c.line(85, 54, 96, 57, 2.5f, rgb(20, 20, 20));
            c.line(104, 57, 115, 54, 2.5f, rgb(20, 20, 20));
        }
    }
    // Arms and rifle: across the chest when lowered, pointed at the player when aimed.
    float t = dead ? 0 : smooth(p.aim);
    P stockA = lerp({62, 172}, {132, 96}, t), muzzleA = lerp({150, 112}, {103, 114}, t);
    P handBack = lerp({76, 162}, {124, 104}, t), handFront = lerp({130, 128}, {103, 126}, t);
    P shoulderL{70, 102}, shoulderR{130, 102};
    if (dead) {
        // Hit: the rifle is gone and the arms fly up.
        handBack = {150, 52};
        handFront = {48, 60};
    }
    c.line(shoulderR.x, shoulderR.y, handBack.x, handBack.y, 15, olive);
    if (!dead) {
        c.line(stockA.x, stockA.y, muzzleA.x, muzzleA.y, 10 + 4 * t, steel);
        P woodEnd = lerp(stockA, muzzleA, 0.35f);
        c.line(stockA.x, stockA.y, woodEnd.x, woodEnd.y, 12 + 3 * t, wood);
        P mag = lerp(stockA, muzzleA, 0.55f);
        c.line(mag.x, mag.y, mag.x - 4 + 8 * t, mag.y + 16 - 4 * t, 7, steel);
    }
    c.line(shoulderL.x, shoulderL.y, handFront.x, handFront.y, 15, olive);
    c.fillCircle(handBack.x, handBack.y, 8, skin);
    c.fillCircle(handFront.x, handFront.y, 8, skin);
    if (t > 0.5f) {
        float k = (t - 0.5f) * 2;
        c.fillCircle(muzzleA.x, muzzleA.y, 10 * k, col(p, rgb(25, 25, 28)));
        c.ring(muzzleA.x, muzzleA.y, 8 * k, 3 * k, col(p, rgb(100, 100, 105)));
        c.fillCircle(muzzleA.x, muzzleA.y, 4 * k, rgb(0, 0, 0));
        c.fillRect(muzzleA.x - 1.5f, muzzleA.y - 18 * k, 3, 8 * k, steel);
    }
    if (p.flash > 0 && !p.silhouette) {
        float f = p.flash;
        c.fillCircle(muzzleA.x, muzzleA.y, 40 * f, rgb(255, 160, 40, 90));
        c.fillStar(muzzleA.x, muzzleA.y, 46 * f, 14 * f, 10, rgb(255, 200, 60));
        c.fillStar(muzzleA.x, muzzleA.y, 26 * f, 9 * f, 10, rgb(255, 250, 220), 0.3f);
    }
}

// Draws the fighter's 200 by 300 frame, scaled, with its top-left corner at (dx, dy).
// The body is drawn on a layer of its own and cut off below the top of the
// cover, so nothing of him shows through the gaps between the sandbags.
void drawFighter(Canvas& out, const Pose& p, float dx, float dy, float scale) {
    int fw = static_cast<int>(std::ceil(200 * scale)), fh = static_cast<int>(std::ceil(300 * scale));
    Canvas c(fw, fh);
    c.save();
    c.scale(scale);
    c.save();
    float sink = 0, tilt = 0;
    if (p.hit >= 0) {
        sink = std::pow(clamp01((p.hit - 0.15f) / 0.85f), 1.3f) * 205;
        tilt = smooth(p.hit * 1.8f) * 0.45f;
    }
    c.translate(p.sway, (1 - p.rise) * 182 + sink);
    if (tilt > 0) {
        c.translate(100, 220);
        c.rotate(-tilt);
        c.translate(-100, -220);
    }
    drawBody(c, p);
    c.restore();
    // The rifle falls away separately when he is hit.
    if (p.hit >= 0 && p.hit < 0.7f && !p.silhouette) {
        float k = p.hit / 0.7f;
        c.save();
        c.translate(150 + 20 * k, 110 + 140 * k * k);
        c.rotate(1.2f * k);
        c.line(-45, 0, 40, 0, 10, rgb(45, 45, 50));
        c.line(-45, 0, -15, 0, 12, rgb(125, 80, 40));
        c.restore();
    }
    int hidden = static_cast<int>(kCoverLine * scale);
    c.eraseBelow(hidden);
    drawCover(c, p);
    c.restore();
    out.blit(c, dx, dy);
}

Pose fighterPose(int n) {
    Pose p;
    if (n <= 10) {
        float t = n / 10.0f;
        p.rise = 1 - (1 - t) * (1 - t);
    } else if (n <= 41) {
        p.rise = 1;
        p.aim = clamp01((n - 11) / 4.0f);
        // One whole sway period from 21 to 41, so the loop's jump back to 21 is smooth.
        p.sway = 3.5f * std::sin(2 * kPi * (n - 21) / 20.0f);
        if (n == 34) p.flash = 0.6f;
        if (n == 35) p.flash = 1.0f;
        if (n == 36) p.flash = 0.45f;
    } else {
        p.rise = 1;
        p.hit = (n - 42) / 9.0f;
    }
    return p;
}

// Tank: a hull on tracks, a turret whose barrel rises, fires, and settles back.
void drawTank(Canvas& c, int n) {
    float elev = 0, recoil = 0, flash = 0;
    if (n >= 1 && n <= 8) elev = smooth(n / 8.0f);
    if (n >= 9 && n <= 25) elev = 1;
    if (n >= 26) elev = 1 - smooth((n - 25) / 8.0f);
    if (n == 9) flash = 1, recoil = 14;
    if (n == 10) flash = 0.55f, recoil = 10;
    if (n >= 11 && n <= 14) recoil = 10 - (n - 10) * 2.5f;
    float angle = -0.22f * elev;
    float W = 480, groundY = 222;
    c.save();
    c.translate(50, 0);
    c.fillEllipse(W / 2 - 50, groundY + 4, 180, 12, rgb(0, 0, 0, 70));
    // Tracks and wheels.
    c.fillRoundRect(90, 168, 300, 52, 26, rgb(40, 40, 38));
    for (int i = 0; i < 6; ++i) {
        float wx = 120 + i * 48;
        c.fillCircle(wx, 194, 18, rgb(85, 85, 80));
        c.fillCircle(wx, 194, 7, rgb(150, 150, 140));
    }
    for (float x = 100; x < 382; x += 14) c.fillRect(x, 166, 6, 5, rgb(25, 25, 22));
    // Hull.
    c.fillPolygon({{70, 170}, {110, 128}, {380, 128}, {415, 170}},
                  verticalGradient(128, rgb(120, 130, 75), 170, rgb(70, 80, 40)));
    c.fillRect(110, 128, 270, 6, rgb(150, 160, 100));
    TextStyle st;
    st.size = 22;
    st.fill = rgb(235, 230, 200);
    drawTextCentred(c, "Z-1", st, 330, 150);
    // Barrel (pointing left), then the turret over its root.
    c.save();
    c.translate(210, 104);
    c.rotate(angle);
    c.fillRect(-150 + recoil, -7, 125, 14, verticalGradient(-7, rgb(110, 120, 70), 7, rgb(55, 62, 32)));
    c.fillRect(-165 + recoil, -10, 20, 20, rgb(60, 66, 36));
    if (flash > 0) {
        c.fillCircle(-180 + recoil, 0, 36 * flash, rgb(255, 170, 50, 130));
        c.fillStar(-185 + recoil, 0, 48 * flash, 16 * flash, 9, rgb(255, 215, 80));
        c.fillStar(-180 + recoil, 0, 24 * flash, 9 * flash, 9, rgb(255, 252, 225));
    }
    c.restore();
    c.fillRoundRect(175, 78, 140, 54, 24, verticalGradient(78, rgb(130, 140, 85), 132, rgb(75, 85, 45)));
    c.fillRoundRect(255, 66, 40, 16, 6, rgb(80, 88, 50));
    // Antenna with a fluttering flag.
    c.line(300, 70, 300, 18, 3, rgb(40, 40, 35));
    float flutter = 4 * std::sin(n * 0.9f);
    c.fillPolygon({{300, 18}, {330, 24 + flutter}, {300, 34}}, rgb(200, 40, 30));
    // Smoke from the shot drifts up and fades.
    if (n >= 10 && n <= 26) {
        float k = (n - 10) / 16.0f;
        float mx = 210 - 175 * std::cos(0.22f), my = 104 - 175 * std::sin(0.22f);
        for (int i = 0; i < 4; ++i) {
            float px = mx + 10 + i * 16 + 40 * k, py = my - 10 - 50 * k - i * 8;
            float r = 12 + 22 * k + i * 4;
            c.fillCircle(px, py, r, rgb(205, 205, 200, static_cast<int>(190 * (1 - k))));
        }
    }
    c.restore();
}

void drawLogo(Canvas& c, int w, int h, int n) {
    float cx = w / 2.0f, cy = h * 0.4f, r = h * 0.28f;
    // The splash shows 36 of the 48 frames (3 s of 4), so the logo is whole by
    // frame 34. Frames 1-12: the ring draws itself.
    float sweep = clamp01(n / 12.0f) * 2 * kPi;
    if (sweep > 0.01f) arc(c, cx, cy, r, 10, -kPi / 2, -kPi / 2 + sweep, rgb(200, 40, 40));
    // Frames 8-20: the letter K grows in the ring.
    float k = smooth((n - 8) / 12.0f);
    if (k > 0) {
        TextStyle st;
        st.face = Face::Sans;
        st.size = static_cast<int>(r * 1.3f);
        st.fill = rgb(40, 40, 50);
        Canvas letter = renderText("K", st);
        float sw = letter.width() * k, sh = letter.height() * k;
        c.blitScaled(letter, cx - sw / 2, cy - sh / 2, sw, sh);
    }
    // Frames 18-28: the name appears letter by letter.
    const std::string name = "KOVANI";
    TextStyle st;
    st.face = Face::Sans;
    st.size = static_cast<int>(h * 0.16f);
    st.fill = rgb(40, 40, 50);
    int shown = std::min(static_cast<int>(name.size()), std::max(0, (n - 18) * 6 / 10 + 1));
    if (n < 18) shown = 0;
    if (shown > 0) {
        Canvas full = renderText(name, st);
        Canvas part = renderText(name.substr(0, shown), st);
        c.blit(part, cx - full.width() / 2.0f, h * 0.78f - full.height() / 2.0f);
    }
    // Frames 28-34: "GAMES" fades in under it; then a shine sweeps the ring.
    float g = clamp01((n - 28) / 6.0f);
    if (g > 0) {
        TextStyle sm;
        sm.size = static_cast<int>(h * 0.08f);
        sm.fill = rgb(200, 40, 40, static_cast<int>(255 * g));
        drawTextCentred(c, "G A M E S", sm, cx, h * 0.93f);
        if (n > 34) {
            float ang = -kPi / 2 + (n - 34) / 14.0f * 2 * kPi;
            c.fillCircle(cx + r * std::cos(ang), cy + r * std::sin(ang), 9, rgb(255, 255, 255, 220));
        }
    }
}

}  // namespace

void drawFighterFigure(Canvas& c, float x, float y, float scale, float rise, bool silhouette, RGBA tint) {
    Pose p;
    p.rise = rise;
    p.aim = 1;
    p.silhouette = silhouette;
    p.tint = tint;
    drawFighter(c, p, x, y, scale);
}

Canvas paintFighter(int w, int h, int n) {
    Canvas c(w, h);
    float s = std::min(w / 200.0f, h / 300.0f);
    drawFighter(c, fighterPose(n), (w - 200 * s) / 2, (h - 300 * s) / 2, s);
    return c;
}

Canvas paintTank(int w, int h, int n) {
    Canvas c(w, h);
    c.save();
    c.scale(std::min(w / 480.0f, h / 240.0f));
    drawTank(c, n);
    c.restore();
    return c;
}

Canvas paintStudioLogo(int w, int h, int n) {
    Canvas c(w, h);
    drawLogo(c, w, h, n);
    return c;
}

}  // namespace assetgen
