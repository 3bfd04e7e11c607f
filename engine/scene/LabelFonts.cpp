/*
 * Finds, loads and caches the fonts that labels lay out and draw with. A requested name is
 * resolved to a full path, and fonts are cached by that path, so different names for one file
 * share one font. Bitmap fonts are parsed from their text in one pass and checked as a whole at
 * the end. TrueType fonts share their file's bytes across sizes and remember measured widths,
 * while SDL_ttf's own handle is opened by a separate call that only drawing needs. Failures are
 * logged and returned as null without entering a font cache, so a later request tries again.
 */
#include "engine/scene/LabelFonts.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SdlLibrary.h"
#include "engine/platform/TtfLibrary.h"
#include "engine/scene/TextMetrics.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace engine::labelfonts {

namespace {

// Keyed by the full path of the .fnt file.
std::unordered_map<std::string, std::shared_ptr<BMFont>>& bmFonts() {
    static std::unordered_map<std::string, std::shared_ptr<BMFont>> cache;
    return cache;
}

// Keyed by full path and size: one file at two sizes is two fonts, which share their bytes through
// fontBytes.
std::map<std::pair<std::string, int>, std::shared_ptr<TrueTypeFont>>& ttfFonts() {
    static std::map<std::pair<std::string, int>, std::shared_ptr<TrueTypeFont>> cache;
    return cache;
}

}  // namespace

// The widths of one font in an open-addressed table of fixed size, kept at
// most half full (a full table starts again). Label texts are short (a
// score, "ARGH!"), so a byte-wise FNV-1a hash beats the library's.
struct TrueTypeFont::Widths {
    // Must stay a power of two, because find() wraps its index by masking with kSlots - 1.
    static constexpr std::size_t kSlots = 1024;
    // The free half guarantees that the probe in find() meets an unused slot and ends.
    static constexpr std::size_t kMaxWidths = kSlots / 2;
    struct Slot {
        std::uint64_t hash = 0;
        bool used = false;
        float width = 0;
        std::string text;
    };
    std::vector<Slot> slots = std::vector<Slot>(kSlots);
    std::size_t count = 0;

    // The hash only picks the starting slot. find() also compares the text, so two texts with
    // equal hashes cost an extra probe and cannot get each other's width.
    static std::uint64_t hashOf(const std::string& text) {
        std::uint64_t h = 1469598103934665603ull;
        for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
        return h;
    }
    // Only the used flags are reset; the old hash and text stay behind but are not read, since
    // find() tests used first.
    void clear() {
        if (count == 0) return;
        for (Slot& slot : slots) slot.used = false;
        count = 0;
    }
    // The slot holding text, or the empty one where it belongs.
    Slot& find(const std::string& text, std::uint64_t hash) {
        // Folds high bits into the low ten that the mask keeps, then probes one slot at a time,
        // wrapping from 1023 to 0. Slots are not freed singly, only all together in clear(), so an
        // unused slot proves the text is absent.
        std::size_t i = static_cast<std::size_t>(hash ^ (hash >> 29)) & (kSlots - 1);
        while (slots[i].used && !(slots[i].hash == hash && slots[i].text == text)) i = (i + 1) & (kSlots - 1);
        return slots[i];
    }
};

// Defined here, like the destructor, because the unique_ptr members need the full types of Widths
// and TextMetrics, which the header only declares.
TrueTypeFont::TrueTypeFont(std::string path_, int size_, std::shared_ptr<const std::vector<unsigned char>> bytes_,
                           std::unique_ptr<TextMetrics> metrics_)
    : path(std::move(path_)), size(size_), bytes(std::move(bytes_)), metrics(std::move(metrics_)),
      widths(std::make_unique<Widths>()) {}

// The body runs before the members are destroyed, so the bytes are still there while SDL_ttf
// closes the font.
TrueTypeFont::~TrueTypeFont() {
    // SDL_ttf's font reads from the bytes; it may outlive SDL_ttf during exit.
    if (rendering && ttf().WasInit()) ttf().CloseFont(rendering);
}

namespace {

// The fonts already opened by the name and size callers ask for, so a label
// made every kill skips the search-path walk. Kept while the search paths stay.
struct NamedFonts {
    // The search-path version the names below were resolved under; ttfFont() clears them when it
    // changes.
    std::uint64_t searchPathsVersion = 0;
    // Keyed by the name as requested, not by the resolved path, so several entries may hold the
    // same font.
    std::map<std::pair<std::string, int>, std::shared_ptr<TrueTypeFont>> byName;
    // The last one asked for, checked before the map: labels come in runs of one font.
    std::string lastName;
    int lastSize = 0;
    std::shared_ptr<TrueTypeFont> last;

