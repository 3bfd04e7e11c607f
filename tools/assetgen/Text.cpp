/*
 * Turns strings into canvases with a fill, an optional outline and an optional drop shadow. Fonts
 * holds the path found for each face and a cache of opened fonts, so locate has to run before any
 * text is drawn. Drawing into a box first shrinks the style until the text fits, then renders the
 * layers and centres them. Measuring and rendering share the cache and take the same mutex, which
 * is not recursive, so neither may call the other while holding it.
 */
#include "tools/assetgen/Text.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <cmath>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace assetgen {

namespace {
bool exists(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Paths are tried in order and the first regular file wins, so SansCondensed can end up with the
// uncondensed bold face.
const std::vector<std::pair<Face, std::vector<std::string>>>& candidates() {
    static const std::vector<std::pair<Face, std::vector<std::string>>> c = {
        {Face::Sans,
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf"}},
        {Face::SansCondensed,
         {"/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf",
          "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/usr/share/fonts/TTF/DejaVuSansCondensed-Bold.ttf"}},
        {Face::Cartoon,
         {"/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf",
          "/usr/share/fonts/truetype/comic-neue/ComicNeue-Bold.ttf", "/usr/share/fonts/OTF/ComicNeue-Bold.otf"}},
    };
    return c;
}
}  // namespace

Fonts& Fonts::get() {
    static Fonts f;
    return f;
}

bool Fonts::locate(std::string& error) {
    for (const auto& [face, list] : candidates()) {
        bool found = false;
        for (const auto& p : list)
            if (exists(p)) {
                paths_[face] = p;
                found = true;
                break;
            }
        if (!found) {
            error = "no font file found (looked for " + list.front() +
                    "); install the font packages with scripts/setup.sh";
            return false;
        }
    }
    return true;
}

std::string Fonts::pathFor(Face f) const {
    auto it = paths_.find(f);
    return it == paths_.end() ? std::string() : it->second;
}

// Takes no lock itself; the callers here hold ttfMutex. The outline is part of the key because it
// is set on the font object, so each width needs its own. Sizes must stay below 10000 or the keys
// of two faces would meet: SansCondensed at 40 gives 10040.
TTF_Font* Fonts::open(Face f, int size, int outline) {
    auto key = std::make_pair(static_cast<int>(f) * 10000 + size, outline);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(pathFor(f).c_str(), size);
    if (font) {
        TTF_SetFontOutline(font, outline);
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    }
    // A failed open is cached as null too, and is not tried again until closeAll.
    cache_[key] = font;
    return font;
}

void Fonts::closeAll() {
    for (auto& [k, f] : cache_)
        if (f) TTF_CloseFont(f);
    cache_.clear();
}

namespace {
// SDL_ttf fonts must not be used from two threads at once; the painters run in parallel.
std::mutex& ttfMutex() {
    static std::mutex m;
    return m;
}

Canvas renderPlain(const std::string& text, Face face, int size, int outline, RGBA colour) {
    SDL_Surface* s = nullptr;
    {
        std::lock_guard<std::mutex> lock(ttfMutex());
        TTF_Font* font = Fonts::get().open(face, size, outline);
        if (!font || text.empty()) return {};
        SDL_Color white{255, 255, 255, 255};
        s = TTF_RenderUTF8_Blended(font, text.c_str(), white);
    }
    if (!s) return {};
    Canvas c = Canvas::fromSurface(s);
    SDL_FreeSurface(s);
    // Tint: the rendering is white with coverage in alpha.
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            RGBA p = c.get(x, y);
            c.set(x, y, {colour.r, colour.g, colour.b, p.a * colour.a});
        }
    return c;
}
}  // namespace

Canvas renderText(const std::string& text, const TextStyle& st) {
    Canvas body = renderPlain(text, st.face, st.size, 0, st.fill);
    if (body.empty()) return body;
    int o = st.outline;
    // The outlined rendering is o pixels larger on each side than the body, hence the pad - o
    // positions. With outline 3 and shadow 2, pad is 5: body at 5, outline at 2, shadow at 4.
    int pad = o + st.shadow;
    Canvas out(body.width() + 2 * pad, body.height() + 2 * pad);
    if (st.shadow > 0) {
        Canvas sh = o > 0 ? renderPlain(text, st.face, st.size, o, st.shadowColour)
                          : renderPlain(text, st.face, st.size, 0, st.shadowColour);
        out.blit(sh, pad - o + st.shadow, pad - o + st.shadow);
    }
    if (o > 0) {
        Canvas ol = renderPlain(text, st.face, st.size, o, st.outlineColour);
        out.blit(ol, pad - o, pad - o);
    }
    out.blit(body, pad, pad);
    return out;
}

// Steps down one size at a time and stops at 8 without measuring it, so very long text can still
// be too large. A style that starts at 8 or less comes back unchanged.
TextStyle fitText(const std::string& text, TextStyle st, int maxW, int maxH) {
    std::lock_guard<std::mutex> lock(ttfMutex());
    while (st.size > 8) {
        TTF_Font* font = Fonts::get().open(st.face, st.size, 0);
        int w = 0, h = 0;
        if (font) TTF_SizeUTF8(font, text.c_str(), &w, &h);
        int pad = 2 * (st.outline + st.shadow);
        if (w + pad <= maxW && h + pad <= maxH) break;
        st.size -= 1;
        // Small text gets a thinner outline: from 3 at size 24 to 2 at 23 and 1 at 22, where it
        // stays.
        if (st.outline > 1 && st.size < 24) st.outline = std::max(1, st.outline - 1);
    }
    return st;
}

void drawTextCentred(Canvas& c, const std::string& text, const TextStyle& st, float cx, float cy) {
    Canvas t = renderText(text, st);
    if (t.empty()) return;
    c.blit(t, cx - t.width() / 2.0f, cy - t.height() / 2.0f);
}

void drawTextInBox(Canvas& c, const std::string& text, TextStyle st, float x, float y, float w, float h) {
    st = fitText(text, st, static_cast<int>(w), static_cast<int>(h));
    drawTextCentred(c, text, st, x + w / 2, y + h / 2);
}

}  // namespace assetgen
