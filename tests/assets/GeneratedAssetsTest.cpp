// The generated asset folder holds every asset of the list, and each one
// loads the way the game will load it.
#include <gtest/gtest.h>

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "AssetTestSupport.h"
#include "engine/testing/TempDir.h"
#include "tools/assetgen/AssetList.h"

using namespace assettest;
using assetgen::Asset;
using assetgen::Kind;

namespace {

// The size test comes first because the subtraction is unsigned: a string shorter than the suffix
// would wrap round to a huge start position.
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The size w by h is the upright, trimmed picture, even for a turned frame, whose place in the
// texture is h wide and w high. The col rectangle says where the trimmed picture sits in the
// untrimmed source of srcW by srcH, with rows counted from the top.
struct SheetFrame {
    int x, y, w, h, offX, offY, colX, colY, colW, colH, srcW, srcH;
    bool rotated;
};

// Reads the sprite sheet's frame list: frames by name, the texture's name and size.
struct Sheet {
    std::map<std::string, SheetFrame> frames;
    std::string texture;
    int format = 0, width = 0, height = 0;
};

// Copies everything out as numbers and strings, because the nodes are handles into doc, which is
// gone on return. When the list does not parse, the result has no frames, and the sheet tests
// check for that.
Sheet readSheet() {
    Sheet sheet;
    pugi::xml_document doc;
    pugi::xml_node root = loadPlist(doc, assetPath(assetgen::kSheetName));
    if (!root) return sheet;
    Dict top = dictOf(root);
    for (auto& [name, node] : dictOf(top["frames"])) {
        Dict f = dictOf(node);
        // Each value is a brace text, and numbers() flattens it: "{{1,2},{3,4}}" gives 1, 2, 3, 4,
        // so a rectangle must yield four numbers and a point or size two.
        auto fr = numbers(f["frame"].text().get()), off = numbers(f["offset"].text().get()),
             col = numbers(f["sourceColorRect"].text().get()), src = numbers(f["sourceSize"].text().get());
        // A malformed entry is dropped rather than indexed out of range; it then turns up as a
        // missing name when the sheet is compared with the asset list.
        if (fr.size() != 4 || off.size() != 2 || col.size() != 4 || src.size() != 2) continue;
        sheet.frames[name] = {fr[0],  fr[1],  fr[2],  fr[3],  off[0], off[1], col[0],
                              col[1], col[2], col[3], src[0], src[1], std::string(f["rotated"].name()) == "true"};
    }
    Dict meta = dictOf(top["metadata"]);
    sheet.format = meta["format"].text().as_int();
    sheet.texture = meta["textureFileName"].text().get();
    auto size = numbers(meta["size"].text().get());
    if (size.size() == 2) sheet.width = size[0], sheet.height = size[1];
    return sheet;
}

// The list is parsed on the first call and shared by all later ones, so a failed read is kept for
// the whole run too.
const Sheet& sheet() {
    static const Sheet s = readSheet();
    return s;
}

// Loaded once and still owned here, so callers must not free it. Null when the texture does not
// decode.
const SDL_Surface* sheetTexture() {
    static const Surface t = loadRgba(assetPath(sheet().texture));
    return t.get();
}

// Opaque pixels of a frame (rebuilt in its upright orientation) in rows y0..y1 of its source.
int opaqueInRows(const SheetFrame& f, int y0, int y1) {
    const SDL_Surface* tex = sheetTexture();
    int count = 0;
    for (int y = 0; y < f.h; ++y) {
        // Trimming removed colY rows from the top, so stored row y is source row colY + y. Rows
        // trimmed away count as see-through.
        int sy = f.colY + y;
        // The range is half open: y0 is included and y1 is not.
        if (sy < y0 || sy >= y1) continue;
        for (int x = 0; x < f.w; ++x) {
            // Upright (x, y) sits at (h-1-y, x) of a frame stored turned clockwise.
            int tx = f.rotated ? f.x + (f.h - 1 - y) : f.x + x;
            // For a turned frame with w 3 and h 2, upright (0, 0) is read at (f.x + 1, f.y) and
            // upright (2, 1) at (f.x, f.y + 2), inside a stored block 2 wide and 3 high.
            int ty = f.rotated ? f.y + x : f.y + y;
            // Pixels with alpha 16 or less, such as the faint rim of a soft edge, do not count as
            // visible.
            if (pixelAt(tex, tx, ty).a > 16) ++count;
        }
    }
    return count;
}

// Puts the frame back on a see-through canvas of its full source size. Two frames that look alike
// therefore compare equal even when they were trimmed, turned or placed differently in the
// texture.
std::vector<std::vector<Pixel>> uprightPixels(const SheetFrame& f) {
    const SDL_Surface* tex = sheetTexture();
    std::vector<std::vector<Pixel>> out(f.srcH, std::vector<Pixel>(f.srcW, Pixel{0, 0, 0, 0}));
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            int tx = f.rotated ? f.x + (f.h - 1 - y) : f.x + x;
            int ty = f.rotated ? f.y + x : f.y + y;
            // The indexes are not checked, so the trimmed rectangle must lie within the source
            // size.
            out[f.colY + y][f.colX + x] = pixelAt(tex, tx, ty);
        }
    return out;
}

}  // namespace

