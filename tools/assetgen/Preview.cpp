// Preview pictures of a generated asset folder, for a person to look at: every
// sprite frame rebuilt from the sheet, the fonts, and two screens mocked up at
// design size with the layout the game uses.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "tools/assetgen/AssetList.h"
#include "tools/assetgen/Generator.h"
#include "tools/assetgen/SpriteSheet.h"
#include "tools/assetgen/Text.h"

namespace assetgen {

namespace {

// Reads a generated asset folder back and draws pictures from it. writePreviews loads the sheet's
// frames into one map keyed by name, and the contact sheets, fighter strip and mock-ups read from
// that map, while the image and font sheets open their own files. Each builder returns a canvas
// that save writes as a PNG. The mock-ups place sprites through Stage, which turns y-up design
// coordinates into canvas pixels. Loading must succeed, and the frames fetched without a test must
// be confirmed, before the builders run.
std::vector<int> numbersIn(const std::string& s) {
    std::vector<int> out;
    int sign = 1, v = 0;
    bool in = false;
    for (char ch : s) {
        // The sign is kept until the number ends, so "{{2,-3},{10,4}}" gives 2, -3, 10, 4. Text
        // without digits gives an empty list, which callers notice by its size.
        if (ch == '-') {
            sign = -1;
        } else if (ch >= '0' && ch <= '9') {
            v = v * 10 + (ch - '0');
            in = true;
        } else {
            if (in) out.push_back(sign * v);
            in = false;
            v = 0;
            sign = 1;
        }
    }
    // A number that runs to the end of the text has no following character to close it, so it is
    // added here.
    if (in) out.push_back(sign * v);
    return out;
}

// The surface belongs to this function and is freed before it returns. Several callers test the
// canvas with empty() to notice an image that didn't load.
Canvas loadImage(const std::string& path) {
    SDL_Surface* s = IMG_Load(path.c_str());
    Canvas c = Canvas::fromSurface(s);
    if (s) SDL_FreeSurface(s);
    return c;
}

// Adds one canvas per frame to the map; if a name occurs twice, the later entry wins. Both
// failures are found before the first frame is added, so the map is then left as it was.
bool loadSheet(const std::string& dir, std::map<std::string, Canvas>& frames, std::string& error) {
    pugi::xml_document doc;
    if (!doc.load_file((dir + "/" + kSheetName).c_str())) {
        error = "cannot read " + dir + "/" + kSheetName;
        return false;
    }
    pugi::xml_node root = doc.child("plist").child("dict");
    pugi::xml_node framesDict, meta;
    // A property list dictionary stores a key and its value as neighbouring elements, so the value
    // is the key's next sibling. If either dictionary is missing, its node stays null and the
    // loops over it simply don't run.
    for (pugi::xml_node k = root.child("key"); k; k = k.next_sibling("key")) {
        if (std::string(k.text().get()) == "frames") framesDict = k.next_sibling();
        if (std::string(k.text().get()) == "metadata") meta = k.next_sibling();
    }
    // The listed name is a fallback, used unless the sheet's metadata names its texture.
    std::string textureName = kSheetTexture;
    for (pugi::xml_node k = meta.child("key"); k; k = k.next_sibling("key"))
        if (std::string(k.text().get()) == "textureFileName") textureName = k.next_sibling().text().get();
    Canvas texture = loadImage(dir + "/" + textureName);
    if (texture.empty()) {
        error = "cannot load " + textureName;
        return false;
    }
    for (pugi::xml_node k = framesDict.child("key"); k; k = k.next_sibling("key")) {
        pugi::xml_node d = k.next_sibling("dict");
        PackedFrame f;
        f.name = k.text().get();
        for (pugi::xml_node fk = d.child("key"); fk; fk = fk.next_sibling("key")) {
            std::string key = fk.text().get();
            pugi::xml_node v = fk.next_sibling();
            auto n = numbersIn(v.text().get());
            if (key == "frame" && n.size() == 4) f.x = n[0], f.y = n[1], f.w = n[2], f.h = n[3];
            // Booleans in a property list are elements named true or false without text, so the
            // element's name is read here.
            if (key == "rotated") f.rotated = std::string(v.name()) == "true";
            // Just the first two of the four numbers are used, the trimmed picture's offset in its
            // source; its size comes from "frame". The size tests keep a malformed value from
            // being indexed out of range.
            if (key == "sourceColorRect" && n.size() == 4) f.colourX = n[0], f.colourY = n[1];
            if (key == "sourceSize" && n.size() == 2) f.sourceW = n[0], f.sourceH = n[1];
        }
        frames[f.name] = extractFrame(texture, f);
    }
    return true;
}

// Squares of 12 pixels, so that transparent parts of a picture show. Pixel (12, 0) gives 1 + 0, an
// odd sum, and gets the darker grey; (12, 12) gives the lighter one.
void checkerboard(Canvas& c) {
    c.fillPixels(0, 0, c.width(), c.height(), [](int x, int y) {
        return ((x / 12 + y / 12) % 2) ? rgb(200, 200, 205) : rgb(235, 235, 240);
    });
}

// Sprite frames in a grid, each scaled into its cell, names underneath.
Canvas contactSheet(const std::map<std::string, Canvas>& frames, bool animations) {
    // Holds pointers into the caller's map, which stay valid because the map isn't changed while
    // the sheet is drawn.
    std::vector<std::pair<std::string, const Canvas*>> list;
    for (const auto& [name, c] : frames) {
        // Animation frames carry a slash in their name, as in "bh/0000"; names without one are
        // single sprites.
        bool anim = name.find('/') != std::string::npos;
        if (anim == animations) list.push_back({name, &c});
    }
    const int cell = 170, label = 22, cols = animations ? 14 : 10;
    // Rounds up, so a partly filled last row still gets space: 23 sprites in 10 columns give 32 /
    // 10 = 3 rows.
    int rows = static_cast<int>((list.size() + cols - 1) / cols);
    Canvas out(cols * cell, rows * (cell + label));
    checkerboard(out);
    TextStyle st;
    st.face = Face::SansCondensed;
    st.size = 14;
    st.fill = rgb(20, 20, 20);
    for (size_t i = 0; i < list.size(); ++i) {
        int cx = static_cast<int>(i % cols) * cell, cy = static_cast<int>(i / cols) * (cell + label);
        const Canvas& f = *list[i].second;
        // Shrinks to leave a 10 pixel margin but doesn't enlarge. A 340 by 170 frame is scaled by
        // 160 / 340 to 160 by 80.
        float s = std::min(1.0f, std::min((cell - 10.0f) / f.width(), (cell - 10.0f) / f.height()));
        float w = f.width() * s, h = f.height() * s;
        out.strokeRoundRect(cx + 2.0f, cy + 2.0f, cell - 4.0f, cell + label - 4.0f, 4, 1, rgb(120, 120, 130));
        out.blitScaled(f, cx + (cell - w) / 2, cy + (cell - h) / 2, w, h);
        drawTextInBox(out, list[i].first, st, cx + 4.0f, cy + cell - 2.0f, cell - 8.0f, label);
    }
    return out;
}

// One font as read from its description file: glyph boxes keyed by character code, with the offset
// and pen advance of each, and the picture they are cut from. It holds a single page, so a later
// page line would replace the earlier one.
struct BitmapFont {
    struct Char {
        int x, y, w, h, xo, yo, adv;
    };
    std::map<int, Char> chars;
    int lineHeight = 0;
    Canvas page;
};

// Parses the text form of the font description line by line. Returns false when the file can't be
// read or no page image was loaded; fontSheet then skips the font.
bool loadBitmapFont(const std::string& dir, const std::string& name, BitmapFont& f) {
    std::string text;
    if (!readFile(dir + "/" + name, text)) return false;
    std::istringstream in(text);
    std::string line;
    auto field = [](const std::string& l, const std::string& key) {
        // The leading space keeps a short key from matching the tail of a longer word. A missing
        // key gives an empty string, which atoi turns into 0.
        auto p = l.find(" " + key + "=");
        if (p == std::string::npos) return std::string();
        p += key.size() + 2;
        // A quoted value runs to its closing quote and may hold spaces. An unquoted one ends at
        // the next space, or at the end of the line, where substr cuts the oversized count.
        if (l[p] == '"') return l.substr(p + 1, l.find('"', p + 1) - p - 1);
        return l.substr(p, l.find(' ', p) - p);
    };
    while (std::getline(in, line)) {
        if (line.rfind("common ", 0) == 0) f.lineHeight = std::atoi(field(line, "lineHeight").c_str());
        if (line.rfind("page ", 0) == 0) f.page = loadImage(dir + "/" + field(line, "file"));
        // The space after "char" matters: without it a line starting with "chars" would be taken
        // for a glyph.
        if (line.rfind("char ", 0) == 0) {
            BitmapFont::Char c{};
            c.x = std::atoi(field(line, "x").c_str());
            c.y = std::atoi(field(line, "y").c_str());
            c.w = std::atoi(field(line, "width").c_str());
            c.h = std::atoi(field(line, "height").c_str());
            c.xo = std::atoi(field(line, "xoffset").c_str());
            c.yo = std::atoi(field(line, "yoffset").c_str());
            c.adv = std::atoi(field(line, "xadvance").c_str());
            f.chars[std::atoi(field(line, "id").c_str())] = c;
        }
    }
    return !f.page.empty();
}

// Draws text with a bitmap font, multiplying its colours by tint, scaled.
void drawBitmapText(Canvas& out, const BitmapFont& f, const std::string& text, float x, float y, float scale,
                    RGBA tint) {
    float pen = x;
    // Goes byte by byte, and unsigned so that codes above 127 don't turn negative as map keys. A
    // code the font lacks is skipped without moving the pen.
    for (unsigned char ch : text) {
        auto it = f.chars.find(ch);
        if (it == f.chars.end()) continue;
        const auto& c = it->second;
        // A glyph without width, such as a space may be, draws nothing but still moves the pen by
        // its advance.
        if (c.w > 0) {
            Canvas g = f.page.crop(c.x, c.y, c.w, c.h);
            for (int yy = 0; yy < g.height(); ++yy)
                for (int xx = 0; xx < g.width(); ++xx) {
                    RGBA p = g.get(xx, yy);
                    // Multiplying keeps the glyph's shading, and alpha is left alone so soft edges
                    // stay soft. A yellow tint of (255, 255, 0) keeps red and green and removes
                    // blue.
                    g.set(xx, yy, {p.r * tint.r, p.g * tint.g, p.b * tint.b, p.a});
                }
            out.blitScaled(g, pen + c.xo * scale, y + c.yo * scale, c.w * scale, c.h * scale);
        }
        pen += c.adv * scale;
    }
}

// Uses a fixed page and a running y. A font that fails to load is left out without an error and
// takes no space, so a missing block of lines is the sign to look for.
Canvas fontSheet(const std::string& dir) {
    Canvas out(1600, 760);
    out.clear(rgb(60, 70, 60));
    float y = 20;
    for (const char* name : {"RegularFont.fnt", "RegularFont2.fnt"}) {
        BitmapFont f;
        if (!loadBitmapFont(dir, name, f)) continue;
        drawBitmapText(out, f, std::string(name) + ": Tap him before he shoots", 20, y, 1.0f, rgb(255, 255, 255));
        y += f.lineHeight + 10;
        drawBitmapText(out, f, "EXTRA LIVES 2000 Coins  gjpqy!?", 20, y, 1.5f, rgb(255, 255, 0));
        // Follows the 1.5 scale of the line just drawn. With a line height of 40 the three steps
        // are 50, 70 and 90, or 210 pixels per font.
        y += f.lineHeight * 1.5f + 10;
        drawBitmapText(out, f, "You are the SUPREME COMMANDER", 20, y, 1.5f, rgb(0, 255, 255));
        y += f.lineHeight * 1.5f + 30;
    }
    for (const char* name : {"Vanilla.ttf", "TOONISH.ttf"}) {
        // Renders from the font file in the generated folder, so the picture shows the file that
        // was written there.
        Canvas line = renderTextInFile(std::string(name) + ": HIGHSCORE 1234  GET READY", dir + "/" + name, 40,
                                       rgb(255, 255, 0));
        if (line.empty()) continue;
        out.blit(line, 20, y);
        y += 60;
    }
    return out;
}

// Places a frame like a sprite: design coordinates with y up, anchor, scale.
struct Stage {
    Canvas c;
    // A reference to the caller's map, which must outlive the stage.
    const std::map<std::string, Canvas>& frames;
    void put(const Canvas& img, float x, float y, float ax = 0.5f, float ay = 0.5f, float sx = 1, float sy = 1) {
        float w = img.width() * sx, h = img.height() * sy;
        // Flips y and applies the anchor. On a 1080 high canvas, a 100 high image at y = 10 with
        // ay = 0 gets top 1080 - 10 - 100 = 970, so its lower edge is 10 above the bottom.
        float left = x - ax * w, top = (c.height() - y) - (1 - ay) * h;
        c.blitScaled(img, left, top, w, h);
    }
    // A name missing from the sheet is passed over, so the mock-up just lacks that sprite.
    void frame(const std::string& name, float x, float y, float ax = 0.5f, float ay = 0.5f, float s = 1) {
        auto it = frames.find(name);
        if (it != frames.end()) put(it->second, x, y, ax, ay, s, s);
    }
};

Canvas battleMock(const std::string& dir, const std::map<std::string, Canvas>& frames) {
    const float W = 1920, H = 1080;
    Stage st{Canvas(1920, 1080), frames};
    st.put(loadImage(dir + "/BG.jpg"), W / 2, H / 2);
    // at() throws for a missing name, which is why writePreviews checks for this frame before it
    // calls here.
    const auto& bh = frames.at("bh/0000");
    float w = bh.width(), h = bh.height();
    // Columns count 1 to 6 and rows 1 to 3, so their middles, 3.5 and 2, land on the centre of the
    // screen.
    float x0 = W / 2 - 3.5f * w, y0 = H / 2 - 2 * h;
    // One animation frame number per cell, 3 rows of 6, read from the lowest row upwards because y
    // points up. The count must match the loops below.
    const int shown[18] = {0, 5, 35, 0, 45, 10, 20, 0, 0, 30, 48, 3, 0, 38, 0, 15, 42, 0};
    int i = 0;
    for (int r = 1; r <= 3; ++r)
        for (int col = 1; col <= 6; ++col) {
            char name[16];
            std::snprintf(name, sizeof name, "bh/%04d", shown[i++]);
            st.frame(name, x0 + col * w, y0 + r * h);
        }
    // Heads-up display along the top edge.
    float bw = frames.at("redbox_powerup.png").width();
    // Half the box's width also serves as half its height, which puts the top edge of a square box
    // 10 below the screen's edge.
    float by = (H - 10) - bw / 2;
    // Box centres are 1.5 box widths apart (2, 3.5 and 5), leaving half a box between them. A box
    // goes before its icon, since later sprites cover earlier ones.
    st.frame("redbox_powerup.png", 2 * bw + 10, by);
    st.frame("bazooka_powerup.png", 2 * bw + 10, by);
    st.frame("purplebox_powerup.png", 3 * bw + 10 + bw / 2, by);
    st.frame("shield_powerup.png", 3 * bw + 10 + bw / 2, by, 0.5f, 0.5f, 0.8f);
    st.frame("greenbox_powerup.png", 5 * bw + 10, by);
    st.frame("bomb_powerup.png", 5 * bw + 10, by);
    const auto& pause = frames.at("pausebtn.png");
    st.frame("pausebtn.png", pause.width() / 2.0f + 10, (H - 10) - pause.height() / 2.0f);
    st.put(loadImage(dir + "/board.png"), W, H, 1, 1);
    const auto& heart = frames.at("life_gamepage.png");
    // Hearts are anchored at their top right corner and run leftwards from x = 1430, one heart
    // width apart.
    for (int k = 0; k < 5; ++k) st.frame("life_gamepage.png", W - W / 4 - 10 - k * heart.width(), H - 10, 1, 1);
    const auto& coin = frames.at("coin.png");
    st.frame("coin.png", coin.width() / 2.0f + 10, coin.height() / 2.0f + 10);
    st.frame("secondlieutenanticon.png", W - 10, 10, 1, 0, 0.75f);
    return st.c;
}

// Layers are placed from back to front, so the order of the calls decides what covers what.
Canvas titleMock(const std::string& dir, const std::map<std::string, Canvas>& frames) {
    const float W = 1920, H = 1080;
    Stage st{Canvas(1920, 1080), frames};
    Canvas sky = loadImage(dir + "/sky.png"), bg2 = loadImage(dir + "/background2.png"),
           bg = loadImage(dir + "/background-1.png"), mid = loadImage(dir + "/mid-ground.png"),
           fore = loadImage(dir + "/fore-ground.png");
    st.put(sky, W / 2, H / 2);
    // Placing an image at half its own height rests its lower edge on the bottom of the screen.
    st.put(bg2, W / 2, bg2.height() / 2.0f);
    // The drifting layers a third of the way through their drift, to show the joins.
    float drift = W / 3;
    // Two copies stand one screen width apart, centred at x = 1600 and -320. For a 1920 wide image
    // they meet at x = 640, where a bad join would be visible.
    st.put(bg, W / 2 + drift, bg.height() / 2.0f);
    st.put(bg, -W / 2 + drift, bg.height() / 2.0f);
    st.put(mid, W / 2 + drift, H / 2);
    st.put(mid, -W / 2 + drift, mid.height() / 2.0f);
    // Shares the drift of the layers and comes before the foreground, which may cover its lower
    // part.
    st.frame("start/0009", W / 2 + drift, H / 2 + 30);
    st.put(fore, W / 2, fore.height() / 2.0f);
    st.frame("zarketatitle.png", 0.5f * W, 0.85f * H, 0.5f, 0.5f, 2);
    st.frame("Start_startpage.png", 0.5f * W, 0.4f * H);
    st.frame("soundbtn_startpage.png", 0.95f * W, 0.9f * H);
    st.frame("leaderboardicon.png", 0.95f * W, 0.5f * H, 0.5f, 0.5f, 0.4f);
    st.frame("earn.png", 0.5f * W, 0.1f * H);
    st.frame("howtoplay_startpage.png", 0.85f * W, 0.1f * H);
    Canvas drop = loadImage(dir + "/dropdownbg.png");
    float pw = drop.width(), ph = drop.height();
    // The centre sits 0.3 of the panel's height below the screen's top, so the upper fifth is cut
    // off. With ph = 500 the panel spans y = 680 to 1180, of which 100 is out of view.
    st.put(drop, pw / 2, H + 0.3f * ph - 0.6f * ph);  // shown opened
    return st.c;
}

// Every image file of the list, scaled into cells, over a checkerboard.
Canvas imageSheet(const std::string& dir) {
    std::vector<std::pair<std::string, Canvas>> list;
    // Takes the images plus those sprite frames flagged as also being written as files of their
    // own.
    for (const Asset& a : assetList())
        if (a.kind == Kind::Image || (a.kind == Kind::Frame && (a.flags & AlsoFile)))
            list.push_back({a.name, loadImage(dir + "/" + a.name)});
    const int cellW = 480, cellH = 300, label = 26, cols = 4;
    int rows = static_cast<int>((list.size() + cols - 1) / cols);
    Canvas out(cols * cellW, rows * (cellH + label));
    checkerboard(out);
    TextStyle st;
    st.face = Face::SansCondensed;
    st.size = 18;
    st.fill = rgb(20, 20, 20);
    for (size_t i = 0; i < list.size(); ++i) {
        int cx = static_cast<int>(i % cols) * cellW, cy = static_cast<int>(i / cols) * (cellH + label);
        const Canvas& img = list[i].second;
        // Skips before the division by the image's size. The index still counts, so a file that
        // didn't load shows as a blank cell without frame or name.
        if (img.empty()) continue;
        float s = std::min(1.0f, std::min((cellW - 10.0f) / img.width(), (cellH - 10.0f) / img.height()));
        float w = img.width() * s, h = img.height() * s;
        out.blitScaled(img, cx + (cellW - w) / 2, cy + (cellH - h) / 2, w, h);
        out.strokeRoundRect(cx + 2.0f, cy + 2.0f, cellW - 4.0f, cellH + label - 4.0f, 4, 1, rgb(120, 120, 130));
        drawTextInBox(out, list[i].first, st, cx + 4.0f, cy + cellH - 2.0f, cellW - 8.0f, label);
    }
    return out;
}

// Key frames of the fighter at full size: down, risen, aiming, firing, hit, fallen.
Canvas fighterStrip(const std::map<std::string, Canvas>& frames) {
    // Ten entries, matching the canvas width and the loop bound below; change the three together.
    const int keys[] = {0, 5, 10, 13, 35, 41, 42, 45, 48, 51};
    const Canvas& first = frames.at("bh/0000");
    // The first frame sets the column width for the whole strip, and the extra 30 pixels hold the
    // names underneath.
    Canvas out(first.width() * 10, first.height() + 30);
    checkerboard(out);
    TextStyle st;
    st.size = 18;
    st.fill = rgb(20, 20, 20);
    for (int i = 0; i < 10; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "bh/%04d", keys[i]);
        auto it = frames.find(name);
        // A missing frame leaves its column empty, and the others keep their places.
        if (it == frames.end()) continue;
        out.blit(it->second, static_cast<float>(i * first.width()), 0);
        drawTextCentred(out, name, st, i * first.width() + first.width() / 2.0f, first.height() + 14.0f);
    }
    return out;
}

// A canvas that yields no surface counts as a failed write through rc = -1. The surface is freed
// on both outcomes, and error is set on failure alone.
bool save(const Canvas& c, const std::string& path, std::string& error) {
    SDL_Surface* s = c.toSurface();
    int rc = s ? IMG_SavePNG(s, path.c_str()) : -1;
    if (s) SDL_FreeSurface(s);
    if (rc != 0) error = "cannot write " + path + ": " + IMG_GetError();
    return rc == 0;
}

}  // namespace

