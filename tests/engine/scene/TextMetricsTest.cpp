// The engine's text metrics against SDL_ttf itself: for every font the game
// draws with, at every size it uses (and the vertical metrics at every size
// from 1 to 160), the same box as TTF_SizeUTF8 for every text of a large
// corpus: the game's own texts, scores, random strings, player names, empty
// and malformed text.
#include "engine/platform/FileUtils.h"
#include "engine/scene/LabelFonts.h"
#include "engine/scene/TextMetrics.h"
#include "engine/testing/TestDriver.h"
#include "engine/ui/Button.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Gives two lower-case digits per byte, so that control characters and malformed bytes can be told
// apart in a report.
std::string hex(const std::string& text) {
    std::string out;
    char byte[4];
    // Reading the bytes as unsigned matters: where char is signed, 0xff would be widened to a
    // negative int and printed as ffffffff, cut to three digits by the buffer.
    for (unsigned char c : text) {
        std::snprintf(byte, sizeof byte, "%02x", c);
        out += byte;
    }
    return out;
}

// One font at one size, opened by both: compares every text it is given and
// keeps the first differences for the report.
class Comparison {
public:
    // SDL_ttf opens the file by its path, while the engine's metrics get the bytes of the same
    // file read into memory. A constructor cannot use the ASSERT macros, which return from the
    // function, so a failed opening is only recorded here and the caller must check ok() before
    // comparing.
    Comparison(const std::string& path, int size) : _size(size) {
        _ttf = TTF_OpenFont(path.c_str(), size);
        std::ifstream in(path, std::ios::binary);
        auto bytes = std::make_shared<const std::vector<unsigned char>>(std::istreambuf_iterator<char>(in),
                                                                         std::istreambuf_iterator<char>());
        std::string error;
        _mine = TextMetrics::open(bytes, size, &error);
        EXPECT_NE(_ttf, nullptr) << path << " " << size << ": " << TTF_GetError();
        EXPECT_NE(_mine, nullptr) << path << " " << size << ": " << error;
    }
    // The font has to be closed before TTF_Quit. Comparisons are locals of the test bodies, so
    // they are gone by the time TearDown runs.
    ~Comparison() {
        if (_ttf) TTF_CloseFont(_ttf);
    }
    bool ok() const { return _ttf && _mine; }

    // These values belong to the font and size, not to a text, so one call per size is enough.
    // Differences fail the test directly and are not counted in different().
    void metrics() {
        EXPECT_EQ(_mine->ascent(), TTF_FontAscent(_ttf)) << _size;
        EXPECT_EQ(_mine->descent(), TTF_FontDescent(_ttf)) << _size;
        EXPECT_EQ(_mine->height(), TTF_FontHeight(_ttf)) << _size;
        EXPECT_EQ(_mine->lineSkip(), TTF_FontLineSkip(_ttf)) << _size;
    }
    // SDL_ttf gets a C string and stops at the first zero byte, while measure() gets the whole
    // string. For "ab\0cd" the two agree only if measure() gives the box of "ab".
    void text(const std::string& text) {
        // The -1 values make a box that SDL_ttf did not fill in recognisable in the report.
        int w = -1, h = -1;
        const int rc = TTF_SizeUTF8(_ttf, text.c_str(), &w, &h);
        const TextMetrics::Extent mine = _mine->measure(text);
        ++_compared;
        // A text passes only if SDL_ttf also succeeded; a failed status counts as a difference
        // whatever the two boxes are.
        if (rc == 0 && mine == TextMetrics::Extent{w, h}) return;
        // Only the first 12 differences are written out, which keeps the report readable, but
        // _different goes on counting past them.
        if (_differences.size() < 12) {
            std::ostringstream line;
            line << "size " << _size << " [" << hex(text) << "] \"" << text << "\": SDL_ttf " << w << "x" << h
                 << " (status " << rc << "), measured " << mine.width << "x" << mine.height;
            _differences.push_back(line.str());
        }
        ++_different;
    }
    std::size_t compared() const { return _compared; }
    std::size_t different() const { return _different; }
    std::string report() const {
        std::string out;
        for (const std::string& d : _differences) out += d + "\n";
        return out;
    }

private:
    int _size;
    TTF_Font* _ttf = nullptr;
    // The unique_ptr also makes the class uncopyable, so _ttf keeps a single owner and is closed
    // once.
    std::unique_ptr<TextMetrics> _mine;
    std::size_t _compared = 0, _different = 0;
    std::vector<std::string> _differences;
};