TEST(GeneratedAssets, EveryListedFileExists) {
    for (const auto& name : assetgen::generatedFiles())
        EXPECT_TRUE(fileExists(assetPath(name))) << name << " is missing from " << assetDir();
}

TEST(GeneratedAssets, ImagesDecodeAtTheirListedSize) {
    for (const Asset& a : assetgen::assetList()) {
        // A frame normally lives only in the sheet; just those flagged AlsoFile have an image of
        // their own to open.
        bool file = a.kind == Kind::Image || (a.kind == Kind::Frame && (a.flags & assetgen::AlsoFile));
        if (!file) continue;
        Surface s = loadRgba(assetPath(a.name));
        // An assertion rather than an expectation, since the next lines read through the pointer.
        ASSERT_TRUE(s) << a.name << ": " << IMG_GetError();
        EXPECT_EQ(s->w, a.width) << a.name;
        EXPECT_EQ(s->h, a.height) << a.name;
    }
}

TEST(GeneratedAssets, FullScreenPicturesMatchTheDesignSize) {
    for (const char* name : {"BG.jpg", "poster.jpg", "whitebh.jpg", "ashbg.png", "redbg.png", "sky.png", "mid-ground.png"}) {
        Surface s = loadRgba(assetPath(name));
        ASSERT_TRUE(s) << name;
        EXPECT_EQ(s->w, 1920) << name;
        EXPECT_EQ(s->h, 1080) << name;
    }
}

// The title screen drifts these layers right with a copy one width to the left:
// the right edge must run on into the left edge without a visible seam.
TEST(GeneratedAssets, DriftingLayersTileHorizontally) {
    for (const char* name : {"background-1.png", "mid-ground.png"}) {
        Surface s = loadRgba(assetPath(name));
        ASSERT_TRUE(s) << name;
        // Mean difference of two columns per row, summed over the four channels: 0 for equal
        // columns, 1020 at the most.
        auto columnDiff = [&](int xa, int xb) {
            double sum = 0;
            for (int y = 0; y < s->h; ++y) {
                Pixel a = pixelAt(s.get(), xa, y), b = pixelAt(s.get(), xb, y);
                sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) + std::abs(a.a - b.a);
            }
            return sum / s->h;
        };
        double typical = 0;
        // Samples every seventh pair of neighbouring columns to learn how much the picture changes
        // from one column to the next anyway.
        for (int x = 0; x + 1 < s->w; x += 7) typical += columnDiff(x, x + 1);
        // The number of samples taken, rounded up: a width of 1920 gives (1919 + 6) / 7 = 275, for
        // x = 0, 7, ... 1918.
        typical /= (s->w - 1 + 6) / 7;
        double seam = columnDiff(s->w - 1, 0);
        // The seam may be twice as rough as ordinary neighbours, plus 4 so that a nearly flat
        // picture is not failed for a tiny step. With a typical difference of 3 the limit is 10.
        EXPECT_LE(seam, 2 * typical + 4) << name << ": the edges do not join (seam " << seam << ", neighbours "
                                         << typical << ")";
        // And the layer is not blank: it has both see-through sky and ground.
        EXPECT_EQ(pixelAt(s.get(), s->w / 2, 0).a, 0) << name;
        EXPECT_EQ(pixelAt(s.get(), s->w / 2, s->h - 1).a, 255) << name;
    }
}

