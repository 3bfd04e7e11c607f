// Text drawing for the placeholder art: cairo with the free system fonts
// (outlines stroked round the glyphs' paths, drop shadows beneath).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "tools/assetgen/Canvas.h"

typedef struct _cairo_font_face cairo_font_face_t;

namespace assetgen {

// The typefaces the art uses; each maps to a free font file found on the system.
enum class Face { Sans, SansCondensed, Cartoon };

struct TextStyle {
    Face face = Face::Sans;
    int size = 40;  // em size in pixels
    RGBA fill = {1, 1, 1, 1};
    int outline = 0;  // outline width in pixels, 0 for none
    RGBA outlineColour = {0, 0, 0, 1};
    int shadow = 0;  // drop-shadow offset in pixels, 0 for none
    RGBA shadowColour = {0, 0, 0, 0.55f};
};

class Fonts {
public:
    static Fonts& get();
    // Finds the font files; returns false (with a message) when one is missing.
    bool locate(std::string& error);
    std::string pathFor(Face f) const;
    // The cairo face of a typeface or of a font file, made on first use and
    // shared by every thread (cairo locks the font inside); null when it cannot be read.
    cairo_font_face_t* face(Face f);
    cairo_font_face_t* faceForFile(const std::string& path);
    void closeAll();

private:
    std::mutex mutex_;
    std::map<Face, std::string> paths_;
    std::map<std::string, cairo_font_face_t*> faces_;  // by file
};

struct FontMetrics {
    bool ok = false;
    int ascent = 0;    // from the top of the line to the baseline
    int lineSkip = 0;  // from one baseline to the next
};
FontMetrics fontMetrics(Face f, int size);
// Advance of one character in whole pixels; false when the typeface has no glyph for it.
bool glyphAdvance(Face f, int size, uint32_t codepoint, int& advance);

// Renders one line of text (UTF-8) with its outline and shadow. The line's top
// (ascent) lies at y = outline + shadow; penX, when given, receives the x of the pen's start.
Canvas renderText(const std::string& text, const TextStyle& st, int* penX = nullptr);
// The same in the face of a font file (for previews of the fonts the game loads).
Canvas renderTextInFile(const std::string& text, const std::string& fontFile, int size, RGBA colour);
// Largest size not above st.size at which the text fits maxW by maxH.
TextStyle fitText(const std::string& text, TextStyle st, int maxW, int maxH);
// Draws the text centred on (cx, cy), in canvas pixels (the canvas transform does not apply).
void drawTextCentred(Canvas& c, const std::string& text, const TextStyle& st, float cx, float cy);
// Fits the text into the box (shrinking it if needed) and draws it centred there.
void drawTextInBox(Canvas& c, const std::string& text, TextStyle st, float x, float y, float w, float h);

}  // namespace assetgen
