// Every asset name the game code spells out is one the generator makes: string
// literals in Classes/ ending in an asset extension, format patterns such as
// "%s.ttf", and numbered frame patterns such as "bh/%04d".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "engine/testing/TempDir.h"
#include "tools/assetgen/AssetList.h"

namespace fs = std::filesystem;

namespace {

// One string literal and the place it starts, as "path:line". The text of an ordinary literal is
// its source spelling, so escapes keep their backslashes.
struct Literal {
    std::string text, where;
};

// The string literals of a C++ source, skipping comments and character literals.
std::vector<Literal> literalsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string src = ss.str();
    std::vector<Literal> out;
    int line = 1;
    for (size_t i = 0; i < src.size(); ++i) {
        char c = src[i];
        if (c == '\n') {
            ++line;
        } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            while (i < src.size() && src[i] != '\n') ++i;
            // Steps back so that the outer loop's ++i lands on the newline itself, and the newline
            // branch counts it.
            --i;
        } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            for (i += 2; i + 1 < src.size() && !(src[i] == '*' && src[i + 1] == '/'); ++i)
                if (src[i] == '\n') ++line;
            ++i;
        } else if (c == '\'') {
            // A quote in a character literal would otherwise open a string and turn the code after
            // it into text. Skipping the character after a backslash keeps '\'' from ending early.
            for (++i; i < src.size() && src[i] != '\'' && src[i] != '\n'; ++i)
                if (src[i] == '\\') ++i;
        } else if (c == 'R' && i + 2 < src.size() && src[i + 1] == '"') {
            // The delimiter lies between the quote and the parenthesis and must return at the end:
            // R"x(...)x" gives the delimiter x and the closing text )x". Only that text ends the
            // literal, so quotes inside the body are kept.
            size_t open = src.find('(', i + 2);
            if (open == std::string::npos) break;
            std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
            size_t end = src.find(close, open);
            if (end == std::string::npos) break;
            std::string body = src.substr(open + 1, end - open - 1);
            // Stored before the body's newlines are counted, so a literal of several lines is
            // reported where it begins.
            out.push_back({body, file.string() + ":" + std::to_string(line)});
            for (char b : body) line += b == '\n';
            i = end + close.size() - 1;
        } else if (c == '"') {
            std::string text;
            for (++i; i < src.size() && src[i] != '"' && src[i] != '\n'; ++i) {
                // Takes the backslash and the next character together, so \" does not end the
                // literal.
                if (src[i] == '\\' && i + 1 < src.size()) {
                    text += src[i];
                    ++i;
                }
                text += src[i];
            }
            out.push_back({text, file.string() + ":" + std::to_string(line)});
        }
    }
    return out;
}

bool endsWith(const std::string& s, const std::string& suffix) {
    // The suffix must be shorter than the text, so a bare ".png" is not counted as a file name.
    return s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool namesAnAsset(const std::string& s) {
    for (const char* ext : {".png", ".jpg", ".plist", ".aac", ".ttf", ".fnt"})
        if (endsWith(s, ext) && s[0] != '.') return true;
    return false;
}

// A numbered frame pattern: a folder, a slash and a zero-padded number.
bool isFramePattern(const std::string& s) { return std::regex_match(s, std::regex(R"([A-Za-z0-9_]+/%0\d+d)")); }

// The regular expression a printf-style pattern stands for.
std::regex patternRegex(const std::string& pattern) {
    // Built piece by piece: "%04d" becomes \d{4,}, "%d" becomes -?\d+, "%s" becomes .+, and other
    // text stands for itself. The result is meant for regex_match, which must cover the whole
    // name.
    std::string rx;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size()) {
            size_t j = i + 1;
            std::string width;
            while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j]))) width += pattern[j++];
            char conv = j < pattern.size() ? pattern[j] : 's';
            // Only a width with a leading zero fixes a least number of digits: "04" gives {4,}, so
            // 12345 still matches but 48 does not. Any conversion other than d or i matches one or
            // more characters.
            if (conv == 'd' || conv == 'i') rx += width.size() > 1 && width[0] == '0' ? "\\d{" + width.substr(1) + ",}" : "-?\\d+";
            else rx += ".+";
            i = j;
        } else if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
            // Without the backslash the dot in "%s.ttf" would match any character.
            rx += '\\';
            rx += c;
        } else {
            rx += c;
        }
    }
    return std::regex(rx);
}

