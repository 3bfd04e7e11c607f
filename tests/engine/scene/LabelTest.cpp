// Labels: layout and metrics of bitmap-font and TrueType text, headless.
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Label.h"
#include "engine/scene/LabelFonts.h"
#include "engine/scene/Texture2D.h"
#include "engine/testing/TestDriver.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace engine;

namespace {

// A folder with a tiny bitmap font: "A" 10 wide advancing 12, "B" 8 wide
// advancing 10 with a kerning of -2 after "A", space advancing 6; lines 20 high.
class FontFolder {
public:
    FontFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zk-label-XXXXXX").string();
        // mkdtemp replaces the X characters in the buffer it is given, so it needs the writable
        // string and not a constant.
        if (char* made = mkdtemp(pattern.data())) _path = std::string(made) + "/";
        // The page is 32 by 32 pixels, matching scaleW and scaleH in the font text below.
        SDL_Surface* page = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(page, nullptr, SDL_MapRGBA(page->format, 255, 255, 255, 255));
        IMG_SavePNG(page, (_path + "tiny.png").c_str());
        SDL_FreeSurface(page);
        write("tiny.fnt", fnt("tiny.png"));
    }
    ~FontFolder() {
        // The error_code form does not report a failed removal by throwing, which a destructor
        // must not let out.
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    // The page name is a parameter so that a test can make a font that is sound except for the
    // image it names. The char ids are code points: 65 is "A", 66 is "B" and 32 is the space.
    static std::string fnt(const std::string& page) {
        return "info face=\"Tiny\" size=16\n"
               "common lineHeight=20 base=16 scaleW=32 scaleH=32 pages=1 packed=0\n"
               "page id=0 file=\"" + page + "\"\n"
               "chars count=3\n"
               "char id=65 x=0 y=0 width=10 height=14 xoffset=0 yoffset=2 xadvance=12 page=0 chnl=15\n"
               "char id=66 x=10 y=0 width=8 height=14 xoffset=1 yoffset=2 xadvance=10 page=0 chnl=15\n"
               "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=6 page=0 chnl=15\n"
               "kernings count=1\n"
               "kerning first=65 second=66 amount=-2\n";
    }
    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // can be read at once.
    void write(const std::string& name, const std::string& text) const { std::ofstream(_path + name) << text; }
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

// The folder becomes a search path of the driver, so tests name their fonts without a path. Tests
// declare the folder before the driver, so that it is removed after the driver has gone.
TestDriver::Options optionsWith(const std::string& folder) {
    TestDriver::Options options;
    options.searchPaths.push_back(folder);
    return options;
}

}  // namespace

TEST(LabelBMFont, ContentSizeFollowsAdvancesKerningAndLines) {
    FontFolder folder;
    TestDriver driver(optionsWith(folder.path()));
    struct Case {
        const char* text;
        float width, height;
        int lines;
    } cases[] = {
        {"A", 12, 20, 1},       // the advance, wider than the glyph
        {"AB", 20, 20, 1},      // 12 - 2 kerning + 10
        {"BA", 22, 20, 1},      // no kerning that way round
        {"AB\nA", 20, 40, 2},   // the widest line, two line heights
        {"A\n\nA", 12, 60, 3},  // an empty line still counts
        {"", 0, 0, 0},
    };
    // Heights are the line count times the lineHeight of 20, so three lines give 60; empty text
    // has no line and no size.
    for (const Case& c : cases) {
        Label* label = Label::createWithBMFont("tiny.fnt", c.text);
        ASSERT_NE(label, nullptr);
        EXPECT_FLOAT_EQ(label->getContentSize().width, c.width) << c.text;
        EXPECT_FLOAT_EQ(label->getContentSize().height, c.height) << c.text;
        EXPECT_EQ(label->getStringNumLines(), c.lines) << c.text;
    }
}

TEST(LabelBMFont, QuadsSitOnTheirLinesAndAlign) {
    FontFolder folder;
    TestDriver driver(optionsWith(folder.path()));
    Label* label = Label::createWithBMFont("tiny.fnt", "AB\nA", TextHAlignment::CENTER);
    ASSERT_NE(label, nullptr);
    const auto& quads = label->getQuads();
    // One quad for each visible glyph: the line break yields none, so index 2 is the "A" of the
    // second line.
    ASSERT_EQ(quads.size(), 3u);
    // First line, top at y 40: "A" at x 0, y 40 - 2 - 14; "B" after the kerned advance.
    EXPECT_EQ(quads[0].dest, Rect(0, 24, 10, 14));
    EXPECT_EQ(quads[0].source, Rect(0, 0, 10, 14));
    // x is the advance 12, less 2 of kerning, plus the xoffset of 1 for "B", so 11. The y axis
    // points up: the second line's top is at 20, which puts its glyph at 20 - 2 - 14 = 4.
    EXPECT_EQ(quads[1].dest, Rect(11, 24, 8, 14));
    // Second line centred: (20 - 12) / 2 = 4.
    EXPECT_EQ(quads[2].dest, Rect(4, 4, 10, 14));
    EXPECT_TRUE(quads[0].tinted);
    EXPECT_NE(quads[0].texture, nullptr);

    label->setAlignment(TextHAlignment::RIGHT);
    // Right alignment gives the short line all the spare width on its left: 20 - 12 = 8. The quads
    // are fetched again because the alignment changed the layout.
    EXPECT_FLOAT_EQ(label->getQuads()[2].dest.origin.x, 8);
}

TEST(LabelBMFont, WrapsAtTheLineWidthAndSetStringRelayouts) {
    FontFolder folder;
    TestDriver driver(optionsWith(folder.path()));
    Label* label = Label::createWithBMFont("tiny.fnt", "AB AB AB", TextHAlignment::LEFT, 45);
    ASSERT_NE(label, nullptr);
    // "AB AB" is 20 + 6 + 20 = 46 > 45: each word goes on its own line.
    EXPECT_EQ(label->getStringNumLines(), 3);
    // The widest line is one "AB", 20 wide; the space at the break adds nothing, or this would be
    // 26.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 20);
    // A limit of 0 turns wrapping off: three words of 20 and two spaces of 6 make 72 on one line.
    label->setMaxLineWidth(0);
    EXPECT_EQ(label->getStringNumLines(), 1);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 72);
    label->setString("A");
    EXPECT_EQ(label->getString(), "A");
    EXPECT_FLOAT_EQ(label->getContentSize().width, 12);
    // A single word wider than the limit is cut between characters.
    label->setMaxLineWidth(25);
    // "AB" takes 20, and a third character would make it 12 - 2 + 10 + 12 = 32, over 25. The text
    // is therefore cut after every second character, into three lines.
    label->setString("ABABAB");
    EXPECT_EQ(label->getStringNumLines(), 3);
}

