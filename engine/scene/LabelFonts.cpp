#include "engine/scene/LabelFonts.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace engine::labelfonts {

namespace {

std::unordered_map<std::string, std::shared_ptr<BMFont>>& bmFonts() {
    static std::unordered_map<std::string, std::shared_ptr<BMFont>> cache;
    return cache;
}

std::map<std::pair<std::string, int>, std::shared_ptr<TTF_Font>>& ttfFonts() {
    static std::map<std::pair<std::string, int>, std::shared_ptr<TTF_Font>> cache;
    return cache;
}

struct WidthKey {
    const TTF_Font* font;
    std::string text;
    bool operator==(const WidthKey& o) const { return font == o.font && text == o.text; }
};
struct WidthKeyHash {
    std::size_t operator()(const WidthKey& k) const {
        return std::hash<std::string>()(k.text) ^ (std::hash<const void*>()(k.font) * 31u);
    }
};
// Cleared when a font closes, so a font opened later at the same address
// finds no stale widths. Never destroyed: fonts close during exit too.
std::unordered_map<WidthKey, float, WidthKeyHash>& textWidths() {
    static auto* cache = new std::unordered_map<WidthKey, float, WidthKeyHash>();
    return *cache;
}
constexpr std::size_t kMaxRememberedWidths = 4096;

// The widths asked for lately, in slots picked by a cheap hash, looked at
// before the map: a label made every kill ("ARGH!") or a score shown again
// then costs a compare instead of hashing the whole text. Cleared with the map.
struct RecentWidth {
    const TTF_Font* font = nullptr;
    std::string text;
    float width = 0;
};
constexpr std::size_t kRecentWidthSlots = 256;
std::array<RecentWidth, kRecentWidthSlots>& recentWidths() {
    static auto* slots = new std::array<RecentWidth, kRecentWidthSlots>();
    return *slots;
}
RecentWidth& recentSlot(const TTF_Font* font, const std::string& text) {
    std::size_t h = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(font) >> 4) * 31u + text.size();
    const std::size_t n = std::min<std::size_t>(text.size(), 12);  // HUD texts are short
    for (std::size_t i = 0; i < n; ++i) h = h * 31u + static_cast<unsigned char>(text[i]);
    return recentWidths()[(h ^ (h >> 8)) % kRecentWidthSlots];
}
void forgetWidths() {
    textWidths().clear();
    for (RecentWidth& slot : recentWidths()) slot.font = nullptr;
}

// The fonts already opened by the name and size callers ask for, so a label
// made every kill skips the search-path walk. Kept while the search paths stay.
struct NamedFonts {
    std::uint64_t searchPathsVersion = 0;
    std::map<std::pair<std::string, int>, std::shared_ptr<TTF_Font>> byName;
    // The last one asked for, checked before the map: labels come in runs of one font.
    std::string lastName;
    int lastSize = 0;
    std::shared_ptr<TTF_Font> last;

    void clear() {
        byName.clear();
        last.reset();
        lastName.clear();
        lastSize = 0;
    }
    void setLast(const std::string& name, int size, const std::shared_ptr<TTF_Font>& font) {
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
                if (i < n) ++i;
            } else {
                while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') value += line[i++];
            }
        }
        if (!key.empty()) pairs[key] = value;
    }
}

bool toInt(const std::unordered_map<std::string, std::string>& pairs, const char* key, int& out) {
    auto it = pairs.find(key);
    if (it == pairs.end()) return false;
    const std::string& s = it->second;
    auto result = std::from_chars(s.data(), s.data() + s.size(), out);
    return result.ec == std::errc() && result.ptr == s.data() + s.size();
}

std::string dirOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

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
            if (static_cast<std::size_t>(id) >= font->pages.size()) font->pages.resize(static_cast<std::size_t>(id) + 1);
            std::string name = file->second;
            // A page name must stay a plain file beside the font or on the search paths.
            if (name.find("..") != std::string::npos || FileUtils::isAbsolutePath(name))
                return fail("line " + std::to_string(lineNumber) + ": page file \"" + name + "\" leaves the font folder");
            std::string full;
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
            toInt(pairs, "xoffset", g.xOffset);
            toInt(pairs, "yoffset", g.yOffset);
            toInt(pairs, "xadvance", g.xAdvance);
            toInt(pairs, "page", g.page);
            font->glyphs[static_cast<std::uint32_t>(id)] = g;
        } else if (tag == "kerning") {
            int first = 0, second = 0, amount = 0;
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
    font->path = full;
    cache[full] = font;
    return font;
}

namespace {

// Font files are read into memory once and shared by every size opened from
// them: FreeType then takes each new glyph from memory instead of seeking and
// reading in the file (two system calls per glyph on its first use).
std::shared_ptr<const std::vector<unsigned char>> fontBytes(const std::string& full) {
    static std::map<std::string, std::weak_ptr<const std::vector<unsigned char>>> files;
    if (auto known = files[full].lock()) return known;
    auto bytes = std::make_shared<const std::vector<unsigned char>>(FileUtils::getInstance()->getDataFromFile(full));
    if (bytes->empty()) return nullptr;
    files[full] = bytes;
    return bytes;
}

}  // namespace

std::shared_ptr<TTF_Font> ttfFont(const std::string& file, int size) {
    if (size <= 0) {
        logWarning("Label: font size %d for \"%s\" is not positive", size, file.c_str());
        return nullptr;
    }
    NamedFonts& named = namedFonts();
    const std::uint64_t version = FileUtils::searchPathsVersion();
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
        named.byName[nameKey] = it->second;
        named.setLast(file, size, it->second);
        return it->second;
    }
    if (!TTF_WasInit() && TTF_Init() != 0) {
        logError("Label: cannot start SDL_ttf: %s", TTF_GetError());
        return nullptr;
    }
    auto bytes = fontBytes(full);
    if (!bytes) {
        logWarning("Label: cannot open font \"%s\": the file cannot be read", file.c_str());
        return nullptr;
    }
    SDL_RWops* source = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
    TTF_Font* raw = source ? TTF_OpenFontRW(source, 1, size) : nullptr;
    if (!raw) {
        logWarning("Label: cannot open font \"%s\": %s", file.c_str(), TTF_GetError());
        return nullptr;
    }
    // The font reads from the bytes for as long as it is open.
    std::shared_ptr<TTF_Font> font(raw, [bytes](TTF_Font* f) {
        forgetWidths();
        if (TTF_WasInit()) TTF_CloseFont(f);
    });
    cache[key] = font;
    named.byName[nameKey] = font;
    named.setLast(file, size, font);
    return font;
}

void purge() {
    bmFonts().clear();
    namedFonts().clear();
    ttfFonts().clear();
    forgetWidths();
}

float ttfTextWidth(TTF_Font* font, const std::string& text) {
    if (text.empty() || !font) return 0.0f;
    RecentWidth& recent = recentSlot(font, text);
    if (recent.font == font && recent.text == text) return recent.width;
    auto& cache = textWidths();
    WidthKey key{font, text};
    auto it = cache.find(key);
    float width;
    if (it != cache.end()) {
        width = it->second;
    } else {
        int w = 0, h = 0;
        width = TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0 ? 0.0f : static_cast<float>(w);
        if (cache.size() >= kMaxRememberedWidths) cache.clear();
        cache.emplace(std::move(key), width);
    }
    recent.font = font;
    recent.text = text;
    recent.width = width;
    return width;
}

std::uint32_t nextCodePoint(const std::string& text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // A lead byte needs all its continuation bytes inside the text.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    std::uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = byte(i + static_cast<std::size_t>(k));
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

}  // namespace engine::labelfonts