bool writePreviews(const std::string& assetDir, const std::string& previewDir, std::string& error) {
    // Returns before the image library is started, so there is nothing to shut down yet.
    if (!makeDirs(previewDir, error)) return false;
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    // The fonts must be located before the sheets are drawn, because these label their cells with
    // text.
    bool ok = Fonts::get().locate(error);
    std::map<std::string, Canvas> frames;
    if (ok) ok = loadSheet(assetDir, frames, error);
    // One animation frame and one single sprite that the builders fetch with at(). Their presence
    // also means that neither contact sheet is empty.
    if (ok && (!frames.count("bh/0000") || !frames.count("redbox_powerup.png"))) {
        error = "the sprite sheet lacks frames the previews need";
        ok = false;
    }
    // From here on a failure skips the remaining steps, so error keeps the first message. Pictures
    // saved earlier stay in the folder.
    ok = ok && save(contactSheet(frames, false), previewDir + "/frames.png", error);
    ok = ok && save(contactSheet(frames, true), previewDir + "/animations.png", error);
    ok = ok && save(fighterStrip(frames), previewDir + "/fighter.png", error);
    ok = ok && save(imageSheet(assetDir), previewDir + "/images.png", error);
    ok = ok && save(fontSheet(assetDir), previewDir + "/fonts.png", error);
    ok = ok && save(battleMock(assetDir, frames), previewDir + "/battle.png", error);
    ok = ok && save(titleMock(assetDir, frames), previewDir + "/title.png", error);
    // Reached after success and failure alike; a new step should clear ok rather than return
    // early, or this cleanup is missed.
    Fonts::get().closeAll();
    IMG_Quit();
    return ok;
}

}  // namespace assetgen