TEST(AssetSheet, IsAFormat2FrameListWithItsTexture) {
    const Sheet& sh = sheet();
    // Stops here when nothing was read, as the checks below would only repeat that one failure.
    ASSERT_FALSE(sh.frames.empty()) << "cannot read " << assetgen::kSheetName;
    EXPECT_EQ(sh.format, 2);
    EXPECT_EQ(sh.texture, assetgen::kSheetTexture);
    const SDL_Surface* tex = sheetTexture();
    ASSERT_NE(tex, nullptr) << sh.texture;
    EXPECT_EQ(tex->w, sh.width);
    EXPECT_EQ(tex->h, sh.height);
    EXPECT_LE(std::max(tex->w, tex->h), 4096);
}

// Compares both ways: the first loop finds listed frames the sheet lacks, the second finds sheet
// frames the list does not name.
TEST(AssetSheet, ListsExactlyTheFramesOfTheList) {
    std::set<std::string> expected;
    for (const auto& n : assetgen::frameNames()) {
        expected.insert(n);
        EXPECT_TRUE(sheet().frames.count(n)) << n << " is not in " << assetgen::kSheetName;
    }
    for (const auto& [name, f] : sheet().frames) EXPECT_TRUE(expected.count(name)) << "unlisted frame " << name;
}

// Each frame's rectangles agree with one another: the stored rectangle lies in the
// texture, the trimmed rectangle in the source, and the offset is the distance
// between their centres (y up), as a renderer computes it.
TEST(AssetSheet, FrameGeometryIsConsistent) {
    const Sheet& sh = sheet();
    int rotated = 0, trimmed = 0;
    for (const auto& [name, f] : sh.frames) {
        SCOPED_TRACE(name);
        // A turned frame takes up h by w in the texture, so the sides swap before the bounds are
        // checked.
        int storedW = f.rotated ? f.h : f.w, storedH = f.rotated ? f.w : f.h;
        EXPECT_GE(f.x, 0);
        EXPECT_GE(f.y, 0);
        EXPECT_LE(f.x + storedW, sh.width);
        EXPECT_LE(f.y + storedH, sh.height);
        EXPECT_EQ(f.colW, f.w);
        EXPECT_EQ(f.colH, f.h);
        EXPECT_GE(f.colX, 0);
        EXPECT_GE(f.colY, 0);
        EXPECT_LE(f.colX + f.w, f.srcW);
        EXPECT_LE(f.colY + f.h, f.srcH);
        // Both sides are doubled to stay in whole numbers. With srcW 100, colX 10 and w 60 this is
        // 20 + 60 - 100 = -20, so offX is -10. An odd result can never match, so trimming must
        // take an even number of columns in total.
        EXPECT_EQ(2 * f.offX, 2 * f.colX + f.w - f.srcW);
        // The sign is turned round because rows count down while the offset counts up: srcH 100,
        // colY 10 and h 60 give 100 - 80 = 20, so offY is 10, above the centre.
        EXPECT_EQ(2 * f.offY, f.srcH - (2 * f.colY + f.h));
        rotated += f.rotated;
        trimmed += (f.w != f.srcW || f.h != f.srcH);
    }
    // Real data for the renderer's rotated and trimmed paths.
    EXPECT_GE(rotated, 3);
    EXPECT_GE(trimmed, 10);
}

TEST(AssetSheet, FramesKeepTheirListedSizeAndRotation) {
    for (const Asset& a : assetgen::assetList()) {
        if (a.kind != Kind::Frame && a.kind != Kind::Animation) continue;
        // A single frame goes through the loop once with n = 0; an animation covers first to last,
        // both included.
        int first = a.kind == Kind::Frame ? 0 : a.first, last = a.kind == Kind::Frame ? 0 : a.last;
        for (int n = first; n <= last; ++n) {
            std::string name = a.kind == Kind::Frame ? a.name : assetgen::animationFrameName(a, n);
            auto it = sheet().frames.find(name);
            ASSERT_NE(it, sheet().frames.end()) << name;
            EXPECT_EQ(it->second.srcW, a.width) << name;
            EXPECT_EQ(it->second.srcH, a.height) << name;
            EXPECT_EQ(it->second.rotated, assetgen::storedRotated(a, n)) << name;
            // The rows 0 to a.height cover the whole source, so a count of zero means nothing in
            // the frame is visible.
            EXPECT_GT(opaqueInRows(it->second, 0, a.height), 0) << name << " is blank";
        }
    }
}

