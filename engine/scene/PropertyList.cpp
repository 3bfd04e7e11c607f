#include "engine/scene/PropertyList.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace engine {

namespace PropertyList {

namespace {

Value readNode(const pugi::xml_node& node, int depth);

Value readDict(const pugi::xml_node& node, int depth) {
    ValueMap map;
    std::string key;
    bool haveKey = false;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        if (std::string(child.name()) == "key") {
            key = child.text().as_string();
            haveKey = true;
            continue;
        }
        if (!haveKey) continue;  // a value without its key: skip it
        map[key] = readNode(child, depth + 1);
        haveKey = false;
    }
    return Value(std::move(map));
}

Value readNode(const pugi::xml_node& node, int depth) {
    // Deeply nested input is not a property list we use; cut it off rather than recurse without end.
    if (depth > 64) return Value();
    std::string name = node.name();
    if (name == "dict") return readDict(node, depth);
    if (name == "array") {
        ValueVector items;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element) items.push_back(readNode(child, depth + 1));
        return Value(std::move(items));
    }
    if (name == "string" || name == "data" || name == "date") return Value(std::string(node.text().as_string()));
    if (name == "integer") return Value(static_cast<int>(std::strtol(node.text().as_string(), nullptr, 10)));
    if (name == "real") return Value(std::strtod(node.text().as_string(), nullptr));
    if (name == "true") return Value(true);
    if (name == "false") return Value(false);
    return Value();
}

// The first numbers in the text (at most `most`), read as strtof reads them;
// returns how many were found.
int numbersIn(const std::string& text, float* numbers, int most) {
    int found = 0;
    const char* p = text.c_str();
    while (*p && found < most) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.') {
            char* end = nullptr;
            float v = std::strtof(p, &end);
            if (end == p) {
                ++p;
                continue;
            }
            numbers[found++] = v;
            p = end;
        } else {
            ++p;
        }
    }
    return found;
}

}  // namespace

Value parse(const std::string& xml, std::string* error) {
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size());
    if (!result) {
        if (error) *error = result.description();
        return Value();
    }
    pugi::xml_node root = doc.child("plist");
    pugi::xml_node top = root ? root.first_child() : doc.first_child();
    while (top && top.type() != pugi::node_element) top = top.next_sibling();
    if (!top) {
        if (error) *error = "no property list element";
        return Value();
    }
    Value value = readNode(top, 0);
    // A top element of no property-list kind is a failure too, with its reason.
    if (value.isNull() && error) *error = std::string("the top element <") + top.name() + "> is not a property-list value";
    return value;
}

namespace {
// Files read before, by full path, with the text they were parsed from:
// particle files and sheets are read again for every scene that uses them.
// A file whose text changed is parsed again. The parses are shared, never
// changed: readDictionary hands out copies.
struct ParsedFile {
    std::string text;
    std::shared_ptr<const ValueMap> map;
};
std::mutex g_parsedMutex;
std::unordered_map<std::string, ParsedFile>& parsedFiles() {
    static auto* files = new std::unordered_map<std::string, ParsedFile>();  // lives to process end
    return *files;
}
const std::shared_ptr<const ValueMap>& emptyMap() {
    static const auto* empty = new std::shared_ptr<const ValueMap>(std::make_shared<const ValueMap>());
    return *empty;
}
}  // namespace

std::shared_ptr<const ValueMap> readSharedDictionary(const std::string& file) {
    FileUtils* fu = FileUtils::getInstance();
    std::string full = fu->fullPathForFilename(file);
    if (full.empty()) {
        logWarning("PropertyList: \"%s\" not found", file.c_str());
        return emptyMap();
    }
    std::string text = fu->getStringFromFile(full);
    {
        std::lock_guard<std::mutex> lock(g_parsedMutex);
        auto known = parsedFiles().find(full);
        if (known != parsedFiles().end() && known->second.text == text) return known->second.map;
    }
    std::string error;
    Value value = parse(text, &error);
    if (value.getType() != Value::Type::MAP) {
        logWarning("PropertyList: \"%s\" is not a dictionary property list%s%s", file.c_str(), error.empty() ? "" : ": ",
            error.c_str());
        return emptyMap();
    }
    auto map = std::make_shared<const ValueMap>(std::move(value.asValueMap()));
    std::lock_guard<std::mutex> lock(g_parsedMutex);
    parsedFiles()[full] = ParsedFile{std::move(text), map};
    return map;
}

ValueMap readDictionary(const std::string& file) { return *readSharedDictionary(file); }

Vec2 parseVec2(const std::string& text) {
    float n[2];
    if (numbersIn(text, n, 2) < 2) return Vec2::ZERO;
    return Vec2(n[0], n[1]);
}

Size parseSize(const std::string& text) {
    float n[2];
    if (numbersIn(text, n, 2) < 2) return Size::ZERO;
    return Size(n[0], n[1]);
}

Rect parseRect(const std::string& text) {
    float n[4];
    if (numbersIn(text, n, 4) < 4) return Rect::ZERO;
    return Rect(n[0], n[1], n[2], n[3]);
}

}  // namespace PropertyList

}  // namespace engine
