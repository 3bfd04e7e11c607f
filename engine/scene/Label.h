#pragma once
// A text node: TrueType text (SDL2_ttf) or a bitmap font in the text ".fnt"
// format with its page images.
//
// The layout (lines, wrapping, alignment) is computed whenever the text or a
// setting changes, so the content size always comes from the font's real
// metrics, also headless. TrueType text is turned into pixels only when a
// drawing backend asks for the quads, and again only after a change.
//
// Colours: the node colour (setColor) tints the whole text, as for sprites.
// A TrueType label also has a text colour (setTextColor, white by default)
// for its fill; the stroke (enableOutline / enableStroke) keeps its own
// colour and is not tinted by the node colour, so "yellow text with a brown
// stroke" stays that way.
//
// Content size: with fixed dimensions, the dimensions (a zero height means
// "as high as the text"); else the text block: the widest line by the number
// of lines times the line height, plus the stroke on every side. The anchor
// is the centre by default.
//
// Use:
//
//   if (Label* score = Label::createWithTTF("0", "TOONISH.ttf", 40)) {
//       score->setTextColor(Color4B(255, 255, 0, 255));
//       score->setAnchorPoint(Vec2(1, 1));   // its top-right corner at the position
//       score->setPosition(1910, 1070);
//       layer->addChild(score, 2);
//       score->setString("12");              // laid out again: getContentSize() is new at once
//   }
//   Label* caption = Label::createWithBMFont("RegularFont.fnt", "LEADERBOARD");
#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"
#include "engine/scene/Node.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture2D;
namespace labelfonts {
struct BMFont;
struct TrueTypeFont;
}

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

// A TrueType font as a file and a size (in design units), with an optional stroke.
struct TTFConfig {
    std::string fontFilePath;
    float fontSize = 12;
    int outlineSize = 0;
    TTFConfig() = default;
    TTFConfig(std::string file, float size, int outline = 0)
        : fontFilePath(std::move(file)), fontSize(size), outlineSize(outline) {}
};

class Label : public Node {
public:
    enum class Type { NONE, TTF, BMFONT };

    // One textured rectangle of the text, as a drawing backend draws it.
    struct Quad {
        Texture2D* texture = nullptr;  // owned by the label or the texture cache
        Rect source;                   // pixels in the texture, top-left origin
        Rect dest;                     // node space, bottom-left origin, y up
        Color4B color;                 // multiplied into the texture's pixels
        bool tinted = true;            // also multiplied by the node's displayed colour
    };

    // An empty label without a font: draws nothing until given one.
    static Label* create();
    // TrueType text from a font file found along the search paths. Null,
    // logged, when the font cannot be opened. dimensions: zero for "as wide
    // as the text"; a width wraps lines at word boundaries.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TTFConfig& config, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, float maxLineWidth = 0);
    // Bitmap-font text. Null, logged, when the .fnt file or one of its page
    // images cannot be read. maxLineWidth 0: no limit. imageOffset shifts
    // every glyph.
    static Label* createWithBMFont(const std::string& fntFile, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, float maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    ~Label() override;

    bool init() override;
    bool initWithTTF(const TTFConfig& config, const std::string& text, TextHAlignment hAlignment,
                     float maxLineWidth);
    bool initWithBMFont(const std::string& fntFile, const std::string& text, TextHAlignment hAlignment,
                        float maxLineWidth, const Vec2& imageOffset);

    // Switch the font; false, logged and unchanged when it cannot be loaded.
    bool setTTFConfig(const TTFConfig& config);
    const TTFConfig& getTTFConfig() const { return _ttfConfig; }
    bool setBMFontFilePath(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    Type getLabelType() const { return _type; }

    // UTF-8 text; "\n" starts a new line.
    virtual void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    int getStringNumLines() const {
        settleSize();
        return static_cast<int>(_lines.size());
    }
    // Line height in design units (the font's line skip, or the .fnt lineHeight).
    float getLineHeight() const;

    void setAlignment(TextHAlignment hAlignment);
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setHorizontalAlignment(TextHAlignment hAlignment);
    void setVerticalAlignment(TextVAlignment vAlignment);
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }

    // Fixed dimensions: the width wraps, both align. Zero: none.
    void setDimensions(float width, float height);
    Size getDimensions() const { return _dimensions; }
    void setWidth(float width) { setDimensions(width, _dimensions.height); }
    void setHeight(float height) { setDimensions(_dimensions.width, height); }
    // Wrap lines at this width without fixing the label's size; 0: no limit.
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return _maxLineWidth; }

    // TrueType fill colour (the alpha scales the text's opacity).
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    // A stroke around TrueType glyphs, `size` units wide. Size 0 removes it.
    void enableOutline(const Color4B& color, int size);
    void enableStroke(const Color3B& color, float size) { enableOutline(Color4B(color, 255), static_cast<int>(size + 0.5f)); }
    void disableEffect();
    int getOutlineSize() const { return _outlineSize; }
    const Color4B& getOutlineColor() const { return _outlineColor; }

    // For drawing backends: the rectangles to draw in node space, rendering
    // TrueType text into its textures first if it changed.
    const std::vector<Quad>& getQuads();
    // True when getQuads() would render text again.
    bool needsRendering() const { return _quadsDirty; }

    // Drops the process-wide caches of opened fonts and parsed .fnt files
    // (labels alive keep what they use).
    static void purgeCachedFonts();

protected:
    Label();
    void relayout();
    // A new text or font is laid out (measured) when its size is first read
    // or drawn: labels that are never read nor drawn are never measured.
    void relayoutLater() {
        _quadsDirty = true;
        deferSize();
    }
    void computeDeferredSize() override { relayout(); }
    void rebuildQuads();

    Type _type = Type::NONE;
    std::string _text;
    TTFConfig _ttfConfig;
    std::string _bmFontPath;
    Vec2 _imageOffset;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    Size _dimensions;
    float _maxLineWidth = 0;
    Color4B _textColor{255, 255, 255, 255};
    Color4B _outlineColor{0, 0, 0, 255};
    int _outlineSize = 0;

    struct Line {
        std::string text;  // UTF-8, without the line break
        float width = 0;
    };
    // The laid-out lines, the first held inline: most labels have one line,
    // and a label made every kill then lays out without allocating.
    class Lines {
    public:
        std::size_t size() const { return _count; }
        bool empty() const { return _count == 0; }
        void clear() {
            _count = 0;
            _more.clear();
        }
        Line& emplace_back() {
            ++_count;
            if (_count == 1) {
                _first = Line();
                return _first;
            }
            return _more.emplace_back();
        }
        void push_back(Line line) { emplace_back() = std::move(line); }
        const Line& operator[](std::size_t i) const { return i == 0 ? _first : _more[i - 1]; }

    private:
        Line _first;
        std::vector<Line> _more;
        std::size_t _count = 0;
    };
    Lines _lines;
    std::vector<Quad> _quads;
    bool _quadsDirty = true;
    // The font in use (one of the two) and what the text is drawn from; held
    // in the label itself, so a label costs one allocation.
    std::shared_ptr<labelfonts::TrueTypeFont> _ttf;
    std::shared_ptr<labelfonts::BMFont> _bm;
    std::vector<RefPtr<Texture2D>> _pages;  // by page id
    RefPtr<Texture2D> _fill;                // rendered TrueType text
    RefPtr<Texture2D> _outline;             // rendered stroke
};

}  // namespace engine