std::set<std::string> knownNames() {
    std::set<std::string> names;
    // An animation's own name is a pattern such as "bh/%04d", not a file or frame, so its single
    // frames are added from frameNames instead.
    for (const auto& a : assetgen::assetList())
        if (a.kind != assetgen::Kind::Animation) names.insert(a.name);
    for (const auto& n : assetgen::frameNames()) names.insert(n);
    for (const auto& n : assetgen::generatedFiles()) names.insert(n);
    return names;
}

}  // namespace

TEST(AssetNamesInGameCode, EveryAssetNameInTheGameCodeIsGenerated) {
    const fs::path classes = fs::path(ZK_SOURCE_DIR) / "Classes";
    if (!fs::exists(classes)) GTEST_SKIP() << "no game code yet";
    const std::set<std::string> known = knownNames();
    std::map<std::string, const assetgen::Asset*> animations;
    for (const auto& a : assetgen::assetList())
        if (a.kind == assetgen::Kind::Animation) animations[a.name] = &a;
    std::set<std::string> frames;
    for (const auto& n : assetgen::frameNames()) frames.insert(n);

    int checked = 0;
    std::vector<std::string> missing;
    for (const auto& entry : fs::recursive_directory_iterator(classes)) {
        if (!entry.is_regular_file()) continue;
        auto ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        for (const Literal& lit : literalsOf(entry.path())) {
            const std::string& s = lit.text;
            // Tested before the extension, because a frame pattern has none and namesAnAsset would
            // drop it.
            if (isFramePattern(s)) {
                ++checked;
                auto it = animations.find(s);
                if (it == animations.end()) {
                    missing.push_back(lit.where + ": frame pattern \"" + s + "\" has no animation");
                    continue;
                }
                // Both ends of the range count, and each frame that is absent gets its own line in
                // the report.
                for (int n = it->second->first; n <= it->second->last; ++n)
                    if (!frames.count(assetgen::animationFrameName(*it->second, n)))
                        missing.push_back(lit.where + ": frame " + assetgen::animationFrameName(*it->second, n));
                continue;
            }
            if (!namesAnAsset(s)) continue;
            ++checked;
            if (s.find('%') != std::string::npos) {
                std::regex rx = patternRegex(s);
                bool any = false;
                // One matching name is enough for a pattern, and once it is found the || skips the
                // remaining regex matches.
                for (const auto& n : known) any = any || std::regex_match(n, rx);
                if (!any) missing.push_back(lit.where + ": no generated name matches \"" + s + "\"");
            } else if (!known.count(s)) {
                missing.push_back(lit.where + ": \"" + s + "\" is not generated");
            }
        }
    }
    std::string report;
    // Problems are gathered over all sources first, so one run lists every missing name with its
    // place.
    for (const auto& m : missing) report += "  " + m + "\n";
    EXPECT_TRUE(missing.empty()) << "asset names the game uses but tools/assetgen does not make "
                                 << "(add them to tools/assetgen/AssetList.cpp):\n"
                                 << report;
    RecordProperty("names_checked", checked);
}

// The scanner itself, on a small sample: literals in comments and character
// literals are not names, patterns and raw strings are.
TEST(AssetNamesInGameCode, ScannerFindsLiteralsAndPatterns) {
    engine::TempDir folder("zk-scan");
    fs::path file = folder.file("Sample.cpp");
    // The stream is a temporary that closes at the end of this statement, so the sample is on disk
    // before the scanner opens it.
    std::ofstream(file) << "// \"comment.png\"\n"
                           "/* \"block.png\" */ char q = '\"';\n"
                           "auto a = \"BG.jpg\"; auto b = \"bh/%04d\";\n"
                           "auto c = R\"x(raw \"q\".png)x\"; auto d = \"say \\\"hi\\\"\";\n";
    std::vector<std::string> texts;
    for (const auto& l : literalsOf(file)) texts.push_back(l.text);
    // The order is that of the source. The last text still has its backslashes, while the raw
    // string has none to keep.
    EXPECT_EQ(texts, (std::vector<std::string>{"BG.jpg", "bh/%04d", "raw \"q\".png", "say \\\"hi\\\""}));
    EXPECT_TRUE(isFramePattern("bh/%04d"));
    EXPECT_FALSE(isFramePattern("%s.ttf"));
    EXPECT_TRUE(std::regex_match("Vanilla.ttf", patternRegex("%s.ttf")));
    EXPECT_TRUE(std::regex_match("logo/0048", patternRegex("logo/%04d")));
    EXPECT_FALSE(std::regex_match("logo/48", patternRegex("logo/%04d")));
}