// The game's texts, as its labels measured them in runs of every mode.
std::vector<std::string> gameTexts() {
    // Each line holds font, size and text parted by tabs. The text is what follows the second tab,
    // further tabs included, and may be empty; lines with fewer than two tabs are passed over. A
    // file that cannot be opened gives an empty list, which the caller catches by its count.
    std::vector<std::string> texts;
    std::ifstream in(ZK_SOURCE_DIR "/tests/engine/scene/label-texts.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto tab = line.find('\t');
        // npos is kept as it is, because npos + 1 would wrap to 0 and start the search over.
        tab = tab == std::string::npos ? tab : line.find('\t', tab + 1);
        if (tab != std::string::npos) texts.push_back(line.substr(tab + 1));
    }
    return texts;
}

// The length runs from 0 to maxLength inclusive, so empty strings occur too. The alphabet must not
// be empty, as its size is a divisor. The standard fixes the numbers mt19937 gives for a seed, so
// with plain remainders the same seed yields the same texts on each run.
std::string randomText(std::mt19937& rng, const std::string& alphabet, std::size_t maxLength) {
    std::string s(rng() % (maxLength + 1), ' ');
    for (char& c : s) c = alphabet[rng() % alphabet.size()];
    return s;
}

std::string printableAscii() {
    std::string s;
    // The end is exclusive: the 95 characters from the space to the tilde, without the delete
    // character 0x7f.
    for (char c = 0x20; c < 0x7f; ++c) s += c;
    return s;
}

// Random strings of whole UTF-8 characters, now and then a malformed byte or a control character.
std::string randomUtf8(std::mt19937& rng, std::size_t maxLength) {
    static const char* const pieces[] = {"a",  "Z",  " ",  "7",  ".",  "\xc3\xa9", "\xc3\xbc", "\xc3\xb1", "\xc3\x85",
                                         "\xc3\xb8", "\xc3\x9f", "\xc5\x81", "\xc5\xbe", "\xe2\x82\xac", "\xe2\x80\x94",
                                         "\xe6\x97\xa5", "\xf0\x9f\x98\x80", "\xcc\x81", "\xcc\x88", "\xcc\xa7",
                                         "\xd0\x96", "\xce\xa9", "\xd9\x85", "\xd7\x90", "\x80", "\xff", "\xc3",
                                         "\xe2\x82", "\x09", "\x0d", "\x1b", "\xef\xbb\xbf"};
    std::string s;
    // The length counts pieces, not bytes: 16 pieces can make up to 64 bytes. Neighbouring pieces
    // may also join, as when a lone lead byte is followed by a lone continuation byte and the two
    // form a whole character.
    const std::size_t length = rng() % (maxLength + 1);
    for (std::size_t i = 0; i < length; ++i) s += pieces[rng() % (sizeof pieces / sizeof *pieces)];
    return s;
}

// Texts chosen for their edges, beside the generated ones.
const std::vector<std::string>& chosenTexts() {
    // The list is built on the first call and shared afterwards. Some literals are split, as in
    // "ab\x80""cd", because a hex escape takes in all hex digits that follow it. Texts with a zero
    // byte are built with an explicit length, or they would end at that byte.
    static const std::vector<std::string> texts = {
        // empty, spaces, punctuation
        "", " ", "  ", "\t", " leading", "trailing ", "two  spaces", "a b c d e f", "...", "!?,.;:'\"", "(-_-)",
        "[#] {*} <&> |/\\|", "50%", "~`^@$", "HIGHSCORE: ", "SCORE:   ", "x", "WAVAWAVA", "T.Y.", "fi fl ffi",
        "AV To Wa Yo", "\"quoted\"", "--PowerUps--", "-- DIRECTION --",
        // player names
        "Jos\xc3\xa9 M\xc3\xbcller", "Zo\xc3\xab", "\xc5\x81ukasz \xc5\xbb\xc3\xb3\xc5\x82\xc4\x87",
        "Fran\xc3\xa7ois", "S\xc3\xb8""ren \xc3\x98""deg\xc3\xa5rd", "\xc3\x91""and\xc3\xba", "Bj\xc3\xb6rk Gu\xc3\xb0mundsd\xc3\xb3ttir",
        "\xc4\xb0lkay G\xc3\xbcndo\xc4\x9f""an", "Dvo\xc5\x99\xc3\xa1k", "\xc3\x86r\xc3\xb8sk\xc3\xb8""bing",
        "\xd0\x94\xd0\xbc\xd0\xb8\xd1\x82\xd1\x80\xd0\xb8\xd0\xb9", "\xce\xa3\xcf\x89\xce\xba\xcf\x81\xce\xac\xcf\x84\xce\xb7\xcf\x82",
        "\xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa\xe9\x83\x8e", "\xf0\x9f\x98\x80 Ace", "Rene\xcc\x81", "Ama\xcc\x88lie",
        "\xc3\x85\xc3\x85\xc3\x85", "\xc3\x89MILE", "\xd8\xb9\xd9\x84\xd9\x8a", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d",
        // malformed UTF-8 and other bytes
        "\xff", "\xc3", "ab\x80""cd", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf0\x9f\x98",
        "\xf8\x88\x80\x80\x80", "\xfe\xff", "A\xc3(B", "\xe2\x28\xa1", "\xef\xbb\xbf" "BOM", "a\xef\xbb\xbf" "b",
        "\xef\xbf\xbd", "\x01\x02\x03", "line\nbreak", "carriage\rreturn", std::string("ab\0cd", 5),
        std::string(1, '\0'), std::string(300, 'W'), std::string(200, ' ') + "far",
    };
    return texts;
}