// Six columns of fighters centred on the screen and three rows at H/2 - h, H/2
// and H/2 + h must fit the 1920 by 1080 design.
TEST(AssetSheet, FighterFramesLetTheGridFitTheScreen) {
    // This frame sets the size for the whole grid; at() throws when it is missing, which fails the
    // test.
    const auto& f = sheet().frames.at("bh/0000");
    float W = 1920, H = 1080, w = static_cast<float>(f.srcW), h = static_cast<float>(f.srcH);
    // The outer column's centre is 2.5 widths from the middle and its edge half a width further,
    // so 960 - 3w must not be negative: w may be 320 at most. For the rows, 540 - 1.5h allows a
    // height of up to 360.
    EXPECT_GE(W / 2 - 2.5f * w - w / 2, 0);
    EXPECT_LE(W / 2 + 2.5f * w + w / 2, W);
    EXPECT_GE(H / 2 - h - h / 2, 0);
    EXPECT_LE(H / 2 + h + h / 2, H);
    // The grid sum holds only if every frame under "bh/" has the size of the first, so each one is
    // compared with it.
    for (const auto& [name, g] : sheet().frames)
        if (name.rfind("bh/", 0) == 0) {
            EXPECT_TRUE(g.srcW == f.srcW && g.srcH == f.srcH) << name;
        }
}

// The fighter rises from cover over frames 0 to 10 and falls back behind it in
// the death frames; the last death frame looks like the first rise frame, so a
// fighter raised again after dying does not jump.
TEST(AssetSheet, FighterRisesFromCoverAndFallsBackBehindIt) {
    // Counts the visible pixels of frame n in source rows 0 to 189, the part that shows above the
    // cover. It works on source rows, so trimming and turning do not affect the count.
    auto above = [](int n) {
        char name[16];
        std::snprintf(name, sizeof name, "bh/%04d", n);
        return opaqueInRows(sheet().frames.at(name), 0, 190);
    };
    EXPECT_EQ(above(0), 0);
    // Strictly more must show with each frame; two equal frames in a row would fail.
    for (int n = 1; n <= 10; ++n) EXPECT_GT(above(n), above(n - 1)) << "frame " << n;
    // The fall must start from a fighter still well in view: frame 42 shows over half of what
    // frame 10 does.
    EXPECT_GT(above(42), above(10) / 2);
    EXPECT_EQ(above(51), 0);
    // Compares whole source canvases, not stored rectangles. Wrapping the comparison in
    // EXPECT_TRUE keeps a mismatch from printing the pixel arrays.
    EXPECT_TRUE(uprightPixels(sheet().frames.at("bh/0000")) == uprightPixels(sheet().frames.at("bh/0051")));
}

