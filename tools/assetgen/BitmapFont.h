// Bitmap fonts in the text BMFont format (.fnt) with one page image, drawn
// from a free TrueType font.
#pragma once

#include <string>

#include "tools/assetgen/Canvas.h"
#include "tools/assetgen/Text.h"

namespace assetgen {

struct BitmapFontResult {
    std::string fnt;  // the .fnt text
    Canvas page;      // the page image
};

// faceName is the name written into the file; pageFile the page's file name.
BitmapFontResult makeBitmapFont(const std::string& faceName, const std::string& pageFile, const TextStyle& style);

}  // namespace assetgen