// "button" is no file name but selects the default title font of the buttons; other names are
// looked up among the game's files. The tests check for an empty path before opening a font.
std::string fontPath(const std::string& name) {
    if (name == "button") return ui::Button::getDefaultTitleFont();
    return FileUtils::getInstance()->fullPathForFilename(name);
}

// SetUp starts SDL_ttf before a test body opens fonts, and TearDown ends it after the body's
// locals are gone. The driver is a member, so it exists before SetUp and until after TearDown.
class TextMetricsMatchesSdlTtf : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
    void TearDown() override { TTF_Quit(); }
    TestDriver _driver;
};

// Every size a label of the game is made at: the buttons' default, the
// window's frame-rate readout, the texts and the scores.
const int kGameSizes[] = {14, 24, 30, 40, 50, 80, 100};

TEST_P(TextMetricsMatchesSdlTtf, AtEveryGameSizeForEveryText) {
    const std::string path = fontPath(GetParam());
    ASSERT_FALSE(path.empty()) << GetParam();
    const std::vector<std::string> game = gameTexts();
    // Stops the test if the text file is missing or cut short; otherwise the loop over it would
    // pass with little or nothing compared.
    ASSERT_GT(game.size(), 400u);
    const std::string ascii = printableAscii();
    for (int size : kGameSizes) {
        // A new comparison for each size keeps the counts and the report apart by size.
        Comparison c(path, size);
        ASSERT_TRUE(c.ok());
        c.metrics();
        for (const std::string& text : game) c.text(text);
        for (const std::string& text : chosenTexts()) c.text(text);
        // Scores and counters, in the formats the screens show them.
        char line[64];
        for (int n = 0; n <= 100000; ++n) {
            std::snprintf(line, sizeof line, "%d", n);
            c.text(line);
            // Every 13th number is also put through the five formats. From 0 to 99996 that is 7693
            // numbers and 38465 more texts, without measuring each format for all 100001 numbers.
            if (n % 13 == 0) {
                for (const char* format : {"SCORE:   %d", "HIGHSCORE: %d", "%d Coins Awarded", "x%d", "+%d"}) {
                    std::snprintf(line, sizeof line, format, n);
                    c.text(line);
                }
            }
        }
        // Seeded with the size, so a failure comes back with the same texts on the next run while
        // different sizes get different ones.
        std::mt19937 rng(static_cast<unsigned>(size));
        for (int i = 0; i < 3000; ++i) c.text(randomText(rng, ascii, 40));
        for (int i = 0; i < 1000; ++i) c.text(randomText(rng, " .,!?'-", 12));
        for (int i = 0; i < 1500; ++i) c.text(randomUtf8(rng, 16));
        // The literal has ten characters; the length of 11 takes in its closing zero byte as well,
        // so that zero bytes turn up inside the random strings.
        for (int i = 0; i < 500; ++i) c.text(randomText(rng, std::string("\x80\xbf\xc0\xc3\xe2\xf0\xff a\x01", 11), 10));
        // The plain numbers alone come to 100001, so this fails if the counting loop is shortened.
        EXPECT_GT(c.compared(), 100000u);
        EXPECT_EQ(c.different(), 0u) << path << " differs in " << c.different() << " of " << c.compared()
                                     << " texts:\n"
                                     << c.report();
    }
}

