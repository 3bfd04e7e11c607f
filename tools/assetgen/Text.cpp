/*
 * Turns strings into canvases with cairo, drawing shadow, outline and fill in turn. Font files are
 * first looked up by Fonts::locate, then opened on demand and kept in a cache shared by all
 * threads under a mutex. Before a successful locate, a face may come back null; the functions here
 * then return an empty canvas, default metrics, false or an unchanged style. Measuring and drawing
 * go through the same font setup, so a size computed in advance matches the canvas later produced.
 */
#include "tools/assetgen/Text.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <vector>

namespace assetgen {

namespace {
// Follows symbolic links, so a link to a font file counts; a directory does not.
bool exists(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Order is preference: locate takes the first path that exists. The second choice for
// SansCondensed is the uncondensed bold, so its text may come out wider. Each list needs at least
// one path, since the error message quotes the first.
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

// Greyscale antialiasing with light hinting and whole-pixel metrics, the same on every machine.
void setFont(cairo_t* cr, cairo_font_face_t* face, int size) {
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, size);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
}

// A context for measuring, one per thread.
cairo_t* scratch() {
    // One pixel is enough because nothing is drawn here. The context keeps whichever font was set
    // last, so callers run setFont before each measurement.
    thread_local Canvas c(1, 1);
    return c.context();
}

struct Extents {
    double left = 0, right = 0;  // ink and advance together, relative to the pen
    int ascent = 0, height = 0;
};

Extents measure(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t te;
    cairo_font_extents_t fe;
    cairo_text_extents(cr, text.c_str(), &te);
    cairo_font_extents(cr, &fe);
    Extents e;
    // A first glyph whose ink starts 2 pixels left of the pen gives -2; one starting 3 pixels to
    // the right gives 0, which keeps the pen itself inside the extent.
    e.left = std::min(0.0, te.x_bearing);
    e.right = std::max(te.x_advance, te.x_bearing + te.width);
    e.ascent = static_cast<int>(std::lround(fe.ascent));
    // Taken from the font and not from the letters, so strings of one face and size share a height
    // and baseline.
    e.height = static_cast<int>(std::lround(fe.ascent + fe.descent));
    return e;
}

// For a null face or empty text the canvas is empty and penX is left untouched. Otherwise penX
// receives the pen's starting distance from the canvas's left edge.
Canvas render(const std::string& text, cairo_font_face_t* face, const TextStyle& st, int* penX) {
    if (!face || text.empty()) return {};
    cairo_t* m = scratch();
    setFont(m, face, st.size);
    Extents e = measure(m, text);
    // The shadow has the outline's thickness too, so it reaches outline + shadow to the right and
    // below. Padding all four sides equally keeps the text itself centred: outline 4 and shadow 4
    // add 16 to both width and height.
    const int o = st.outline, pad = st.outline + st.shadow;
    int lead = static_cast<int>(std::ceil(-e.left));
    int w = lead + static_cast<int>(std::ceil(e.right)) + 2 * pad, h = e.height + 2 * pad;
    Canvas out(w, h);
    cairo_t* cr = out.context();
    if (!cr) return {};
    setFont(cr, face, st.size);
    const double px = pad + lead, base = pad + e.ascent;
    auto layer = [&](double dx, double dy, RGBA fill, int stroke, RGBA strokeColour) {
        cairo_new_path(cr);
        cairo_move_to(cr, px + dx, base + dy);
        cairo_text_path(cr, text.c_str());
        if (stroke > 0) {
            cairo_set_source_rgba(cr, strokeColour.r, strokeColour.g, strokeColour.b, strokeColour.a);
            // A stroke straddles the path, half inside and half outside, so double width leaves
            // the wanted thickness outside the letters.
            cairo_set_line_width(cr, 2.0 * stroke);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            // Keeps the path for the fill that follows.
            cairo_stroke_preserve(cr);
        }
        cairo_set_source_rgba(cr, fill.r, fill.g, fill.b, fill.a);
        cairo_fill(cr);
    };
    // Back to front: the final fill covers the inner half of the outline's stroke.
    if (st.shadow > 0) layer(st.shadow, st.shadow, st.shadowColour, o, st.shadowColour);
    if (o > 0) layer(0, 0, st.outlineColour, o, st.outlineColour);
    layer(0, 0, st.fill, 0, st.fill);
    if (penX) *penX = static_cast<int>(px);
    return out;
}
}  // namespace

Fonts& Fonts::get() {
    static Fonts f;
    return f;
}

// Stops at the first face without a file; paths found before it stay recorded.
bool Fonts::locate(std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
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

cairo_font_face_t* Fonts::face(Face f) { return faceForFile(pathFor(f)); }

// The cache owns the faces, so callers must not destroy them. Failures are cached as null too: a
// file that appears later is not tried again until closeAll.
cairo_font_face_t* Fonts::faceForFile(const std::string& path) {
    if (path.empty()) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = faces_.find(path);
    if (it != faces_.end()) return it->second;
    cairo_font_face_t* face = nullptr;
    if (exists(path)) {
        // A pattern naming the file: cairo opens exactly that font, with no substitution.
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FILE, reinterpret_cast<const FcChar8*>(path.c_str()));
        FcPatternAddInteger(pat, FC_INDEX, 0);
        face = cairo_ft_font_face_create_for_pattern(pat);
        FcPatternDestroy(pat);
        if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(face);
            face = nullptr;
        }
    }
    faces_[path] = face;
    return face;
}