TEST(LabelBMFont, BadFontFilesAreRefusedWithAMessage) {
    FontFolder folder;
    // Each file is faulty in its own way: no page line, a page image that is absent, a page name
    // that climbs out of the folder, no line height, a coordinate that is no number, and a
    // character on page 3 of a font with one page.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"nopage.fnt", "common lineHeight=20 base=16\nchar id=65 x=0 y=0 width=1 height=1\n"},
        {"missingpage.fnt", FontFolder::fnt("absent.png")},
        {"escape.fnt", FontFolder::fnt("../tiny.png")},
        {"noheight.fnt", "common base=16\npage id=0 file=\"tiny.png\"\n"},
        {"badchar.fnt", "common lineHeight=20\npage id=0 file=\"tiny.png\"\nchar id=65 x=zz\n"},
        {"badpageref.fnt", "common lineHeight=20\npage id=0 file=\"tiny.png\"\nchar id=65 x=0 y=0 width=1 height=1 page=3\n"},
    };
    for (const Case& c : cases) folder.write(c.name, c.text);
    TestDriver driver(optionsWith(folder.path()));
    for (const Case& c : cases) {
        // The log is emptied for each font, so a message about an earlier one cannot satisfy the
        // check.
        driver.clearLog();
        EXPECT_EQ(Label::createWithBMFont(c.name, "A"), nullptr) << c.name;
        EXPECT_TRUE(driver.hasLog(c.name)) << c.name;
    }
    EXPECT_EQ(Label::createWithBMFont("nosuchfont.fnt", "A"), nullptr);
    EXPECT_TRUE(driver.hasLog("nosuchfont.fnt"));
}

