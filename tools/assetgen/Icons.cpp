// Icons: power-ups, hearts, coins, social buttons, sound and rank badges.
// Each is designed on a 100 by 100 grid and scaled to its listed size.
#include <cmath>
#include <string>

#include "tools/assetgen/Painters.h"
#include "tools/assetgen/Text.h"

namespace assetgen {

namespace {
// Paints one icon per call into a new canvas. paintIcon centres a square in the frame and scales
// it so that most painters can work in 0 to 100 units, then picks the painter by art kind.
// Painters that write text also take the pixel size, because they hand text boxes and font sizes
// over already multiplied by size / 100. Dynamite, rank badges and the number badges on hearts
// don't fit that square and are handled before or after it. Transforms are kept between save and
// restore, so a painter that turns a part must restore before it uses grid coordinates again.
constexpr float kPi = static_cast<float>(M_PI);

// The last argument is the outline width; callers that want plain letters pass 0.
TextStyle labelStyle(int size, RGBA fill, RGBA outline, int o = 3) {
    TextStyle st;
    st.face = Face::Sans;
    st.size = size;
    st.fill = fill;
    st.outline = o;
    st.outlineColour = outline;
    return st;
}

// Expects pixel coordinates, so paintIcon calls it after restoring the transform. With r = 16 the
// dark rim has radius 19, the text size is 20 (20.8 cut down) and the text box is 32 by 32.
void badgeText(Canvas& c, const std::string& text, float cx, float cy, float r) {
    c.fillCircle(cx, cy, r + 3, rgb(30, 30, 30));
    c.fillCircle(cx, cy, r, rgb(255, 255, 255));
    TextStyle st = labelStyle(static_cast<int>(r * 1.3f), rgb(30, 30, 30), rgb(0, 0, 0), 0);
    drawTextInBox(c, text, st, cx - r, cy - r, 2 * r, 2 * r);
}

// Lists the points from the left shoulder over the top centre to the right shoulder, down to the
// bottom point and back up the left side. The first point isn't repeated at the end; closedOutline
// does that for the rim.
std::vector<P> shieldOutline(float cx, float top, float w, float h) {
    std::vector<P> pts;
    float l = cx - w / 2, r = cx + w / 2;
    pts.push_back({l, top + h * 0.08f});
    pts.push_back({cx, top});
    pts.push_back({r, top + h * 0.08f});
    // Sides curve down to the point at the bottom.
    for (int i = 0; i <= 12; ++i) {
        // Moving x by t squared keeps the side steep near the shoulder and bends it in later. The
        // y weights 0.45 and 0.55 add up to 1, so t = 1 lands exactly on top + h. For shield()'s
        // values, t = 0.5 gives x = 79.25 and y of about 43.2.
        float t = i / 12.0f;
        float x = r - (w / 2) * t * t;
        float y = top + h * 0.08f + (h * 0.92f) * (0.45f * t + 0.55f * t * t);
        // At i = 0 the point equals the right shoulder pushed above, so it is skipped.
        if (i > 0) pts.push_back({x, y});
    }
    // The mirrored side runs upwards. It starts at 11 because the first loop already added the
    // bottom point, and stops at 1 because i = 0 would repeat the left shoulder.
    for (int i = 11; i >= 1; --i) {
        float t = i / 12.0f;
        float x = l + (w / 2) * t * t;
        float y = top + h * 0.08f + (h * 0.92f) * (0.45f * t + 0.55f * t * t);
        pts.push_back({x, y});
    }
    return pts;
}

// Takes the points by value, so the closing point is added to a copy and the caller's list can
// still be filled as a polygon. The list must not be empty, since front() needs an element.
void closedOutline(Canvas& c, std::vector<P> pts, float width, const Paint& p) {
    pts.push_back(pts.front());
    c.polyline(pts, width, p);
}

// Painted back to front: a half-transparent disc one unit down and right as shadow, the body over
// it, then the highlight.
void bomb(Canvas& c) {
    c.fillCircle(45, 58, 36, rgb(0, 0, 0, 120));
    c.fillCircle(44, 57, 34, radialGradient(33, 44, 44, rgb(95, 95, 110), rgb(8, 8, 12)));
    c.fillEllipse(32, 44, 9, 6, rgb(255, 255, 255, 120));
    // The neck is drawn around its own origin at (68, 32) so that it turns about its centre. The
    // restore must come before the fuse, whose points are plain grid coordinates.
    c.save();
    c.translate(68, 32);
    c.rotate(-kPi / 4);
    c.fillRoundRect(-10, -8, 20, 16, 3, verticalGradient(-8, rgb(170, 170, 175), 8, rgb(70, 70, 75)));
    c.restore();
    c.polyline({{72, 27}, {77, 19}, {83, 16}, {87, 11}}, 4, rgb(150, 110, 60));
    c.fillCircle(88, 10, 9, rgb(255, 170, 30, 120));
    c.fillStar(88, 10, 11, 4, 8, rgb(255, 230, 90));
}

// The flash goes down first so that the launcher covers its middle; without blast the launcher is
// the same picture on its own.
void rocket(Canvas& c, bool blast) {
    if (blast) {
        c.fillStar(36, 64, 36, 20, 12, radialGradient(36, 64, 36, rgb(255, 240, 120), rgb(240, 90, 20)));
        c.fillCircle(36, 64, 14, rgb(255, 255, 220));
    }
    // From here to the restore, x runs along the tube: the body spans -42 to 30, the rocket's neck
    // 30 to 40 and its tip ends at 58. Changing the angle turns the whole weapon together.
    c.save();
    c.translate(50, 52);
    c.rotate(-kPi / 6);
    // Launcher tube with its sight and grip.
    c.fillRoundRect(-42, -10, 72, 20, 6, verticalGradient(-10, rgb(130, 150, 80), 10, rgb(55, 70, 30)));
    c.strokeRoundRect(-42, -10, 72, 20, 6, 2.5f, rgb(30, 40, 15));
    c.fillRect(-10, -17, 12, 8, rgb(50, 55, 40));
    c.fillRoundRect(-4, 9, 9, 16, 3, rgb(70, 60, 40));
    c.fillRect(-46, -12, 6, 24, rgb(40, 45, 30));
    // Rocket head sticking out of the front.
    c.fillRect(30, -7, 10, 14, rgb(90, 90, 95));
    c.fillPolygon({{40, -9}, {58, 0}, {40, 9}}, verticalGradient(-9, rgb(240, 80, 60), 9, rgb(150, 20, 15)));
    c.restore();
}

// Both gradients run from 6 to 96, which is the outline's top and its top plus its height of 90;
// change them together with the shape.
void shield(Canvas& c) {
    auto pts = shieldOutline(50, 6, 78, 90);
    c.fillPolygon(pts, verticalGradient(6, rgb(90, 170, 255), 96, rgb(20, 60, 150)));
    closedOutline(c, pts, 7, verticalGradient(6, rgb(240, 245, 255), 96, rgb(130, 140, 160)));
    c.fillStar(50, 44, 22, 9, 5, rgb(255, 255, 255));
    c.fillEllipse(36, 26, 12, 6, rgb(255, 255, 255, 70));
}

// The discs use grid units while the letter is given in pixels. At size 80, s is 0.8, so the text
// size is 41 and its box starts at (20, 17.6) and measures 40 by 44.8. Icons of 70 pixels or less
// get the thinner outline.
void coin(Canvas& c, int size) {
    c.fillCircle(50, 52, 46, rgb(120, 80, 0));
    c.fillCircle(50, 50, 45, radialGradient(38, 36, 60, rgb(255, 235, 120), rgb(200, 140, 10)));
    c.ring(50, 50, 37, 4, rgb(170, 110, 0));
    float s = size / 100.0f;
    TextStyle st = labelStyle(static_cast<int>(52 * s), rgb(160, 100, 0), rgb(255, 230, 140), s > 0.7f ? 2 : 1);
    drawTextInBox(c, "Z", st, 25 * s, 22 * s, 50 * s, 56 * s);
    c.fillEllipse(33, 30, 10, 5, rgb(255, 255, 255, 110));
}

// The social network's square sits in the left two thirds of its frame, so a
// caption placed just right of the frame's middle keeps clear of it.
void social(Canvas& c, int size) {
    // The square spans 2 to 64 across, so its middle is x = 33. The letter's box, 10 to 56 before
    // scaling, has the same middle; move both together.
    c.fillRoundRect(2, 19, 62, 62, 13, verticalGradient(19, rgb(80, 115, 190), 81, rgb(40, 70, 140)));
    c.strokeRoundRect(2, 19, 62, 62, 13, 3, rgb(255, 255, 255, 150));
    float s = size / 100.0f;
    TextStyle st = labelStyle(static_cast<int>(52 * s), rgb(255, 255, 255), rgb(0, 0, 0), 0);
    drawTextInBox(c, "f", st, 10 * s, 22 * s, 46 * s, 58 * s);
}

// An advertisement: a screen with a play mark and a coin at its corner.
void advert(Canvas& c) {
    // The shadow lies 2 units right and 4 down from the screen. The coin comes last because it
    // overlaps the screen's lower right corner.
    c.fillRoundRect(6, 18, 82, 60, 10, rgb(0, 0, 0, 110));
    c.fillRoundRect(4, 14, 82, 60, 10, verticalGradient(14, rgb(90, 100, 115), 74, rgb(40, 45, 55)));
    c.fillRoundRect(11, 21, 68, 46, 6, verticalGradient(21, rgb(120, 200, 255), 67, rgb(30, 100, 190)));
    c.fillPolygon({{37, 31}, {57, 44}, {37, 57}}, rgb(255, 255, 255));
    c.fillRect(36, 74, 18, 8, rgb(60, 65, 75));
    c.fillRoundRect(24, 80, 42, 6, 3, rgb(60, 65, 75));
    c.fillCircle(80, 74, 15, rgb(120, 80, 0));
    c.fillCircle(80, 73, 14, radialGradient(76, 68, 18, rgb(255, 235, 120), rgb(200, 140, 10)));
    c.ring(80, 73, 10, 2, rgb(170, 110, 0));
}

// Drawn over the full grid; the smaller size and left position come from the transform that
// paintIcon sets before the call.
void bird(Canvas& c) {
    c.fillCircle(50, 50, 45, verticalGradient(5, rgb(90, 200, 255), 95, rgb(20, 130, 210)));
    c.ring(50, 50, 44, 3, rgb(255, 255, 255, 150));
    RGBA w = rgb(255, 255, 255);
    c.fillEllipse(47, 56, 22, 14, w);
    c.fillCircle(64, 43, 10, w);
    c.fillPolygon({{72, 40}, {84, 38}, {73, 46}}, w);
    c.fillPolygon({{28, 52}, {16, 44}, {22, 60}}, w);
    // The wing is turned about its own centre, over the white body. The eye after the restore is
    // back in grid coordinates.
    c.save();
    c.translate(44, 46);
    c.rotate(-0.6f);
    c.fillEllipse(0, 0, 16, 7, rgb(220, 240, 255));
    c.restore();
    c.fillCircle(66, 41, 2.5f, rgb(20, 90, 150));
}

// Both states share the disc and the loudspeaker; the flag picks green with sound waves or red
// with a cross. Disc shading and ring derive from one base colour, so a new state needs just one
// colour.
void speaker(Canvas& c, bool on) {
    RGBA base = on ? rgb(55, 160, 70) : rgb(190, 50, 45);
    c.fillCircle(50, 52, 46, rgb(0, 0, 0, 110));
    c.fillCircle(50, 50, 45, verticalGradient(5, shade(base, 1.3f), 95, shade(base, 0.6f)));
    c.ring(50, 50, 44, 4, shade(base, 0.4f));
    RGBA w = rgb(255, 255, 255);
    c.fillRect(22, 40, 13, 20, w);
    c.fillPolygon({{34, 40}, {52, 25}, {52, 75}, {34, 60}}, w);
    if (on) {
        // Two arcs round one centre, each from -45 to 45 degrees, so the waves open to the right,
        // away from the cone.
        arc(c, 54, 50, 12, 5, -kPi / 4, kPi / 4, w);
        arc(c, 54, 50, 24, 5, -kPi / 4, kPi / 4, w);
    } else {
        c.line(60, 38, 80, 62, 7, w);
        c.line(80, 38, 60, 62, 7, w);
    }
}

// The letter is built from a dot and a bar rather than text, so this painter needs no pixel size.
void info(Canvas& c) {
    c.fillCircle(50, 50, 45, verticalGradient(5, rgb(90, 150, 240), 95, rgb(30, 70, 160)));
    c.ring(50, 50, 43, 5, rgb(255, 255, 255));
    c.fillCircle(50, 28, 7, rgb(255, 255, 255));
    c.fillRoundRect(43, 40, 14, 38, 4, rgb(255, 255, 255));
}

// The bars span 33 to 45 and 55 to 67, mirrored about x = 50.
void pauseIcon(Canvas& c) {
    c.fillCircle(50, 52, 46, rgb(0, 0, 0, 110));
    c.fillCircle(50, 50, 45, verticalGradient(5, rgb(110, 130, 150), 95, rgb(40, 50, 65)));
    c.ring(50, 50, 43, 5, rgb(230, 235, 240));
    c.fillRoundRect(33, 28, 12, 44, 3, rgb(255, 255, 255));
    c.fillRoundRect(55, 28, 12, 44, 3, rgb(255, 255, 255));
}

// The blocks are listed left to right, so second place comes first. They end at y = 92 and y0 is
// the top edge, so a smaller y0 means a higher step: 37, 52 and 27 units tall.
void podium(Canvas& c, int size) {
    float s = size / 100.0f;
    struct Block {
        float x0, y0, x1;
        RGBA col;
        const char* n;
    } blocks[] = {{8, 55, 36, rgb(190, 195, 205), "2"},
                  {36, 40, 64, rgb(240, 190, 40), "1"},
                  {64, 65, 92, rgb(200, 120, 60), "3"}};
    for (auto& b : blocks) {
        c.fillRect(b.x0, b.y0, b.x1 - b.x0, 92 - b.y0, verticalGradient(b.y0, shade(b.col, 1.2f), 92, shade(b.col, 0.7f)));
        c.strokeRoundRect(b.x0, b.y0, b.x1 - b.x0, 92 - b.y0, 1, 2, shade(b.col, 0.4f));
        // Text again needs pixels. At size 200 the middle block's number has size 36 and a box at
        // (72, 84) measuring 56 by 44.
        TextStyle st = labelStyle(static_cast<int>(18 * s), rgb(255, 255, 255), rgb(40, 30, 10), 3);
        drawTextInBox(c, b.n, st, b.x0 * s, (b.y0 + 2) * s, (b.x1 - b.x0) * s, 22 * s);
    }
    // Cup on the top step.
    RGBA gold = rgb(255, 210, 50);
    // The cup's foot ends at y = 38, just above the middle step's top at 40; raising that step
    // means moving the cup too.
    c.fillPolygon({{38, 10}, {62, 10}, {58, 26}, {42, 26}}, verticalGradient(10, shade(gold, 1.3f), 26, shade(gold, 0.7f)));
    // The left handle sweeps 90 to 270 degrees and the right one -90 to 90, so both bulge
    // outwards.
    arc(c, 38, 16, 6, 3, kPi / 2, 3 * kPi / 2, gold);
    arc(c, 62, 16, 6, 3, -kPi / 2, kPi / 2, gold);
    c.fillRect(47, 26, 6, 7, gold);
    c.fillRect(41, 33, 18, 5, shade(gold, 0.7f));
}

// Works in the frame's own pixels, because paintIcon calls it before setting up the square grid.
// Positions are fractions of w and h, but fuse width and spark radii are fixed pixel sizes.
void dynamite(Canvas& c, int w, int h) {
    // Three sticks bundled on their side, a black band with the letters, a lit fuse.
    float sx = w * 0.12f, sw = w * 0.76f, sh = h * 0.2f;
    for (int i = 0; i < 3; ++i) {
        // The factor 1.02 leaves a thin gap between sticks. With h = 100 they start at 28, 48.4
        // and 68.8 and the last ends at 88.8, inside the band's 24 to 94.
        float y = h * 0.28f + i * sh * 1.02f;
        c.fillRoundRect(sx, y, sw, sh, sh / 2, verticalGradient(y, rgb(235, 70, 55), y + sh, rgb(130, 20, 15)));
        c.fillEllipse(sx + sw - sh * 0.3f, y + sh / 2, sh * 0.22f, sh * 0.42f, rgb(230, 200, 150));
    }
    float bx = w * 0.38f, bw = w * 0.24f;
    c.fillRect(bx, h * 0.24f, bw, h * 0.7f, rgb(25, 25, 25));
    TextStyle st = labelStyle(static_cast<int>(h * 0.2f), rgb(255, 220, 60), rgb(0, 0, 0), 2);
    drawTextInBox(c, "TNT", st, bx, h * 0.4f, bw, h * 0.3f);
    c.polyline({{sx + sw - 4, h * 0.3f}, {w * 0.9f, h * 0.16f}, {w * 0.94f, h * 0.08f}}, 4, rgb(120, 90, 50));
    c.fillCircle(w * 0.94f, h * 0.08f, 9, rgb(255, 170, 30, 130));
    c.fillStar(w * 0.94f, h * 0.08f, 10, 4, 8, rgb(255, 235, 100));
}

// Rank badge: a shield in the rank's colour and its emblem (the number is added after).
void rankIcon(Canvas& c, const Asset& a) {
    // The listed colour tints just the shield; the emblem's gold or silver is chosen by the rank
    // number below.
    RGBA base = toRGBA(a.colour);
    std::vector<P> badge = {{50, 5}, {90, 19}, {87, 60}, {50, 94}, {13, 60}, {10, 19}};
    c.fillPolygon(badge, verticalGradient(5, shade(base, 1.4f), 94, shade(base, 0.55f)));
    closedOutline(c, badge, 5, verticalGradient(5, rgb(255, 230, 120), 94, rgb(170, 120, 20)));
    RGBA gold = rgb(245, 200, 60), silver = rgb(220, 225, 235);
    // Centres a 16 by 34 bar on the given point, so one and two bar ranks can share it.
    auto barAt = [&](float cx, float cy, RGBA col) {
        c.fillRoundRect(cx - 8, cy - 17, 16, 34, 3, verticalGradient(cy - 17, shade(col, 1.2f), cy + 17, shade(col, 0.7f)));
        c.strokeRoundRect(cx - 8, cy - 17, 16, 34, 3, 1.5f, shade(col, 0.4f));
    };
    // Moves the origin to the leaf's centre and turns it, so the veins can be written as if the
    // leaf lay flat.
    auto leaf = [&](RGBA col) {
        c.save();
        c.translate(50, 40);
        c.rotate(-0.5f);
        c.fillEllipse(0, 0, 24, 14, col);
        c.line(-22, 0, 22, 0, 2, shade(col, 0.5f));
        for (float x : {-12.0f, 0.0f, 12.0f}) {
            c.line(x, 0, x + 6, -9, 1.5f, shade(col, 0.5f));
            c.line(x, 0, x + 6, 9, 1.5f, shade(col, 0.5f));
        }
        c.restore();
    };
    // The two wings mirror each other about x = 50 (18 and 82, 24 and 76, 16 and 84), so edit them
    // in pairs.
    auto eagle = [&]() {
        RGBA col = silver;
        c.fillPolygon({{50, 30}, {18, 22}, {24, 34}, {16, 38}, {30, 46}, {50, 50}}, col);
        c.fillPolygon({{50, 30}, {82, 22}, {76, 34}, {84, 38}, {70, 46}, {50, 50}}, col);
        c.fillEllipse(50, 42, 7, 14, shade(col, 0.85f));
        c.fillCircle(50, 26, 6, col);
        c.fillPolygon({{44, 54}, {56, 54}, {50, 64}}, col);
    };
    // Each count from 1 to 5 has its own layout, with radii falling from 17 to 8 so that the stars
    // fit the shield. Another count would draw nothing.
    auto stars = [&](int n, RGBA col) {
        if (n == 1) drawStar(c, 50, 40, 17, col, shade(col, 0.5f));
        if (n == 2)
            for (float x : {34.0f, 66.0f}) drawStar(c, x, 40, 14, col, shade(col, 0.5f));
        if (n == 3)
            for (float x : {27.0f, 50.0f, 73.0f}) drawStar(c, x, 40, 11, col, shade(col, 0.5f));
        if (n == 4)
            for (float x : {36.0f, 64.0f})
                for (float y : {28.0f, 52.0f}) drawStar(c, x, y, 11, col, shade(col, 0.5f));
        if (n == 5) {
            c.ring(50, 40, 24, 3, col);
            for (int i = 0; i < 5; ++i) {
                // Starts at the top and steps 72 degrees. For i = 1 the angle is -18 degrees,
                // which puts the star at about (65.2, 35.1).
                float ang = -kPi / 2 + i * 2 * kPi / 5;
                drawStar(c, 50 + 16 * std::cos(ang), 40 + 16 * std::sin(ang), 8, col, shade(col, 0.5f));
            }
        }
    };
    // Numbers without a case of their own, 11 among them, fall to the default and get five gold
    // stars in a ring.
    switch (a.number) {
    case 1: barAt(50, 40, gold); break;
    case 2: barAt(50, 40, silver); break;
    case 3:
        barAt(38, 40, silver);
        barAt(62, 40, silver);
        // Joins the bars from centre to centre and is drawn after them, so it shows on top.
        c.fillRect(38, 38, 24, 4, silver);
        break;
    case 4: leaf(gold); break;
    case 5: leaf(silver); break;
    case 6: eagle(); break;
    case 7: stars(1, silver); break;
    case 8: stars(2, silver); break;
    case 9: stars(3, silver); break;
    case 10: stars(4, silver); break;
    default: stars(5, gold); break;
    }
}

}  // namespace

// Builds a heart from two circles and a triangle, painted twice: a larger dark copy as the rim,
// then the coloured one. At size 90 the circles have radius 24.3, and 28.8 for the rim.
void drawHeart(Canvas& c, float cx, float cy, float size, RGBA colour) {
    auto one = [&](float grow, const Paint& p) {
        float r = size * 0.27f + grow;
        c.fillCircle(cx - size * 0.24f, cy - size * 0.12f, r, p);
        c.fillCircle(cx + size * 0.24f, cy - size * 0.12f, r, p);
        // The tip grows by 1.3 times and the corners by 0.9 times the amount added to the circles,
        // so the rim stays visible along the slanted sides and at the point.
        c.fillPolygon({{cx - size * 0.5f - grow * 0.9f, cy - size * 0.02f},
                       {cx + size * 0.5f + grow * 0.9f, cy - size * 0.02f},
                       {cx, cy + size * 0.5f + grow * 1.3f}},
                      p);
    };
    one(size * 0.05f, shade(colour, 0.35f));
    one(0, verticalGradient(cy - size * 0.4f, shade(colour, 1.35f), cy + size * 0.5f, shade(colour, 0.7f)));
    c.fillEllipse(cx - size * 0.26f, cy - size * 0.2f, size * 0.1f, size * 0.07f, rgb(255, 255, 255, 150));
}

// The rim is a slightly larger star behind the fill: for r = 44 it reaches 49.28 outside and 22
// inside, against 44 and 18.48.
void drawStar(Canvas& c, float cx, float cy, float r, RGBA fill, RGBA rim) {
    c.fillStar(cx, cy, r * 1.12f, r * 0.5f, 5, rim);
    c.fillStar(cx, cy, r, r * 0.42f, 5, verticalGradient(cy - r, shade(fill, 1.25f), cy + r, shade(fill, 0.8f)));
}

Canvas paintIcon(const Asset& a) {
    Canvas c(a.width, a.height);
    // Leaves before the square grid is set up, since this icon uses the full width and height of
    // its frame.
    if (a.art == Art::Dynamite) {
        dynamite(c, a.width, a.height);
        return c;
    }
    // The shorter side sets the scale and the rest is split evenly. A 200 by 100 frame gives size
    // 100, a shift of 50 to the right and a scale of 1.
    int size = std::min(a.width, a.height);
    c.save();
    c.translate((a.width - size) / 2.0f, (a.height - size) / 2.0f);
    c.scale(size / 100.0f);
    switch (a.art) {
    case Art::Bomb: bomb(c); break;
    case Art::Rocket: rocket(c, a.label == "blast"); break;
    case Art::Shield: shield(c); break;
    case Art::Heart:
        // With a label the heart is smaller and sits up and left, which leaves room for the badge
        // centred at (80, 80).
        if (a.label.empty()) {
            drawHeart(c, 50, 48, 90, rgb(225, 30, 45));
        } else {
            drawHeart(c, 46, 44, 80, rgb(225, 30, 45));
        }
        break;
    case Art::Hearts:
        drawHeart(c, 30, 36, 50, rgb(225, 30, 45));
        drawHeart(c, 70, 36, 50, rgb(225, 30, 45));
        drawHeart(c, 50, 58, 56, rgb(240, 45, 60));
        break;
    case Art::Coin: coin(c, size); break;
    case Art::Social: social(c, size); break;
    // The free-coins rows show these beside the social square: the same size, left in the frame.
    case Art::Bird:
        // The shift keeps the disc at mid height: its centre at 50 becomes 16 + 0.68 * 50 = 50.
        // Across, it spans 3.4 to 64.6, close to the social square's 2 to 64.
        c.translate(0, 16);
        c.scale(0.68f);
        bird(c);
        break;
    case Art::Advert:
        // At this scale the 82 unit screen is about 64 units wide and starts near x = 3.
        c.translate(0, 12);
        c.scale(0.78f);
        advert(c);
        break;
    case Art::Star: drawStar(c, 50, 54, 44, rgb(255, 205, 40), rgb(140, 90, 10)); break;
    case Art::Podium: podium(c, size); break;
    case Art::Speaker: speaker(c, true); break;
    case Art::SpeakerOff: speaker(c, false); break;
    case Art::Info: info(c); break;
    case Art::PauseIcon: pauseIcon(c); break;
    // Ranks draw nothing here; they are painted after the restore, scaled by the frame's width
    // from its top left corner instead of being centred.
    case Art::Rank: break;
    default: break;
    }
    c.restore();
    if (a.art == Art::Rank) {
        c.save();
        c.scale(a.width / 100.0f);
        rankIcon(c, a);
        c.restore();
        // The badge is drawn last, in pixels, over the emblem's shield. At width 150 its centre is
        // (75, 114) and its radius 18.
        float s = a.width / 100.0f;
        badgeText(c, std::to_string(a.number), 50 * s, 76 * s, 12 * s);
    }
    // The transform is gone by now, so the centring shift is added by hand. In a 120 by 100 frame
    // ox is 10 and the badge centre is (90, 80).
    if ((a.art == Art::Heart || a.art == Art::Hearts) && !a.label.empty()) {
        float s = size / 100.0f;
        float ox = (a.width - size) / 2.0f, oy = (a.height - size) / 2.0f;
        badgeText(c, a.label, ox + 80 * s, oy + 80 * s, 16 * s);
    }
    return c;
}

// Art kinds other than ParticleBlob get the spark version.
Canvas paintParticleTexture(const Asset& a) {
    Canvas c(a.width, a.height);
    float cx = a.width / 2.0f, cy = a.height / 2.0f, r = a.width / 2.0f;
    if (a.art == Art::ParticleBlob) {
        c.fillPixels(0, 0, a.width, a.height, [=](int x, int y) {
            // Distance from the pixel's centre to the middle, in half widths of the texture. Its
            // squared fall-off gives opacity 0.25 at half way. Without the cut at d >= 1 the
            // square would rise again towards the corners and show there.
            float d = std::sqrt((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy)) / r;
            float t = d >= 1 ? 0 : (1 - d) * (1 - d);
            return RGBA{1, 1, 1, t};
        });
    } else {
        // The same glow at half strength, so the four-pointed star laid over it stands out.
        c.fillPixels(0, 0, a.width, a.height, [=](int x, int y) {
            float d = std::sqrt((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy)) / r;
            float t = d >= 1 ? 0 : 0.5f * (1 - d) * (1 - d);
            return RGBA{1, 1, 1, t};
        });
        c.fillStar(cx, cy, r * 0.95f, r * 0.18f, 4, rgb(255, 255, 255));
    }
    return c;
}

}  // namespace assetgen