    void clear() {
        byName.clear();
        last.reset();
        lastName.clear();
        lastSize = 0;
    }
    void setLast(const std::string& name, int size, const std::shared_ptr<TrueTypeFont>& font) {
        lastName = name;
        lastSize = size;
        last = font;
    }
};
NamedFonts& namedFonts() {
    static NamedFonts cache;
    return cache;
}

// Splits one .fnt line into its tag and key=value pairs (values may be quoted).
void parseLine(const std::string& line, std::string& tag, std::unordered_map<std::string, std::string>& pairs) {
    // Both outputs are reused from line to line, so they are emptied first. The line: char id=65
    // x=2 gives the tag "char" and the pairs id to "65" and x to "2".
    tag.clear();
    pairs.clear();
    std::size_t i = 0, n = line.size();
    auto skipSpace = [&] {
        while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    };
    skipSpace();
    while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') tag += line[i++];
    while (true) {
        skipSpace();
        if (i >= n) break;
        std::string key;
        while (i < n && line[i] != '=' && line[i] != ' ' && line[i] != '\t') key += line[i++];
        std::string value;
        if (i < n && line[i] == '=') {
            ++i;
            if (i < n && line[i] == '"') {
                ++i;
                while (i < n && line[i] != '"') value += line[i++];
                // Steps over the closing quote; an unclosed quoted value runs to the end of the
                // line.
                if (i < n) ++i;
            } else {
                while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') value += line[i++];
            }
        }
        // A stray "=5" has no key and is dropped, yet it has moved i forward, so the loop still
        // ends. A repeated key keeps its last value.
        if (!key.empty()) pairs[key] = value;
    }
}

// True only when the whole value is one decimal int. A missing key, or a value with no number at
// its start, leaves out untouched, which is how optional fields keep their defaults.
bool toInt(const std::unordered_map<std::string, std::string>& pairs, const char* key, int& out) {
    auto it = pairs.find(key);
    if (it == pairs.end()) return false;
    const std::string& s = it->second;
    auto result = std::from_chars(s.data(), s.data() + s.size(), out);
    return result.ec == std::errc() && result.ptr == s.data() + s.size();
}

// Keeps the slash, so a file name can be appended directly: "fonts/a.fnt" gives "fonts/". Without
// a slash the result is empty and parseBMFont goes straight to the search paths.
std::string dirOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// Handles each line by its tag and skips tags it does not know. Links between entries are checked
// only after the last line, so char lines may come before the pages they name.
std::shared_ptr<BMFont> parseBMFont(const std::string& text, const std::string& dir, std::string* error) {
    auto font = std::make_shared<BMFont>();
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::shared_ptr<BMFont>();
    };
    bool haveCommon = false;
    std::string tag;
    std::unordered_map<std::string, std::string> pairs;
    std::size_t start = 0;
    int lineNumber = 0;
    // With <= even an empty text gets one pass; after the last line start is size + 1, which ends
    // the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        parseLine(line, tag, pairs);
        if (tag == "common") {
            if (!toInt(pairs, "lineHeight", font->lineHeight) || font->lineHeight <= 0)
                return fail("line " + std::to_string(lineNumber) + ": no valid lineHeight");
            toInt(pairs, "base", font->base);
            haveCommon = true;
        } else if (tag == "page") {
            int id = -1;
            auto file = pairs.find("file");
            if (!toInt(pairs, "id", id) || id < 0 || id > 255 || file == pairs.end() || file->second.empty())
                return fail("line " + std::to_string(lineNumber) + ": bad page entry");
            // Pages may come in any order. Ids skipped so far stay as empty strings: ids 0 and 2
            // give three entries, and if 1 never arrives the check at the end fails the font.
            if (static_cast<std::size_t>(id) >= font->pages.size()) font->pages.resize(static_cast<std::size_t>(id) + 1);
            std::string name = file->second;
            // A page name must stay a plain file beside the font or on the search paths.
            if (name.find("..") != std::string::npos || FileUtils::isAbsolutePath(name))
                return fail("line " + std::to_string(lineNumber) + ": page file \"" + name + "\" leaves the font folder");
            std::string full;
            // An image beside the .fnt file wins over one of the same name on the search paths.
            if (!dir.empty() && FileUtils::getInstance()->isFileExist(dir + name)) full = dir + name;
            else full = FileUtils::getInstance()->fullPathForFilename(name);
            if (full.empty()) return fail("page image \"" + name + "\" not found");
            font->pages[static_cast<std::size_t>(id)] = full;
        } else if (tag == "char") {
            int id = 0;
            BMFont::Glyph g;
            if (!toInt(pairs, "id", id) || id < 0 || !toInt(pairs, "x", g.x) || !toInt(pairs, "y", g.y) ||
                !toInt(pairs, "width", g.width) || !toInt(pairs, "height", g.height) || g.width < 0 || g.height < 0)
                return fail("line " + std::to_string(lineNumber) + ": bad char entry");
            // These four are optional and stay 0 when absent; the page number is checked against
            // the page list at the end.
            toInt(pairs, "xoffset", g.xOffset);
            toInt(pairs, "yoffset", g.yOffset);
            toInt(pairs, "xadvance", g.xAdvance);
            toInt(pairs, "page", g.page);
            font->glyphs[static_cast<std::uint32_t>(id)] = g;
        } else if (tag == "kerning") {
            int first = 0, second = 0, amount = 0;
            // An incomplete kerning line is skipped rather than failing the font, unlike a bad
            // page or char line.
            if (toInt(pairs, "first", first) && toInt(pairs, "second", second) && toInt(pairs, "amount", amount) &&
                first >= 0 && second >= 0)
                font->kernings[(static_cast<std::uint64_t>(first) << 32) | static_cast<std::uint32_t>(second)] = amount;
        }
    }
    if (!haveCommon) return fail("no common line");
    if (font->pages.empty()) return fail("no page");
    for (const auto& page : font->pages)
        if (page.empty()) return fail("a page id is missing");
    for (const auto& [id, g] : font->glyphs)
        if (g.page < 0 || static_cast<std::size_t>(g.page) >= font->pages.size())
            return fail("char " + std::to_string(id) + " names a missing page");
    return font;
}