TEST(LabelBMFont, GeneratedFontsLoad) {
    TestDriver driver;
    for (const char* font : {"RegularFont.fnt", "RegularFont2.fnt"}) {
        Label* label = Label::createWithBMFont(font, "New Rank Achieved");
        ASSERT_NE(label, nullptr) << font;
        // A loose lower bound: it shows that the glyphs were found and advanced without tying the
        // test to the font's exact metrics.
        EXPECT_GT(label->getContentSize().width, 100) << font;
        EXPECT_FALSE(label->getQuads().empty());
    }
}

TEST(LabelTTF, ContentSizeComesFromTheFont) {
    TestDriver driver;
    Label* shortLabel = Label::createWithTTF("Hi", "Vanilla.ttf", 40);
    Label* longLabel = Label::createWithTTF("Hi there, soldier", "Vanilla.ttf", 40);
    ASSERT_NE(shortLabel, nullptr);
    ASSERT_NE(longLabel, nullptr);
    EXPECT_GT(shortLabel->getContentSize().width, 20);
    // 17 characters against 2; the factor of 4 leaves room for narrow letters.
    EXPECT_GT(longLabel->getContentSize().width, 4 * shortLabel->getContentSize().width);
    EXPECT_FLOAT_EQ(shortLabel->getContentSize().height, shortLabel->getLineHeight());
    EXPECT_GE(shortLabel->getLineHeight(), 40);
    EXPECT_EQ(shortLabel->getAnchorPoint(), Vec2::ANCHOR_MIDDLE);

    Label* twoLines = Label::createWithTTF("Hi\nthere", "Vanilla.ttf", 40);
    EXPECT_FLOAT_EQ(twoLines->getContentSize().height, 2 * twoLines->getLineHeight());

    // The stroke widens the box by its size on every side.
    Label* stroked = Label::createWithTTF("Hi", "Vanilla.ttf", 40);
    stroked->enableStroke(Color3B(45, 199, 15), 6);
    // A stroke of 6 on both sides adds 2 * 6 = 12 to the width, and the same to the height.
    EXPECT_FLOAT_EQ(stroked->getContentSize().width, shortLabel->getContentSize().width + 12);
    EXPECT_FLOAT_EQ(stroked->getContentSize().height, shortLabel->getContentSize().height + 12);
}

TEST(LabelTTF, OneLineLabelsMatchTheWrappingLayoutAtEverySize) {
    // Labels made one after another in alternating fonts and sizes (as the HUD
    // does every kill) get the size of their own font, and a single line laid
    // out on its own matches the general layout (a line width too wide to wrap).
    TestDriver driver;
    struct Case {
        const char* font;
        float size;
        const char* text;
    };
    const Case cases[] = {{"TOONISH.ttf", 50, "ARGH!"}, {"TOONISH.ttf", 40, "ARGH!"}, {"Vanilla.ttf", 50, "ARGH!"},
                          {"TOONISH.ttf", 50, "1234"},  {"TOONISH.ttf", 40, "1234"},  {"Vanilla.ttf", 40, "ends\r"},
                          {"TOONISH.ttf", 50, "ARGH!"}};
    // The second round asks for each font and size again after the others have been used, so a
    // width remembered under the wrong font or size would show up.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            Label* single = Label::createWithTTF(c.text, c.font, c.size);
            // A line width of 100000 sends the text through the wrapping layout without ever
            // breaking it, which gives the size to compare with.
            Label* general = Label::createWithTTF(TTFConfig(c.font, c.size), c.text, TextHAlignment::LEFT, 100000);
            ASSERT_NE(single, nullptr);
            ASSERT_NE(general, nullptr);
            EXPECT_EQ(single->getContentSize(), general->getContentSize()) << c.font << " " << c.size << " " << c.text;
            EXPECT_EQ(single->getStringNumLines(), 1);
            EXPECT_FLOAT_EQ(single->getContentSize().height, single->getLineHeight());
        }
    }
    Label* big = Label::createWithTTF("ARGH!", "TOONISH.ttf", 50);
    Label* small = Label::createWithTTF("ARGH!", "TOONISH.ttf", 25);
    Label* bigAgain = Label::createWithTTF("ARGH!", "TOONISH.ttf", 50);
    // Half the size should give about half the width; 0.7 allows for rounding at small sizes.
    EXPECT_LT(small->getContentSize().width, 0.7f * big->getContentSize().width);
    EXPECT_EQ(bigAgain->getContentSize(), big->getContentSize());
}

