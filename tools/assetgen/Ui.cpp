// Buttons, headings, panels and boxes of the menus and the heads-up display.
#include <cmath>
#include <string>

#include "tools/assetgen/Painters.h"
#include "tools/assetgen/Text.h"

namespace assetgen {

// The channels here are on the 0 to 255 scale that rgb takes, alpha included, so a translucent
// asset colour stays translucent in the painters that use it unchanged.
RGBA toRGBA(Colour c) { return rgb(c.r, c.g, c.b, c.a); }

void arc(Canvas& c, float cx, float cy, float r, float width, float a0, float a1, const Paint& p) {
    c.arc(cx, cy, r, width, a0, a1, p);
}

namespace {

// Paints back to front: a dark plate, the body, its rim, a gloss and the label. The plate ends at
// y = 5 + (h - 7) = h - 2 and the body at h - 6, so four pixels of plate show below the body as
// its shadow.
void button(Canvas& c, const Asset& a) {
    float w = a.width, h = a.height;
    RGBA base = toRGBA(a.colour);
    float r = h * 0.3f;
    c.fillRoundRect(2, 5, w - 4, h - 7, r, rgb(0, 0, 0, 110));
    // The gradient's ends match the body's top (2) and bottom (h - 6), so the full range from
    // light to dark is used; change both together.
    c.fillRoundRect(2, 2, w - 4, h - 8, r, verticalGradient(2, shade(base, 1.3f), h - 6, shade(base, 0.65f)));
    c.strokeRoundRect(2, 2, w - 4, h - 8, r, 4, shade(base, 0.45f));
    c.fillRoundRect(10, 7, w - 20, (h - 8) * 0.42f, r * 0.7f, rgb(255, 255, 255, 55));
    TextStyle st;
    st.face = Face::Sans;
    // This is an upper limit, since drawTextInBox shrinks a label too wide for w - 28. A button
    // 100 high starts from 48 pixels.
    st.size = static_cast<int>(h * 0.48f);
    st.outline = 3;
    st.outlineColour = shade(base, 0.3f);
    st.shadow = 2;
    drawTextInBox(c, a.label, st, 14, 6, w - 28, h - 16);
}

void textBanner(Canvas& c, const Asset& a) {
    TextStyle st;
    st.face = Face::Sans;
    st.size = static_cast<int>(a.height * 0.8f);
    st.fill = toRGBA(a.colour);
    // Larger lettering gets a heavier outline: height 79 gives size 63 with outline 3, height 80
    // gives size 64 with outline 5.
    st.outline = a.height >= 80 ? 5 : 3;
    st.outlineColour = rgb(45, 25, 10);
    st.shadow = 4;
    drawTextInBox(c, a.label, st, 4, 4, a.width - 8, a.height - 8);
}

// The margins are fixed pixels, not shares of the width: the label's box is w - 160 wide, so the
// asset must be wider than 160.
void ribbon(Canvas& c, const Asset& a) {
    float w = a.width, h = a.height;
    // Ribbon tails, then the band across the lower half, with the words on it.
    float top = h * 0.45f, bot = h - 6;
    RGBA red = rgb(160, 30, 25), dark = rgb(100, 15, 10);
    // The fifth point pulls the outer edge in to x = 30 at mid-height, which cuts the swallowtail
    // notch. The tail runs to x = 70 while the band starts at 50, so the band, drawn later, covers
    // the join.
    c.fillPolygon({{4, top + 14}, {70, top + 14}, {70, bot + 2}, {4, bot + 2}, {30, (top + 14 + bot) / 2}}, dark);
    c.fillPolygon({{w - 4, top + 14}, {w - 70, top + 14}, {w - 70, bot + 2}, {w - 4, bot + 2},
                   {w - 30, (top + 14 + bot) / 2}},
                  dark);
    c.fillRect(50, top, w - 100, bot - top - 10, verticalGradient(top, shade(red, 1.25f), bot, shade(red, 0.8f)));
    c.fillRect(50, top + 6, w - 100, 3, rgb(255, 210, 120, 200));
    // Mirrors the upper stripe: the band ends at bot - 10 and this stripe at bot - 16, leaving the
    // same 6 pixels that lie above the upper one.
    c.fillRect(50, bot - 19, w - 100, 3, rgb(255, 210, 120, 200));
    TextStyle st;
    st.size = static_cast<int>((bot - top) * 0.6f);
    st.fill = toRGBA(a.colour);
    st.outline = 3;
    st.outlineColour = rgb(60, 10, 5);
    // The box lies 4 pixels inside the band at top and bottom (it ends at bot - 14), so the words
    // centre on the band and not on the whole ribbon.
    drawTextInBox(c, a.label, st, 80, top + 4, w - 160, bot - top - 18);
}

void titleLogo(Canvas& c, const Asset& a) {
    std::string first = a.label, second;
    auto bar = a.label.find('|');
    // Splits at the first bar, so "A|B|C" gives "A" and "B|C". With no bar the whole label is the
    // first part and the second stays empty, though its band is still painted.
    if (bar != std::string::npos) {
        first = a.label.substr(0, bar);
        second = a.label.substr(bar + 1);
    }
    float w = a.width, h = a.height;
    // Crosshair behind the words.
    RGBA red = rgb(200, 30, 20, 230);
    // The ring and the side ticks share the centre line at 0.42 h and scale with the height alone.
    // For h = 200 the ring's radius is 72 and the side ticks run from 92 to 124 pixels off centre,
    // clear of it, while the top tick crosses the ring.
    c.ring(w * 0.5f, h * 0.42f, h * 0.36f, 6, red);
    c.line(w * 0.5f, 6, w * 0.5f, h * 0.2f, 5, red);
    c.line(w * 0.5f - h * 0.62f, h * 0.42f, w * 0.5f - h * 0.46f, h * 0.42f, 5, red);
    c.line(w * 0.5f + h * 0.46f, h * 0.42f, w * 0.5f + h * 0.62f, h * 0.42f, 5, red);
    TextStyle big;
    big.face = Face::Cartoon;
    big.size = static_cast<int>(h * 0.6f);
    big.fill = toRGBA(a.colour);
    big.outline = 6;
    big.outlineColour = rgb(90, 20, 10);
    big.shadow = 5;
    // The first word is drawn over the crosshair but before the band, so where its box runs 2
    // pixels into the band, the band wins.
    drawTextInBox(c, first, big, 6, 2, w - 12, h * 0.66f);
    // Second word on a stencil band.
    float by = h * 0.66f, bh = h * 0.3f;
    c.fillRoundRect(w * 0.22f, by, w * 0.56f, bh, 6, verticalGradient(by, rgb(60, 70, 40), by + bh, rgb(35, 40, 22)));
    c.strokeRoundRect(w * 0.22f, by, w * 0.56f, bh, 6, 3, rgb(230, 200, 90));
    TextStyle small;
    small.face = Face::Sans;
    small.size = static_cast<int>(bh * 0.75f);
    small.fill = rgb(255, 255, 255);
    small.outline = 2;
    small.outlineColour = rgb(20, 20, 10);
    drawTextInBox(c, second, small, w * 0.24f, by + 2, w * 0.52f, bh - 4);
}

// Shared by two kinds of art that differ in fill, rim and radius. The inner line takes half the
// rim's alpha and 0.6 of its radius, so a radius of 30 gives 18 inside.
void panel(Canvas& c, const Asset& a, RGBA fill, RGBA rim, float radius) {
    float w = a.width, h = a.height;
    c.fillRoundRect(0, 0, w, h, radius, fill);
    c.strokeRoundRect(1, 1, w - 2, h - 2, radius, 5, rim);
    c.strokeRoundRect(10, 10, w - 20, h - 20, radius * 0.6f, 2, withAlpha(rim, rim.a * 0.5f));
}

void bar(Canvas& c, const Asset& a) {
    float w = a.width, h = a.height;
    c.fillRoundRect(0, 0, w, h, 26, verticalGradient(0, rgb(40, 55, 35, 215), h, rgb(15, 20, 12, 215)));
    c.strokeRoundRect(1, 1, w - 2, h - 2, 26, 5, rgb(230, 190, 70, 240));
    c.fillRoundRect(12, 8, w - 24, h * 0.35f, 18, rgb(255, 255, 255, 30));
}

void rivets(Canvas& c, float w, float h, float inset) {
    for (float x : {inset, w - inset})
        for (float y : {inset, h - inset}) {
            // The highlight sits 2 pixels up and left of the rivet's centre, which makes it look
            // lit from that side.
            c.fillCircle(x, y, 8, radialGradient(x - 2, y - 2, 9, rgb(220, 220, 210), rgb(90, 90, 80)));
        }
}

// Slanted dark bars on yellow, each h wide and 2h apart, so both colours get equal widths. h must
// be above zero because it is the loop's step.
void hazardStripe(Canvas& c, float x, float y, float w, float h) {
    c.fillRect(x, y, w, h, rgb(230, 190, 30));
    for (float sx = x - h; sx < x + w; sx += 2 * h) {
        float x0 = std::max(sx, x), x1 = std::min(sx + h, x + w);
        // Drops a bar whose foot has no width inside the strip. With x = 30 and h = 26 the first
        // sx is 4 and its foot ends at 30, so it is skipped; drawing starts at 56 and goes on in
        // steps of 52.
        if (x1 <= x0) continue;
        c.fillPolygon({{sx, y + h}, {sx + h, y}, {sx + 2 * h, y}, {sx + h, y + h}}, rgb(30, 30, 30));
    }
}

// The stripes go on before the rims and rivets, which must lie on top. Both stripes keep 22 pixels
// from their edge (h - 48 + 26 = h - 22), and the rivets' inset of 34 puts them close to the
// stripes' middle lines.
void pausePanel(Canvas& c, const Asset& a) {
    float w = a.width, h = a.height;
    c.fillRoundRect(0, 0, w, h, 30, verticalGradient(0, rgb(80, 90, 60, 235), h, rgb(40, 45, 30, 235)));
    c.save();
    hazardStripe(c, 30, 22, w - 60, 26);
    hazardStripe(c, 30, h - 48, w - 60, 26);
    c.restore();
    c.strokeRoundRect(2, 2, w - 4, h - 4, 30, 7, rgb(30, 35, 20));
    c.strokeRoundRect(12, 12, w - 24, h - 24, 24, 2, rgb(200, 200, 160, 150));
    rivets(c, w, h, 34);
}

void storeBox(Canvas& c, const Asset& a) {
    float w = a.width, h = a.height;
    c.fillRoundRect(0, 0, w, h, 22, verticalGradient(0, rgb(95, 105, 65), h, rgb(55, 62, 35)));
    c.strokeRoundRect(1, 1, w - 2, h - 2, 22, 6, rgb(35, 40, 20));
    c.fillRoundRect(16, 16, w - 32, h - 32, 14, rgb(0, 0, 0, 60));
    c.strokeRoundRect(16, 16, w - 32, h - 32, 14, 2, rgb(210, 200, 140, 160));
    // Stencilled corner marks of an ammunition box.
    for (float x : {28.0f, w - 28.0f})
        for (float y : {28.0f, h - 28.0f}) c.fillCircle(x, y, 5, rgb(210, 200, 140, 200));
}

void iconBox(Canvas& c, const Asset& a) {
    float w = a.width, h = a.height;
    // The gradient is centred on the box and reaches 0.6 of the width, so the lighter middle lies
    // behind the icon's place and the corners go dark.
    c.fillRoundRect(6, 6, w - 12, h - 12, 24, radialGradient(w / 2, h / 2, w * 0.6f, rgb(60, 60, 70, 230), rgb(15, 15, 20, 230)));
    c.strokeRoundRect(6, 6, w - 12, h - 12, 24, 8, verticalGradient(0, rgb(255, 225, 110), h, rgb(170, 120, 20)));
    for (float x : {30.0f, w - 30.0f})
        for (float y : {30.0f, h - 30.0f}) c.fillStar(x, y, 14, 6, 5, rgb(255, 220, 90));
}

// The score board hangs in the window's top-right corner: its top and right
// edges run on past the window (no rim there), so the right-aligned score lines
// never meet a rim; the rim runs along the left and bottom, round the corner
// between them, and the bolts sit in the left margin, clear of the lines.
void board(Canvas& c, const Asset& a) {
    float w = a.width, h = a.height;
    const float r = 34, rim = 5, over = 40;  // over: how far the plate runs past the edges
    // Starting at -over with height h + over, the plate ends exactly at h. As over exceeds r,
    // three of the rounded corners fall outside the canvas and the lower left one remains.
    c.fillRoundRect(0, -over, w + over, h + over, r,
                    verticalGradient(0, rgb(30, 36, 42, 215), h, rgb(14, 17, 20, 225)));
    c.strokeRoundRect(0, -over, w + over, h + over, r, rim, rgb(140, 150, 160, 235));
    // Inner line, 9 pixels in from the left and the bottom (it ends at h - 9); its other two sides
    // run off the canvas like the rim's.
    c.strokeRoundRect(9, -over, w + over, h + over - 9, r - 8, 2, rgb(200, 210, 220, 60));
    // A rule between the high-score lines and the score lines.
    c.fillRect(44, h / 2 - 2, w - 44, 3, rgb(140, 150, 160, 110));
    for (float y : {26.0f, h - 26.0f})
        c.fillCircle(24, y, 8, radialGradient(22, y - 2, 9, rgb(220, 220, 210), rgb(90, 90, 80)));
}

void dropDown(Canvas& c, const Asset& a) {
    float w = a.width, h = a.height;
    // Flat top (it hangs from above the screen), rounded bottom.
    c.fillRoundRect(0, -40, w, h + 40, 40, verticalGradient(0, rgb(70, 85, 100, 235), h, rgb(35, 45, 55, 235)));
    c.strokeRoundRect(3, -40, w - 6, h + 37, 38, 6, rgb(180, 190, 200));
    // Faint rules 120 apart that stay out of the last 60 pixels, near the rounded bottom: h = 400
    // gives 40, 160 and 280, and a height of 100 or less gives none.
    for (float y = 40; y < h - 60; y += 120) c.fillRect(20, y, w - 40, 3, rgb(180, 190, 200, 90));
}

void chevron(Canvas& c, const Asset& a) {
    float w = a.width, h = a.height;
    // Any label other than "down", an empty one included, points up. As y grows downwards, "down"
    // puts the tip at 0.72 h, below the ends at 0.3 h.
    bool down = a.label == "down";
    float ya = down ? h * 0.3f : h * 0.7f, yb = down ? h * 0.72f : h * 0.28f;
    std::vector<P> v = {{w * 0.15f, ya}, {w * 0.5f, yb}, {w * 0.85f, ya}};
    // The wide dark stroke must come first: the white one, 8 pixels narrower, then leaves a 4
    // pixel edge on either side.
    c.polyline(v, 20, rgb(20, 20, 20, 200));
    c.polyline(v, 12, rgb(255, 255, 255));
}

void colourBox(Canvas& c, const Asset& a) {
    float w = a.width, h = a.height;
    RGBA base = toRGBA(a.colour);
    c.fillRoundRect(2, 2, w - 4, h - 4, 18, verticalGradient(0, shade(base, 1.35f), h, shade(base, 0.6f)));
    c.strokeRoundRect(2, 2, w - 4, h - 4, 18, 5, shade(base, 0.35f));
    c.fillRoundRect(10, 8, w - 20, h * 0.3f, 10, rgb(255, 255, 255, 50));
}

// The shade under overlays and menus: dark enough everywhere (alpha 0.70 in the
// middle, more towards the corners) that white text over it stays readable
// even where white shows through.
void shadeImage(Canvas& c, const Asset& a) {
    float cx = a.width / 2.0f, cy = a.height / 2.0f;
    float maxd = std::sqrt(cx * cx + cy * cy);
    c.fillPixels(0, 0, a.width, a.height, [=](int x, int y) {
        // Distance from the centre as a share of the half diagonal: 0 in the middle, 1 at the
        // corner. Squaring it keeps the middle even, so alpha is 180 at d = 0, 191 at 0.5 and 225
        // at 1.
        float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) / maxd;
        return rgb(22, 24, 28, static_cast<int>(180 + 45 * d * d));
    });
}

// Same falloff as the shade but far steeper, from alpha 70 in the middle to 220 at the corner, so
// the red gathers at the edges and the centre stays easier to see through.
void flashImage(Canvas& c, const Asset& a) {
    float cx = a.width / 2.0f, cy = a.height / 2.0f;
    float maxd = std::sqrt(cx * cx + cy * cy);
    c.fillPixels(0, 0, a.width, a.height, [=](int x, int y) {
        float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) / maxd;
        return rgb(220, 10, 10, static_cast<int>(70 + 150 * d * d));
    });
}

}  // namespace