TEST(AssetBitmapFonts, PagesExistAndHoldEveryGlyph) {
    for (const Asset& a : assetgen::assetList()) {
        if (a.kind != Kind::BitmapFont) continue;
        SCOPED_TRACE(a.name);
        std::string text = readText(assetPath(a.name));
        ASSERT_FALSE(text.empty());
        // Finds the value of key in a line of key=value pairs. The leading space and the equals
        // sign keep "x" from matching inside a longer key. A missing key gives an empty string,
        // which atoi then reads as 0.
        auto field = [](const std::string& line, const std::string& key) {
            auto p = line.find(" " + key + "=");
            if (p == std::string::npos) return std::string();
            // Steps over the key and the two characters around it, the space and the equals sign.
            p += key.size() + 2;
            // A quoted value runs to its closing quote, so it may hold spaces.
            if (line[p] == '"') return line.substr(p + 1, line.find('"', p + 1) - p - 1);
            // For the last value on a line find returns npos, and substr cuts the oversized length
            // to the end of the line.
            return line.substr(p, line.find(' ', p) - p);
        };
        std::istringstream in(text);
        std::string line, page;
        int lineHeight = 0, base = 0, scaleW = 0, scaleH = 0, pages = 0;
        std::set<int> ids;
        std::vector<std::string> charLines;
        while (std::getline(in, line)) {
            if (line.rfind("common ", 0) == 0) {
                lineHeight = std::atoi(field(line, "lineHeight").c_str());
                base = std::atoi(field(line, "base").c_str());
                scaleW = std::atoi(field(line, "scaleW").c_str());
                scaleH = std::atoi(field(line, "scaleH").c_str());
                pages = std::atoi(field(line, "pages").c_str());
            }
            if (line.rfind("page ", 0) == 0) page = field(line, "file");
            // The space after the word keeps a "chars count=" line out. The lines are kept for
            // later because their boxes are checked against the page image, which is not loaded
            // yet.
            if (line.rfind("char ", 0) == 0) charLines.push_back(line);
        }
        EXPECT_EQ(pages, 1);
        EXPECT_GT(lineHeight, 0);
        EXPECT_GT(base, 0);
        EXPECT_LE(base, lineHeight);
        ASSERT_FALSE(page.empty());
        Surface img = loadRgba(assetPath(page));
        ASSERT_TRUE(img) << page << " does not decode";
        EXPECT_EQ(img->w, scaleW);
        EXPECT_EQ(img->h, scaleH);
        for (const auto& c : charLines) {
            int id = std::atoi(field(c, "id").c_str());
            int x = std::atoi(field(c, "x").c_str()), y = std::atoi(field(c, "y").c_str());
            int w = std::atoi(field(c, "width").c_str()), h = std::atoi(field(c, "height").c_str());
            ids.insert(id);
            // This holds for the space as well: it may have no pixels, but it must move the pen
            // on.
            EXPECT_GT(std::atoi(field(c, "xadvance").c_str()), 0) << "char " << id;
            EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= img->w && y + h <= img->h) << "char " << id;
            // The space, 32, is left out because its box may be empty; 33 to 126 must have an
            // area.
            if (id > 32 && id < 127) {
                EXPECT_GT(w * h, 0) << "char " << id;
            }
        }
        // Covers the printable ASCII characters, 32 to 126.
        for (int id = 32; id < 127; ++id) EXPECT_TRUE(ids.count(id)) << "no glyph for " << id;
    }
}

TEST(AssetTrueTypeFonts, OpenAndAreTwoDifferentFaces) {
    // The library must be started before a font is opened; 0 means success.
    ASSERT_EQ(TTF_Init(), 0);
    std::set<std::string> families;
    for (const char* name : {"Vanilla.ttf", "TOONISH.ttf"}) {
        TTF_Font* f = TTF_OpenFont(assetPath(name).c_str(), 40);
        ASSERT_NE(f, nullptr) << name << ": " << TTF_GetError();
        const char* family = TTF_FontFaceFamilyName(f);
        // The family name can be null, and a std::string must not be built from a null pointer.
        families.insert(family ? family : "");
        int w = 0, h = 0;
        EXPECT_EQ(TTF_SizeUTF8(f, "GET READY", &w, &h), 0);
        EXPECT_GT(w, 0);
        TTF_CloseFont(f);
    }
    // The set merges equal names, so two entries mean the two files really hold different
    // families.
    EXPECT_EQ(families.size(), 2u);
    TTF_Quit();
}