TEST(LabelTTF, FixedDimensionsWrapAndKeepTheirSize) {
    TestDriver driver;
    std::string text = "Tap him before he shoots and then tap the next one too";
    Label* label = Label::createWithTTF(text, "Vanilla.ttf", 40, Size(300, 400), TextHAlignment::CENTER,
                                        TextVAlignment::CENTER);
    ASSERT_NE(label, nullptr);
    // With both dimensions set, the box keeps them whatever the text needs.
    EXPECT_EQ(label->getContentSize(), Size(300, 400));
    EXPECT_GT(label->getStringNumLines(), 2);
    // Width only: as high as the wrapped text.
    label->setDimensions(300, 0);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 300);
    EXPECT_FLOAT_EQ(label->getContentSize().height, label->getLineHeight() * label->getStringNumLines());
}

TEST(LabelTTF, QuadsCarryTextAndStrokeColours) {
    TestDriver driver;
    Label* label = Label::createWithTTF("TOTAL:", "Vanilla.ttf", 40);
    ASSERT_NE(label, nullptr);
    // Drawing is put off: a new label stays marked until getQuads renders it, which clears the
    // mark.
    EXPECT_TRUE(label->needsRendering());
    ASSERT_EQ(label->getQuads().size(), 1u);
    EXPECT_FALSE(label->needsRendering());
    label->setTextColor(Color4B(235, 245, 73, 255));
    EXPECT_EQ(label->getQuads()[0].color, Color4B(235, 245, 73, 255));
    EXPECT_TRUE(label->getQuads()[0].tinted);

    label->enableOutline(Color4B(163, 98, 10, 255), 4);
    // Fetched again after the outline was switched on, since the label now has two quads instead
    // of one.
    const auto& quads = label->getQuads();
    ASSERT_EQ(quads.size(), 2u);
    // The stroke is drawn first, in its own colour, not tinted by the node.
    EXPECT_FALSE(quads[0].tinted);
    EXPECT_EQ(quads[0].color, Color4B(163, 98, 10, 255));
    EXPECT_TRUE(quads[1].tinted);
    Texture2D* texture = quads[1].texture;
    ASSERT_NE(texture, nullptr);
    // The texture must hold the full text. Content sizes are floats, so the width is cut to whole
    // pixels and one pixel of slack is allowed.
    EXPECT_GE(texture->getPixelsWide(), static_cast<int>(label->getContentSize().width) - 1);

    // Rendering happens again only after a change.
    label->setString("TOTAL:");
    // Setting the text it already has is no change, so the rendered quads stay valid.
    EXPECT_FALSE(label->needsRendering());
    label->setString("TOTAL: 5");
    EXPECT_TRUE(label->needsRendering());
}

TEST(LabelTTF, MissingFontIsNullAndLogged) {
    TestDriver driver;
    EXPECT_EQ(Label::createWithTTF("x", "NoSuchFont.ttf", 40), nullptr);
    EXPECT_TRUE(driver.hasLog("NoSuchFont.ttf"));
    // A size of 0 is refused with null even though the font file exists.
    EXPECT_EQ(Label::createWithTTF("x", "Vanilla.ttf", 0), nullptr);
}