// A kind with no case here comes back as a canvas of the asset's size with nothing painted on it.
Canvas paintUi(const Asset& a) {
    Canvas c(a.width, a.height);
    switch (a.art) {
    case Art::Button: button(c, a); break;
    case Art::TextBanner: textBanner(c, a); break;
    case Art::Ribbon: ribbon(c, a); break;
    case Art::TitleLogo: titleLogo(c, a); break;
    case Art::Panel: panel(c, a, rgb(0, 0, 0, 150), rgb(255, 255, 255, 215), 30); break;
    case Art::InnerPanel: panel(c, a, rgb(255, 255, 255, 55), rgb(255, 255, 255, 170), 24); break;
    case Art::Bar: bar(c, a); break;
    case Art::PausePanel: pausePanel(c, a); break;
    case Art::StoreBox: storeBox(c, a); break;
    case Art::IconBox: iconBox(c, a); break;
    case Art::Board: board(c, a); break;
    case Art::DropDown: dropDown(c, a); break;
    case Art::Chevron: chevron(c, a); break;
    case Art::ColourBox: colourBox(c, a); break;
    case Art::Shade: shadeImage(c, a); break;
    case Art::Flash: flashImage(c, a); break;
    default: break;
    }
    return c;
}

// Picks the painter by kind. A new interface kind needs a case both here and in paintUi: left out
// here, it falls through to paintIcon; left out there, nothing is painted.
Canvas paintAsset(const Asset& a) {
    switch (a.art) {
    case Art::Button: case Art::TextBanner: case Art::Ribbon: case Art::TitleLogo: case Art::Panel:
    case Art::InnerPanel: case Art::Bar: case Art::PausePanel: case Art::StoreBox: case Art::IconBox:
    case Art::Board: case Art::DropDown: case Art::Chevron: case Art::ColourBox: case Art::Shade:
    case Art::Flash:
        return paintUi(a);
    case Art::Battlefield: case Art::Sky: case Art::FarHills: case Art::Hills: case Art::MidGround:
    case Art::ForeGround: case Art::Poster: case Art::White:
        return paintScenery(a);
    case Art::ParticleBlob: case Art::ParticleSpark:
        return paintParticleTexture(a);
    default:
        return paintIcon(a);
    }
}

// Frame n goes to the painter unchecked, so its range is the caller's concern. Kinds without
// frames give an unpainted canvas of the asset's size.
Canvas paintAnimationFrame(const Asset& a, int n) {
    switch (a.art) {
    case Art::Fighter: return paintFighter(a.width, a.height, n);
    case Art::Tank: return paintTank(a.width, a.height, n);
    case Art::StudioLogo: return paintStudioLogo(a.width, a.height, n);
    default: return Canvas(a.width, a.height);
    }
}

}  // namespace assetgen