TEST(AssetParticles, PropertyListsCarryTheEmitterKeysAndTheirTexture) {
    const char* required[] = {"maxParticles", "duration", "particleLifespan", "particleLifespanVariance", "speed",
                              "speedVariance", "angle", "angleVariance", "gravityx", "gravityy", "startColorRed",
                              "startColorGreen", "startColorBlue", "startColorAlpha", "startColorVarianceAlpha",
                              "finishColorRed", "finishColorGreen", "finishColorBlue", "finishColorAlpha",
                              "startParticleSize", "startParticleSizeVariance", "finishParticleSize",
                              "blendFuncSource", "blendFuncDestination", "emitterType", "sourcePositionVariancex",
                              "sourcePositionVariancey", "textureFileName"};
    // Counts the emitters seen, so that a list without any fails instead of passing with nothing
    // checked.
    int count = 0;
    for (const Asset& a : assetgen::assetList()) {
        if (a.kind != Kind::Particle) continue;
        ++count;
        SCOPED_TRACE(a.name);
        // Must outlive root and d, whose nodes point into it.
        pugi::xml_document doc;
        pugi::xml_node root = loadPlist(doc, assetPath(a.name));
        ASSERT_TRUE(root) << "does not parse";
        Dict d = dictOf(root);
        for (const char* k : required) EXPECT_TRUE(d.count(k)) << "no " << k;
        EXPECT_GT(d["maxParticles"].text().as_int(), 0);
        EXPECT_GT(d["particleLifespan"].text().as_double(), 0);
        double duration = d["duration"].text().as_double();
        // A duration of 0 fails, as does any negative value other than -1.
        EXPECT_TRUE(duration == -1 || duration > 0);
        for (const char* k : {"startColorRed", "startColorAlpha", "finishColorGreen"}) {
            // The default of -1 lies outside the range, so an empty value fails the check instead
            // of passing as 0.
            double v = d[k].text().as_double(-1);
            EXPECT_TRUE(v >= 0 && v <= 1) << k;
        }
        std::string texture = d["textureFileName"].text().get();
        EXPECT_TRUE(loadRgba(assetPath(texture))) << texture << " does not load";
    }
    EXPECT_GT(count, 0);
}

TEST(AssetSounds, EveryNameTheGameAsksForHasAPlayableWave) {
    for (const Asset& a : assetgen::assetList()) {
        if (a.kind != Kind::Music && a.kind != Kind::Effect) continue;
        SCOPED_TRACE(a.name);
        // The listed name ends in .aac, while the file opened below is the one soundFileName gives
        // for it, and it is read as a wave.
        EXPECT_TRUE(endsWith(a.name, ".aac"));
        SDL_AudioSpec spec{};
        // SDL_LoadWAV allocates this buffer, and SDL_FreeWAV must release it at the end of each
        // round.
        Uint8* buf = nullptr;
        Uint32 len = 0;
        ASSERT_NE(SDL_LoadWAV(assetPath(assetgen::soundFileName(a.name)).c_str(), &spec, &buf, &len), nullptr)
            << SDL_GetError();
        // The length and peak sums below rely on this format: signed 16-bit samples, low byte
        // first, one channel, so two bytes per sample.
        EXPECT_EQ(spec.format, AUDIO_S16LSB);
        EXPECT_EQ(spec.channels, 1);
        // Bytes to samples to seconds: 88200 bytes at 22050 Hz are 44100 samples, or 2 seconds.
        double seconds = static_cast<double>(len) / 2 / spec.freq;
        if (a.kind == Kind::Music) {
            EXPECT_GE(seconds, 4.0);
        } else {
            EXPECT_LE(seconds, 3.0);
        }
        int peak = 0;
        // Joins two bytes into a sample, low byte first; the int16_t cast restores the sign, so
        // 0x00 0x80 becomes -32768. Widening to int before abs leaves room for 32768. The i + 1
        // bound skips an odd last byte.
        for (Uint32 i = 0; i + 1 < len; i += 2)
            peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(buf[i] | (buf[i + 1] << 8)))));
        // The loudest sample must reach about a quarter of full scale, 32768.
        EXPECT_GT(peak, 8000) << "nearly silent";
        SDL_FreeWAV(buf);
    }
}

// Two runs draw the same bytes, so builds are reproducible.
TEST(AssetGenerator, RerunWritesTheSameSheetAndFrameList) {
    engine::TempDir folder("zk-assetgen");
    const std::string& dir = folder.path();
    // The single quotes keep paths with spaces in one piece for the shell.
    std::string cmd = std::string("'") + ZK_ASSETGEN + "' --quiet --out '" + dir + "/out'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The asset folder itself serves as the other run, so the generator is started only once here.
    // EXPECT_TRUE on the comparison keeps whole binary files out of the failure message.
    for (const char* name : {"sprite2.plist", "sprite2.png", "RegularFont.fnt", "bombexplosion4.plist", "rankup.wav"})
        EXPECT_TRUE(readText(dir + "/out/" + name) == readText(assetPath(name))) << name << " differs between runs";
}