// Pointers handed out earlier lose the cache's reference here. The located paths remain, so a
// later request opens the font again.
void Fonts::closeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [k, f] : faces_)
        if (f) cairo_font_face_destroy(f);
    faces_.clear();
}

FontMetrics fontMetrics(Face f, int size) {
    FontMetrics m;
    cairo_font_face_t* face = Fonts::get().face(f);
    if (!face) return m;
    cairo_t* cr = scratch();
    setFont(cr, face, size);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    m.ok = true;
    m.ascent = static_cast<int>(std::lround(fe.ascent));
    // The font's own line distance, which may exceed ascent plus descent.
    m.lineSkip = static_cast<int>(std::lround(fe.height));
    return m;
}

// Writes advance only on success, which takes exactly one glyph that the font really has.
bool glyphAdvance(Face f, int size, uint32_t codepoint, int& advance) {
    cairo_font_face_t* face = Fonts::get().face(f);
    if (!face) return false;
    cairo_t* cr = scratch();
    setFont(cr, face, size);
    std::string s;
    // Encodes the code point as UTF-8: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
    if (codepoint < 0x80) {
        s += static_cast<char>(codepoint);
    } else if (codepoint < 0x800) {
        s += static_cast<char>(0xC0 | (codepoint >> 6));
        s += static_cast<char>(0x80 | (codepoint & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (codepoint >> 12));
        s += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (codepoint & 0x3F));
    }
    cairo_scaled_font_t* sf = cairo_get_scaled_font(cr);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(sf, 0, 0, s.c_str(), static_cast<int>(s.size()), &glyphs, &count, nullptr,
                                         nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        return false;
    // Glyph 0 is the font's "missing" box.
    bool ok = count == 1 && glyphs[0].index != 0;
    if (ok) {
        cairo_text_extents_t te;
        cairo_scaled_font_glyph_extents(sf, glyphs, 1, &te);
        advance = static_cast<int>(std::lround(te.x_advance));
    }
    cairo_glyph_free(glyphs);
    return ok;
}

Canvas renderText(const std::string& text, const TextStyle& st, int* penX) {
    return render(text, Fonts::get().face(st.face), st, penX);
}

// Works without locate, since the path is given directly and the style's face is not consulted.
Canvas renderTextInFile(const std::string& text, const std::string& fontFile, int size, RGBA colour) {
    TextStyle st;
    st.size = size;
    st.fill = colour;
    return render(text, Fonts::get().faceForFile(fontFile), st, nullptr);
}

// Only ever shrinks, one size at a time, and stops at 8 even if the text is still too large.
TextStyle fitText(const std::string& text, TextStyle st, int maxW, int maxH) {
    cairo_font_face_t* face = Fonts::get().face(st.face);
    if (!face) return st;
    cairo_t* cr = scratch();
    while (st.size > 8) {
        setFont(cr, face, st.size);
        Extents e = measure(cr, text);
        // Same sum as in render, so the test is against the real canvas size.
        double w = std::ceil(-e.left) + std::ceil(e.right);
        int pad = 2 * (st.outline + st.shadow);
        if (w + pad <= maxW && e.height + pad <= maxH) break;
        st.size -= 1;
        // Thins the outline along with small letters: an outline of 4 becomes 3 at size 23, 2 at
        // 22 and 1 from 21 down. Zero stays zero.
        if (st.outline > 1 && st.size < 24) st.outline = std::max(1, st.outline - 1);
    }
    return st;
}

// Centres the whole canvas, so vertically it is the font's height that is centred, not the ink.
void drawTextCentred(Canvas& c, const std::string& text, const TextStyle& st, float cx, float cy) {
    Canvas t = renderText(text, st);
    if (t.empty()) return;
    c.blit(t, cx - t.width() / 2.0f, cy - t.height() / 2.0f);
}

// The box is cut to whole pixels for fitting. Text that does not fit at the smallest size is still
// drawn, centred and overhanging the box.
void drawTextInBox(Canvas& c, const std::string& text, TextStyle st, float x, float y, float w, float h) {
    st = fitText(text, st, static_cast<int>(w), static_cast<int>(h));
    drawTextCentred(c, text, st, x + w / 2, y + h / 2);
}

}  // namespace assetgen