std::shared_ptr<BMFont> bmFont(const std::string& file) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(file);
    if (full.empty()) {
        logWarning("Label: bitmap font \"%s\" not found", file.c_str());
        return nullptr;
    }
    auto& cache = bmFonts();
    auto it = cache.find(full);
    if (it != cache.end()) return it->second;
    std::string error;
    auto font = parseBMFont(FileUtils::getInstance()->getStringFromFile(full), dirOf(full), &error);
    if (!font) {
        logWarning("Label: cannot read bitmap font \"%s\": %s", file.c_str(), error.c_str());
        return nullptr;
    }
    // The parser sees only text and a folder, so the path is filled in here.
    font->path = full;
    cache[full] = font;
    return font;
}

namespace {

// Font files are read into memory once and shared by every size opened from
// them: FreeType then takes each new glyph from memory instead of seeking and
// reading in the file (two system calls per glyph on its first use).
std::shared_ptr<const std::vector<unsigned char>> fontBytes(const std::string& full) {
    // Weak pointers: the fonts own the bytes, and these are freed with the last font using them.
    static std::map<std::string, std::weak_ptr<const std::vector<unsigned char>>> files;
    if (auto known = files[full].lock()) return known;
    auto bytes = std::make_shared<const std::vector<unsigned char>>(FileUtils::getInstance()->getDataFromFile(full));
    // An empty read counts as failure and is not stored, so the next request reads the file again.
    if (bytes->empty()) return nullptr;
    files[full] = bytes;
    return bytes;
}

}  // namespace

// Tries the cheapest lookup first: the last font asked for, then the name map, then the path-keyed
// cache after a search-path walk, and only then opens the file. Each success is recorded in the
// faster lookups for next time.
std::shared_ptr<TrueTypeFont> ttfFont(const std::string& file, int size) {
    if (size <= 0) {
        logWarning("Label: font size %d for \"%s\" is not positive", size, file.c_str());
        return nullptr;
    }
    NamedFonts& named = namedFonts();
    const std::uint64_t version = FileUtils::searchPathsVersion();
    // After a search-path change the same name may lead to another file, so names are resolved
    // anew. The path-keyed cache stays valid and is kept.
    if (named.searchPathsVersion != version) {
        named.clear();
        named.searchPathsVersion = version;
    }
    if (named.last && named.lastSize == size && named.lastName == file) return named.last;
    auto nameKey = std::make_pair(file, size);
    if (auto known = named.byName.find(nameKey); known != named.byName.end()) {
        named.setLast(file, size, known->second);
        return known->second;
    }
    std::string full = FileUtils::getInstance()->fullPathForFilename(file);
    if (full.empty()) {
        logWarning("Label: font \"%s\" not found", file.c_str());
        return nullptr;
    }
    auto& cache = ttfFonts();
    auto key = std::make_pair(full, size);
    auto it = cache.find(key);
    if (it != cache.end()) {
        // Reached when the file is already open under another name, or after the names were
        // cleared.
        named.byName[nameKey] = it->second;
        named.setLast(file, size, it->second);
        return it->second;
    }
    auto bytes = fontBytes(full);
    if (!bytes) {
        logWarning("Label: cannot open font \"%s\": the file cannot be read", file.c_str());
        return nullptr;
    }
    std::string error;
    auto metrics = TextMetrics::open(bytes, size, &error);
    if (!metrics) {
        logWarning("Label: cannot open font \"%s\": %s", file.c_str(), error.c_str());
        return nullptr;
    }
    // The bytes are moved only now, after the metrics have been opened from them.
    auto font = std::make_shared<TrueTypeFont>(full, size, std::move(bytes), std::move(metrics));
    cache[key] = font;
    named.byName[nameKey] = font;
    named.setLast(file, size, font);
    return font;
}

