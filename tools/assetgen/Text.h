// Text drawing for the placeholder art, on SDL2_ttf with the free system fonts.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "tools/assetgen/Canvas.h"

typedef struct _TTF_Font TTF_Font;

namespace assetgen {

// The typefaces the art uses; each maps to a free font file found on the system.
enum class Face { Sans, SansCondensed, Cartoon };

struct TextStyle {
    Face face = Face::Sans;
    int size = 40;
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
    TTF_Font* open(Face f, int size, int outline = 0);
    void closeAll();

private:
    std::map<Face, std::string> paths_;
    std::map<std::pair<int, int>, TTF_Font*> cache_;  // (face*10000+size, outline)
};

// Renders one line of text (UTF-8) with its outline and shadow.
Canvas renderText(const std::string& text, const TextStyle& st);
// Largest size not above st.size at which the text fits maxW by maxH.
TextStyle fitText(const std::string& text, TextStyle st, int maxW, int maxH);
// Draws the text centred on (cx, cy).
void drawTextCentred(Canvas& c, const std::string& text, const TextStyle& st, float cx, float cy);
// Fits the text into the box (shrinking it if needed) and draws it centred there.
void drawTextInBox(Canvas& c, const std::string& text, TextStyle st, float x, float y, float w, float h);

}  // namespace assetgen