TEST(AssetGenerator, ReportsAFolderItCannotCreate) {
    engine::TempDir folder("zk-assetgen");
    const std::string& dir = folder.path();
    // An ordinary file where the output path needs a parent folder: creating anything beneath it
    // fails whatever the user's permissions.
    std::string blocker = dir + "/file";
    FILE* f = std::fopen(blocker.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    std::string cmd = std::string("'") + ZK_ASSETGEN + "' --quiet --out '" + blocker + "/assets' 2>'" + dir + "/err'";
    int rc = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code. WIFEXITED must hold first, so that a
    // generator ended by a signal does not count as a proper error exit.
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1);
    EXPECT_NE(readText(dir + "/err").find("cannot create folder"), std::string::npos);
}

namespace {
// Relative luminance of an sRGB colour (0..255 components), as contrast ratios use it.
double luminance(double r, double g, double b) {
    // Undoes the sRGB curve for one component: a straight line near black, a power curve above it.
    auto lin = [](double c) {
        c /= 255;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white gives exactly 1 and black 0.
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}
// The order of the two does not matter, since the lighter goes on top. The 0.05 keeps the divisor
// above zero and limits the ratio to 1.05 / 0.05 = 21 for white against black.
double contrast(double la, double lb) { return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05); }
}  // namespace

// Overlay text (the tutorial's power-up lines, the credits) is white over the
// shade; the brightest thing that can show through is white, so the shade
// over white must leave white text at 4.5:1 or more, everywhere on the screen.
TEST(GeneratedAssets, OverlayShadeKeepsWhiteTextReadableOverAnything) {
    Surface s = loadRgba(assetPath("ashbg.png"));
    ASSERT_TRUE(s);
    // Starts above any possible ratio, so the first sample replaces it and sets the position too.
    double worst = 1e9;
    int wx = 0, wy = 0;
    // Looks at every fourth pixel each way, one in sixteen, which suits a shade that changes
    // smoothly.
    for (int y = 0; y < s->h; y += 4)
        for (int x = 0; x < s->w; x += 4) {
            Pixel p = pixelAt(s.get(), x, y);
            double a = p.a / 255.0;
            // Lays the shade over white by its alpha: black at alpha 204 gives a = 0.8 and 51 in
            // each channel, which white text beats by about 12.6 to 1.
            double r = p.r * a + 255 * (1 - a), g = p.g * a + 255 * (1 - a), b = p.b * a + 255 * (1 - a);
            double c = contrast(1.0, luminance(r, g, b));
            if (c < worst) worst = c, wx = x, wy = y;
        }
    // For 4.5 the blended colour may have a luminance of at most 1.05 / 4.5 - 0.05, about 0.183.
    EXPECT_GE(worst, 4.5) << "white text over the shade over white reaches only " << worst << ":1 at " << wx << ","
                          << wy;
}

// The game stands its three rows of cover with their foot 388, 688 and 988
// pixels from the top, across x 360 to 1560: the battlefield must show earth
// there (brown, green above blue), not the dusk sky or the bluish mountains.
TEST(GeneratedAssets, EveryRowOfCoverStandsOnGround) {
    Surface s = loadRgba(assetPath("BG.jpg"));
    ASSERT_TRUE(s);
    for (int foot : {388, 688, 988}) {
        // Two lines for each row, one 20 pixels above the foot and one 8 below it, so the ground
        // must reach behind the cover as well as in front.
        for (int y : {foot - 20, foot + 8}) {
            long g = 0, b = 0;
            for (int x = 360; x < 1560; ++x) {
                Pixel p = pixelAt(s.get(), x, y);
                g += p.g;
                b += p.b;
            }
            // The sums run over 1200 columns, so 10 * 1200 asks for green to exceed blue by more
            // than 10 on average; single odd pixels do not decide it.
            EXPECT_GT(g, b + 10 * 1200) << "row at " << foot << ": line " << y << " is not ground";
        }
    }
}