// The name cache must go together with the path cache, or it would keep handing out the old fonts.
// Labels hold shared pointers, so their fonts live on, and a later request opens a separate one.
void purge() {
    bmFonts().clear();
    namedFonts().clear();
    ttfFonts().clear();
}

float ttfTextWidth(TrueTypeFont* font, const std::string& text) {
    if (text.empty() || !font) return 0.0f;
    TrueTypeFont::Widths& table = *font->widths;
    const std::uint64_t hash = TrueTypeFont::Widths::hashOf(text);
    // The table's vector is not resized, so this pointer stays valid through the measuring below.
    TrueTypeFont::Widths::Slot* slot = &table.find(text, hash);
    if (slot->used) return slot->width;
    const float width = static_cast<float>(font->metrics->measure(text).width);
    // The 513th distinct text empties the table and becomes its first entry. The slot must then be
    // looked up again: the old one may lie further along a probe run that no longer exists, where
    // find() would miss it.
    if (table.count >= TrueTypeFont::Widths::kMaxWidths) {
        table.clear();
        slot = &table.find(text, hash);
    }
    slot->used = true;
    slot->hash = hash;
    slot->text = text;
    slot->width = width;
    ++table.count;
    return width;
}

int ttfLineSkip(const TrueTypeFont* font) { return font ? font->metrics->lineSkip() : 0; }

// The first attempt is final for this font object: later calls return its handle or null without
// trying or logging again. The handle belongs to the font, whose destructor closes it, so callers
// must not.
TTF_Font* ttfRenderFont(TrueTypeFont* font) {
    if (!font) return nullptr;
    if (font->rendering || font->renderingTried) return font->rendering;
    // Set before the early returns below, so they count as an attempt too.
    font->renderingTried = true;
    if (!ttf().loaded || !sdl().loaded) {
        static bool reported = false;  // once: every TrueType label drawn asks
        if (!reported)
            logError("Label: cannot load SDL_ttf (%s)", !ttf().loaded ? ttf().error.c_str() : sdl().error.c_str());
        reported = true;
        return nullptr;
    }
    if (!ttf().WasInit() && ttf().Init() != 0) {
        logError("Label: cannot start SDL_ttf: %s", sdl().GetError());
        return nullptr;
    }
    // The font reads from the bytes for as long as it is open.
    SDL_RWops* source = sdl().RWFromConstMem(font->bytes->data(), static_cast<int>(font->bytes->size()));
    // The argument 1 hands the source over to SDL_ttf, which closes it, so it is not closed here.
    font->rendering = source ? ttf().OpenFontRW(source, 1, font->size) : nullptr;
    if (!font->rendering)
        logError("Label: cannot open font \"%s\" to draw it: %s", font->path.c_str(), sdl().GetError());
    return font->rendering;
}

// The caller must ensure i < text.size(). Each call advances i by at least one, so a loop over the
// text ends.
std::uint32_t nextCodePoint(const std::string& text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // The number of continuation bytes the lead byte announces: C3 gives 1, E2 gives 2, F0 gives
    // 3. A stray continuation byte such as 82 gives -1 and is reported as malformed.
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // A lead byte needs all its continuation bytes inside the text.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the lead byte's payload bits: the mask is 1F, 0F or 07 for 1, 2 or 3 extra bytes. E2
    // 82 AC starts as 2, becomes 82 and then 20AC, as each further byte adds six bits.
    std::uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = byte(i + static_cast<std::size_t>(k));
        if ((cc & 0xC0) != 0x80) {
            // Skips only the lead byte, so the byte that broke the sequence is decoded on its own
            // next: C3 41 gives U+FFFD and then "A".
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

}  // namespace engine::labelfonts