TEST(LabelFonts, Utf8DecodingNeverReadsPastTheText) {
    struct Case {
        std::string text;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {"Ab", {'A', 'b'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x82\xAC!", {0x20AC, '!'}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xC3", {0xFFFD}},              // cut short
        {"\xE2\x82", {0xFFFD, 0xFFFD}},  // cut short, then a stray continuation byte
        {"\x80x", {0xFFFD, 'x'}},
        {"\xC3x", {0xFFFD, 'x'}},
    };
    // Each undecodable byte becomes one 0xFFFD and consumes just itself. In "\xE2\x82" the lead
    // byte lacks its third byte and gives one, then 0x82 stands alone and gives another; in
    // "\xC3x" the "x" survives.
    for (const Case& c : cases) {
        std::vector<std::uint32_t> got;
        // The loop has no increment of its own: nextCodePoint moves i forward and must do so even
        // on bad bytes, or the loop would not end.
        for (std::size_t i = 0; i < c.text.size();) got.push_back(labelfonts::nextCodePoint(c.text, i));
        EXPECT_EQ(got, c.expected);
    }
}

TEST(LabelTTF, FontNameIsLookedUpAgainWhenSearchPathsChange) {
    TestDriver driver;
    FileUtils* files = FileUtils::getInstance();
    const std::string vanilla = files->fullPathForFilename("Vanilla.ttf");
    const std::string toonish = files->fullPathForFilename("TOONISH.ttf");
    ASSERT_FALSE(vanilla.empty());
    ASSERT_FALSE(toonish.empty());
    // Two folders, each with a different font under the same name.
    FontFolder first, second;
    std::filesystem::copy_file(vanilla, first.path() + "Face.ttf");
    std::filesystem::copy_file(toonish, second.path() + "Face.ttf");
    // Kept because the calls below replace the whole list, so that just one of the two Face.ttf
    // files can be found at a time.
    const std::vector<std::string> before = files->getSearchPaths();

    files->setSearchPaths({first.path()});
    Label* a = Label::createWithTTF("Hi there, soldier", "Face.ttf", 40);
    Label* again = Label::createWithTTF("Hi there, soldier", "Face.ttf", 40);
    files->setSearchPaths({second.path()});
    Label* b = Label::createWithTTF("Hi there, soldier", "Face.ttf", 40);
    // Put back before the checks, because a failed ASSERT leaves the test at once.
    files->setSearchPaths(before);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(again->getContentSize().width, a->getContentSize().width);
    // The name and size are the same but the file is another, so a font remembered by name alone
    // would wrongly repeat the first width.
    EXPECT_NE(b->getContentSize().width, a->getContentSize().width);
}

TEST(LabelTTF, WidthsAreMeasuredAgainOnceTheirFontHasClosed) {
    // Remembered widths belong to an open font: a font opened after one has
    // closed (often at the same address) is measured anew, whatever its size.
    TestDriver driver;
    const std::string full = FileUtils::getInstance()->fullPathForFilename("TOONISH.ttf");
    ASSERT_FALSE(full.empty());
    // The test opens fonts through SDL_ttf itself, so it takes its own initialisation here and
    // gives it back at the end; SDL_ttf counts these calls.
    ASSERT_EQ(TTF_Init(), 0);
    // Sizes go down, up and repeat, so a width left over from a closed font would differ from the
    // fresh measurement.
    for (int size : {50, 25, 50, 40, 25, 60}) {
        Label* label = Label::createWithTTF("ARGH!", "TOONISH.ttf", static_cast<float>(size));
        ASSERT_NE(label, nullptr);
        // A font opened by the test alone gives the reference width, independent of anything the
        // label code remembers.
        TTF_Font* own = TTF_OpenFont(full.c_str(), size);
        ASSERT_NE(own, nullptr);
        int w = 0, h = 0;
        ASSERT_EQ(TTF_SizeUTF8(own, "ARGH!", &w, &h), 0);
        TTF_CloseFont(own);
        EXPECT_FLOAT_EQ(label->getContentSize().width, static_cast<float>(w)) << size;
        // The label goes with the next frame, and with it the last hold on its font.
        Label::purgeCachedFonts();
        // One step lets the label from this round be released, so its font can close before the
        // next size is opened.
        driver.step();
    }
    TTF_Quit();
}

TEST(LabelTTF, LayoutStartsNoSdlTtfAndDrawingChangesNoWidth) {
    // Labels are measured without SDL_ttf: it starts with the first label
    // drawn. Drawing a stroke (SDL_ttf's font outlined for a moment) leaves
    // the widths as SDL_ttf measures a freshly opened font.
    TestDriver driver;
    // Fonts still held from earlier tests are let go before SDL_ttf is shut down, so the test
    // starts from a state where it is not running.
    Label::purgeCachedFonts();
    while (TTF_WasInit()) TTF_Quit();
    const std::string text = "ARGH! 1234";
    Label* label = Label::createWithTTF(text, "TOONISH.ttf", 40);
    Label* wrapped = Label::createWithTTF(TTFConfig("Vanilla.ttf", 30), "Tap him before he shoots, then the next",
                                          TextHAlignment::CENTER, 200);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_GT(wrapped->getStringNumLines(), 1);
    // Both a plain and a wrapped label have been laid out by now, and neither has started SDL_ttf.
    EXPECT_EQ(TTF_WasInit(), 0);

    ASSERT_EQ(TTF_Init(), 0);
    const std::string full = FileUtils::getInstance()->fullPathForFilename("TOONISH.ttf");
    TTF_Font* own = TTF_OpenFont(full.c_str(), 40);
    ASSERT_NE(own, nullptr);
    int w = 0, h = 0;
    ASSERT_EQ(TTF_SizeUTF8(own, text.c_str(), &w, &h), 0);
    // The height of a one-line label is the font's line skip, not the height TTF_SizeUTF8 reports.
    const Size plain(static_cast<float>(w), static_cast<float>(TTF_FontLineSkip(own)));
    TTF_CloseFont(own);
    // Matches the TTF_Init above, so that SDL_ttf is stopped again and the later check can show
    // that getQuads started it.
    TTF_Quit();
    EXPECT_EQ(label->getContentSize(), plain);

    label->enableOutline(Color4B(163, 98, 10, 255), 3);
    // The outline of 3 adds 3 on each side, so 6 to both width and height.
    EXPECT_EQ(label->getContentSize(), Size(plain.width + 6, plain.height + 6));
    EXPECT_EQ(label->getQuads().size(), 2u);
    EXPECT_NE(TTF_WasInit(), 0);
    label->disableEffect();
    EXPECT_EQ(label->getContentSize(), plain);
    EXPECT_EQ(label->getQuads().size(), 1u);
    Label* again = Label::createWithTTF(text, "TOONISH.ttf", 40);
    ASSERT_NE(again, nullptr);
    // A label made after the stroke was drawn must not pick up widths measured while the font was
    // outlined.
    EXPECT_EQ(again->getContentSize(), plain);
}

// A new text is measured when its size is first needed; every read sees the
// size an immediate layout would have given, and a size set afterwards wins.
TEST(LabelTTF, ANewTextIsMeasuredBeforeAnyReadOfItsSize) {
    TestDriver driver;
    auto fresh = [](const std::string& text) { return Label::createWithTTF(text, "Vanilla.ttf", 40); };
    Label* label = fresh("1");
    ASSERT_NE(label, nullptr);
    label->setPosition(100, 50);
    // The box of the short text at this position is the reference for every later return to "1".
    const Rect before = label->getBoundingBox();

    struct Read {
        const char* what;
        std::function<float(Label*)> read;
    };
    // Each entry reaches the size by another way and returns one float. Each must be the first
    // read after a new text, since any earlier read would already have triggered the measuring.
    const std::vector<Read> reads = {
        {"content width", [](Label* l) { return l->getContentSize().width; }},
        {"anchor in points", [](Label* l) { return l->getAnchorPointInPoints().x; }},
        {"bounding box", [](Label* l) { return l->getBoundingBox().size.width; }},
        {"transform", [](Label* l) { return l->getNodeToParentTransform().tx; }},
        {"world point", [](Label* l) { return l->convertToWorldSpace(Vec2::ZERO).x; }},
        {"lines", [](Label* l) { return static_cast<float>(l->getStringNumLines()); }},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.what);
        label->setString("12345");
        Label* eager = fresh("12345");
        // The position must match, because the bounding box, transform and world point depend on
        // it as well as on the size.
        eager->setPosition(100, 50);
        EXPECT_FLOAT_EQ(r.read(label), r.read(eager));
        EXPECT_GT(label->getBoundingBox().size.width, before.size.width);
        // Going back to the short text starts the next round from the same state and checks that a
        // size also shrinks.
        label->setString("1");
        EXPECT_EQ(label->getBoundingBox(), before);
    }

    label->setString("a longer text");
    // Set while the new text is still unmeasured: the pending measurement must not overwrite this
    // size later.
    label->setContentSize(Size(7, 9));
    EXPECT_EQ(label->getContentSize(), Size(7, 9)) << "the size set after the text is the one kept";
    label->setString("1");
    EXPECT_TRUE(label->needsRendering());
    // The explicit size lasts until the next text, which is measured as usual.
    EXPECT_EQ(label->getContentSize(), before.size);
}