// With 160 sizes to cover, this test leaves out the game's texts and the counters and uses fewer
// random strings.
TEST_P(TextMetricsMatchesSdlTtf, AtEverySizeFromOneTo160) {
    const std::string path = fontPath(GetParam());
    ASSERT_FALSE(path.empty()) << GetParam();
    const std::string ascii = printableAscii();
    for (int size = 1; size <= 160; ++size) {
        Comparison c(path, size);
        ASSERT_TRUE(c.ok());
        c.metrics();
        for (const std::string& text : chosenTexts()) c.text(text);
        // Seeds from 1001 to 1160 keep clear of the other test's, which are the game sizes
        // themselves.
        std::mt19937 rng(static_cast<unsigned>(1000 + size));
        for (int i = 0; i < 150; ++i) c.text(randomText(rng, ascii, 24));
        for (int i = 0; i < 100; ++i) c.text(randomUtf8(rng, 12));
        EXPECT_EQ(c.different(), 0u) << path << " differs in " << c.different() << " of " << c.compared()
                                     << " texts:\n"
                                     << c.report();
    }
}

INSTANTIATE_TEST_SUITE_P(GameFonts, TextMetricsMatchesSdlTtf, ::testing::Values("Vanilla.ttf", "TOONISH.ttf", "button"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             std::string name = p.param;
                             // GoogleTest does not allow a dot in a test name, so "Vanilla.ttf"
                             // becomes "Vanilla". "button" has no dot; find then gives npos and
                             // substr keeps the whole name.
                             return name.substr(0, name.find('.'));
                         });

TEST(TextMetrics, LabelsMeasureTheGameTextsAsSdlTtfDoes) {
    // Through the labels' fonts and their remembered widths, first and
    // second time alike, in the font and size each text was shown in.
    TestDriver driver;
    // This test does not use the fixture, so it starts and ends SDL_ttf itself.
    ASSERT_EQ(TTF_Init(), 0);
    std::ifstream in(ZK_SOURCE_DIR "/tests/engine/scene/label-texts.tsv");
    std::string line;
    std::size_t compared = 0;
    for (int pass = 0; pass < 2; ++pass) {
        // Reading to the end leaves the stream in a failed state, in which seekg does nothing.
        // Without clear() the second pass would read no lines.
        in.clear();
        in.seekg(0);
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::string name, size, text;
            std::getline(fields, name, '\t');
            std::getline(fields, size, '\t');
            // No delimiter is given here, so the text keeps tabs of its own, as in gameTexts().
            std::getline(fields, text);
            // The text file records the buttons' font by its file name, which is exchanged here
            // for the path the buttons really use.
            const std::string path = name == "DejaVuSans.ttf" ? ui::Button::getDefaultTitleFont() : name;
            auto font = labelfonts::ttfFont(path, std::stoi(size));
            ASSERT_NE(font, nullptr) << line;
            // Opened with the path and size held by the label's font, so both sides measure the
            // same file at the same size.
            TTF_Font* own = TTF_OpenFont(font->path.c_str(), font->size);
            ASSERT_NE(own, nullptr);
            int w = 0, h = 0;
            ASSERT_EQ(TTF_SizeUTF8(own, text.c_str(), &w, &h), 0);
            // Comparing floats exactly is fine here: pixel widths are whole numbers far below
            // 2^24, which a float holds without rounding.
            EXPECT_EQ(labelfonts::ttfTextWidth(font.get(), text), static_cast<float>(w)) << line;
            EXPECT_EQ(labelfonts::ttfLineSkip(font.get()), TTF_FontLineSkip(own)) << line;
            TTF_CloseFont(own);
            ++compared;
        }
    }
    // Both passes are counted, so this asks for more than 400 lines in the file.
    EXPECT_GT(compared, 800u);
    TTF_Quit();
}

TEST(TextMetrics, WhatIsNoOutlineFontIsRefusedWithAReason) {
    std::string error;
    auto none = std::make_shared<const std::vector<unsigned char>>();
    EXPECT_EQ(TextMetrics::open(none, 40, &error), nullptr);
    EXPECT_FALSE(error.empty());
    // The bytes are plentiful but hold no font, so the refusal must come from their content and
    // not from their number.
    auto junk = std::make_shared<const std::vector<unsigned char>>(std::vector<unsigned char>(4096, 0x5a));
    error.clear();
    EXPECT_EQ(TextMetrics::open(junk, 40, &error), nullptr);
    EXPECT_NE(error.find("not a font"), std::string::npos) << error;
    std::ifstream in(ui::Button::getDefaultTitleFont(), std::ios::binary);
    auto font = std::make_shared<const std::vector<unsigned char>>(std::istreambuf_iterator<char>(in),
                                                                    std::istreambuf_iterator<char>());
    error.clear();
    // The font bytes are good and only the size is wrong; the last line opens the same bytes at 40
    // to show that the size alone was refused.
    EXPECT_EQ(TextMetrics::open(font, 0, &error), nullptr);
    EXPECT_NE(error.find("not positive"), std::string::npos) << error;
    EXPECT_NE(TextMetrics::open(font, 40, &error), nullptr);
}

}  // namespace
